// One try of a call to a receiver, the same for the upload and the download:
// the request with its bearer token and JSON body, its answer finished by the
// JSON answer rule and decoded. Waiting out network trouble is the caller's
// (its retry loop wraps the try).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/src/http_client.h"
#include "base/src/json_record.h"
#include "base/src/service_request.h"
#include "uploader/src/engine/records.h"
#include "uploader/src/engine/service.h"

namespace orvanta::engine {

// `method` on `url` with "Authorization: Bearer {token}" (none when `token`
// is empty) and `json_body` when given; a 2xx answer's body decoded by
// `decode`: by default as a T of records.h, or as base::JsonValue for an
// answer that only has to be JSON.
template <class T>
EngineResult<T> receiver_call(base::HttpClient& client, std::string method, std::string url,
                              std::string_view token,
                              std::optional<std::string_view> json_body = std::nullopt,
                              base::Result<T> (*decode)(std::string_view) = &base::decode_json<T>) {
  base::HttpRequest request = base::service_request(std::move(method), std::move(url), json_body);
  if (!token.empty()) request = base::with_bearer(std::move(request), token);
  return send_for_json(client, request, decode);
}

}  // namespace orvanta::engine
