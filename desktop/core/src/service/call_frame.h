// The frame every account, organisation, delivery and share call shares: one
// authorised request, then the answer read as the call's record or dropped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/src/json.h"
#include "base/src/service_request.h"
#include "base/src/unicode.h"
#include "desktop/core/src/service/service_client.h"

// Included by the calls' sources only.
namespace orvanta::service {

// `prefix` followed by `id` as one path segment, then `suffix`.
inline std::string path_with(std::string_view prefix, std::string_view id,
                             std::string_view suffix = {}) {
  return std::string(prefix) + base::path_segment(id) + std::string(suffix);
}

// The text with Unicode white space removed at both ends.
inline std::string trimmed(std::string_view text) {
  return std::string(base::trim_white_space(text));
}

// A call whose answer is not read: any 2xx answer is success.
inline ServiceResult<void> call(ServiceClient& client, Method method, const std::string& path,
                                const std::optional<JsonValue>& body = std::nullopt) {
  auto answer = client.authorized(method, path, body);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return {};
}

// A call whose answer is read as T (Http {"invalid_response", 200} when it
// does not fit).
template <class T>
ServiceResult<T> call_for(ServiceClient& client, Method method, const std::string& path,
                          const std::optional<JsonValue>& body = std::nullopt) {
  auto answer = client.authorized(method, path, body);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return decode_answer<T>(*answer);
}

}  // namespace orvanta::service
