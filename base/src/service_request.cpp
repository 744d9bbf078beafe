#include "service_request.h"

#include <utility>

#include "base/src/url.h"

namespace orvanta::base {
namespace {

constexpr std::string_view kHttpsRequired =
    "HTTPS is required; --allow-http is only for isolated development";
constexpr std::string_view kNoExtras =
    "Service URL must not include credentials, a query or a fragment";

bool only_white_space(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The low 32 bits of a non-negative integer of any size, else 0.
std::uint32_t low_32_bits(const JsonValue* value) {
  if (value == nullptr || value->type() != JsonValue::Type::integer) return 0;
  const std::string& text = value->text();
  if (text.starts_with('-')) return 0;
  std::uint32_t low = 0;
  for (char c : text) low = low * 10U + static_cast<std::uint32_t>(c - '0');  // modulo 2^32
  return low;
}

// The code text of a "detail" member.
std::string code_of(const JsonValue& detail) {
  if (detail.type() == JsonValue::Type::string) return detail.text();
  if (detail.type() != JsonValue::Type::object) return {};
  const JsonValue* found = detail.find("detail");
  if (found == nullptr) found = detail.find("code");
  if (found == nullptr || found->type() != JsonValue::Type::string) return {};
  return found->text();
}

}  // namespace

std::string trim_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

Result<void> check_service_url(std::string_view url, bool allow_http) {
  auto parsed = parse_url(url);
  if (!parsed) return fail(std::move(parsed.error()));
  if (parsed->scheme != "https" && !plain_http_allowed(*parsed, allow_http)) {
    return fail(std::string(kHttpsRequired));
  }
  if (parsed->has_credentials || parsed->has_query || parsed->has_fragment) {
    return fail(std::string(kNoExtras));
  }
  return {};
}

bool has_allowed_scheme(std::string_view address, bool allow_http) {
  return address.starts_with("https://") || (allow_http && address.starts_with("http://"));
}

Result<void> check_storage_address(std::string_view address, bool allow_http,
                                   std::string_view what) {
  auto url = parse_url(address);
  if (!url) {
    return fail(Failure::message("Invalid " + std::string(what) + " URL")
                    .caused_by(url.error().full_text()));
  }
  if (url->scheme == "https" || (allow_http && url->scheme == "http")) return {};
  return fail("Receiver supplied a non-HTTPS " + std::string(what) + " URL");
}

std::string path_segment(std::string_view id) {
  std::string out;
  out.reserve(id.size());
  for (const char c : id) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '~';
    if (kept) {
      out += c;
    } else {
      append_percent_escape(out, c);
    }
  }
  return out;
}

HttpRequest service_request(std::string method, std::string url,
                            std::optional<std::string_view> json_body) {
  if (json_body) return json_request(std::move(method), std::move(url), *json_body);
  HttpRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  return request;
}

HttpRequest with_bearer(HttpRequest request, std::string_view token) {
  request.headers.push_back({"Authorization", "Bearer " + std::string(token)});
  return request;
}

JsonValue answer_value(std::string_view body) {
  if (only_white_space(body)) return nullptr;
  auto parsed = parse_json(body);
  if (!parsed) return nullptr;
  return std::move(*parsed);
}

ErrorBody read_error_body(const JsonValue& body) {
  ErrorBody error;
  if (body.type() != JsonValue::Type::object) return error;
  const JsonValue* detail = body.find("detail");
  if (detail != nullptr) {
    error.detail = *detail;
    error.code = code_of(*detail);
  }
  const JsonValue* attempts = body.find("attempts_left");
  if (attempts == nullptr && detail != nullptr && detail->type() == JsonValue::Type::object) {
    attempts = detail->find("attempts_left");
  }
  error.attempts_left = low_32_bits(attempts);
  return error;
}

bool AnswerFailure::reached() const {
  switch (stage) {
    case AnswerStage::refused:
      return false;
    case AnswerStage::no_answer: {
      const auto* transport = failure ? failure->find<TransportFailure>() : nullptr;
      return transport != nullptr && transport->reached;
    }
    case AnswerStage::error_status:
    case AnswerStage::body_broken:
      return true;
  }
  return true;
}

std::expected<HttpResponse, AnswerFailure> judge_answer(Result<HttpResponse> sent) {
  using BodyState = HttpResponse::BodyState;
  if (!sent) {
    const bool transport = sent.error().is<TransportFailure>();
    return std::unexpected(AnswerFailure{
        transport ? AnswerStage::no_answer : AnswerStage::refused, std::move(sent.error()), 0, {}});
  }
  HttpResponse& response = *sent;
  if (response.status < 200 || response.status > 299) {
    AnswerFailure failure{AnswerStage::error_status, std::nullopt, response.status, {}};
    if (response.body_state == BodyState::complete) {
      failure.error = read_error_body(answer_value(response.body));
    } else {
      failure.failure = response.body_failure ? *response.body_failure
                                              : Failure::message("The answer's body was not read");
    }
    return std::unexpected(std::move(failure));
  }
  if (response.body_state != BodyState::complete) {
    return std::unexpected(AnswerFailure{AnswerStage::body_broken,
                                         response.body_failure
                                             ? *response.body_failure
                                             : Failure::message("The answer's body was not read"),
                                         response.status,
                                         {}});
  }
  return std::move(response);
}

}  // namespace orvanta::base
