// One try of a service request whose answer is a JSON record, finished by
// the JSON answer rule.
#pragma once

#include <string_view>

#include "base/src/http_client.h"
#include "base/src/json_record.h"
#include "uploader/src/engine/records.h"
#include "uploader/src/engine/service.h"

namespace orvanta::engine {

// Sends `request` and decodes a 2xx answer's body as a T (any record of
// records.h, or base::JsonValue for an answer that only has to be JSON).
template <class T>
EngineResult<T> request_record(base::HttpClient& client, const base::HttpRequest& request) {
  return send_for_json(client, request,
                       [](std::string_view body) { return base::decode_json<T>(body); });
}

}  // namespace orvanta::engine
