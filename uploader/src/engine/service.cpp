#include "service.h"

namespace orvanta::engine {
namespace {

using namespace std::chrono_literals;

bool valid_invitation_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

EngineResult<base::HttpClient> client_with(std::chrono::milliseconds connect,
                                           std::chrono::milliseconds request, bool allow_http) {
  base::HttpClientOptions options;
  options.connect_timeout = connect;
  options.request_timeout = request;
  options.allow_http = allow_http;
  return base::HttpClient::create(options);
}

}  // namespace

EngineResult<base::HttpClient> build_http_client(bool allow_http) {
  return client_with(15s, 600s, allow_http);
}

EngineResult<base::HttpClient> build_journal_client(bool allow_http) {
  return client_with(5s, 15s, allow_http);
}

EngineFailure answer_failure(base::AnswerFailure failure) {
  switch (failure.stage) {
    case base::AnswerStage::refused:
      return std::move(*failure.failure);
    case base::AnswerStage::no_answer:
      return network_error(*failure.failure);
    case base::AnswerStage::error_status:
      return http_status_error(failure.status,
                               failure.error.detail ? base::to_json(*failure.error.detail) : "",
                               std::move(failure.error.code));
    case base::AnswerStage::body_broken:
      break;
  }
  return invalid_response(std::move(*failure.failure));
}

EngineFailure invalid_response(base::Failure cause) {
  // The cause's own texts go below the fixed text, so that `text()` is
  // "Invalid receiver response" and `full_text()` tells why.
  base::Failure failure = base::Failure::message("Invalid receiver response");
  for (const auto& t : cause.chain()) failure.caused_by(t);
  return failure;
}

EngineResult<Grant> request_delivery_grant(std::string_view central_url,
                                           std::string_view bearer_token,
                                           std::string_view invitation_id, bool allow_http) {
  const std::string central = base::trim_trailing_slashes(central_url);
  if (auto ok = base::check_service_url(central, allow_http); !ok)
    return base::fail(std::move(ok.error()));
  if (!valid_invitation_id(invitation_id)) return base::fail("Invalid invitation id");
  auto client = build_http_client(allow_http);
  if (!client) return base::fail(std::move(client.error()));

  const base::HttpRequest request = base::with_bearer(
      base::json_request(
          "POST", central + "/v1/deliveries/" + std::string(invitation_id) + "/authorization",
          "{}"),
      bearer_token);
  auto grant = send_for_json(*client, request, decode_grant);
  if (!grant) return grant;
  if (auto ok = base::check_service_url(grant->receiver_url, allow_http); !ok) {
    return base::fail(std::move(ok.error()));
  }
  return grant;
}

EngineResult<void> require_hash_validation(const ReceiverDelivery& delivery) {
  if (delivery.verification && delivery.verification->level > 1 &&
      delivery.verification->status == "passed") {
    return {};
  }
  return base::fail(
      "Destination has not confirmed DCP hash validation; this delivery needs a new validation");
}

}  // namespace orvanta::engine
