#include "service.h"

#include "base/src/url.h"

namespace orvanta::engine {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kHttpsRequired =
    "HTTPS is required; --allow-http is only for isolated development";
constexpr std::string_view kNoExtras =
    "Service URL must not include credentials, a query or a fragment";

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

std::string trim_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

EngineResult<void> check_service_url(std::string_view url, bool allow_http) {
  auto parsed = base::parse_url(url);
  if (!parsed) return base::fail(std::move(parsed.error()));
  if (parsed->scheme != "https" && !base::plain_http_allowed(*parsed, allow_http)) {
    return base::fail(std::string(kHttpsRequired));
  }
  if (parsed->has_credentials || parsed->has_query || parsed->has_fragment) {
    return base::fail(std::string(kNoExtras));
  }
  return {};
}

base::HttpRequest service_request(std::string method, std::string url,
                                  std::optional<std::string_view> json_body) {
  if (json_body) return base::json_request(std::move(method), std::move(url), *json_body);
  base::HttpRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  return request;
}

base::HttpRequest with_bearer(base::HttpRequest request, std::string_view token) {
  request.headers.push_back({"Authorization", "Bearer " + std::string(token)});
  return request;
}

EngineResult<void> check_storage_address(std::string_view address, bool allow_http,
                                         std::string_view what) {
  auto url = base::parse_url(address);
  if (!url) {
    return base::fail(base::Failure::message("Invalid " + std::string(what) + " URL")
                          .caused_by(url.error().full_text()));
  }
  if (url->scheme == "https" || (allow_http && url->scheme == "http")) return {};
  return base::fail("Receiver supplied a non-HTTPS " + std::string(what) + " URL");
}

EngineResult<base::HttpClient> build_http_client(bool allow_http) {
  return client_with(15s, 600s, allow_http);
}

EngineResult<base::HttpClient> build_journal_client(bool allow_http) {
  return client_with(5s, 15s, allow_http);
}

std::string error_answer_detail(const base::HttpResponse& response) {
  if (response.body_state != base::HttpResponse::BodyState::complete) return {};
  auto parsed = base::parse_json(response.body);
  if (!parsed || parsed->type() != base::JsonValue::Type::object) return {};
  const base::JsonValue* detail = parsed->find("detail");
  if (detail == nullptr) return {};
  return base::to_json(*detail);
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
  const std::string central = trim_trailing_slashes(central_url);
  if (auto ok = check_service_url(central, allow_http); !ok)
    return base::fail(std::move(ok.error()));
  if (!valid_invitation_id(invitation_id)) return base::fail("Invalid invitation id");
  auto client = build_http_client(allow_http);
  if (!client) return base::fail(std::move(client.error()));

  const base::HttpRequest request = with_bearer(
      base::json_request(
          "POST", central + "/v1/deliveries/" + std::string(invitation_id) + "/authorization",
          "{}"),
      bearer_token);
  auto grant = send_for_json(*client, request, decode_grant);
  if (!grant) return grant;
  if (auto ok = check_service_url(grant->receiver_url, allow_http); !ok) {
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
