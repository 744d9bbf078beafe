#include "service_error.h"

#include <array>
#include <utility>

namespace orvanta::service {
namespace {

using Kind = ServiceError::Kind;
using base::JsonValue;

// The refusal codes that name their kind directly.
constexpr std::array<std::pair<std::string_view, Kind>, 15> kCodes = {{
    {"account_disabled", Kind::AccountDisabled},
    {"no_access", Kind::NoAccess},
    {"delivery_unavailable", Kind::DeliveryUnavailable},
    {"authorization_unavailable", Kind::AuthorizationUnavailable},
    {"too_many_in_progress", Kind::TooManyInProgress},
    {"node_unavailable", Kind::NodeUnavailable},
    {"agent_unavailable", Kind::NodeUnavailable},
    {"rate_limited", Kind::RateLimited},
    {"dcp_unavailable", Kind::DcpUnavailable},
    {"dcp_importing", Kind::DcpImporting},
    {"last_admin", Kind::LastAdmin},
    {"not_admin", Kind::NotAdmin},
    {"personal_organization", Kind::PersonalOrganization},
    {"already_member", Kind::AlreadyMember},
    {"invitation_expired", Kind::InvitationExpired},
}};

// The code text of an error body (see service_error in the header).
std::string code_text(const JsonValue& body) {
  const JsonValue* detail = body.find("detail");
  if (detail == nullptr) return {};
  if (detail->type() == JsonValue::Type::string) return detail->text();
  if (detail->type() != JsonValue::Type::object) return {};
  const JsonValue* inner = detail->find("detail");
  if (inner == nullptr) inner = detail->find("code");
  if (inner == nullptr || inner->type() != JsonValue::Type::string) return {};
  return inner->text();
}

// attempts_left from the body, else from its detail object: a non-negative
// integer keeps its low 32 bits; anything else gives 0.
std::uint32_t attempts_left(const JsonValue& body) {
  const JsonValue* value = body.find("attempts_left");
  if (value == nullptr) {
    const JsonValue* detail = body.find("detail");
    if (detail != nullptr) value = detail->find("attempts_left");
  }
  if (value == nullptr) return 0;
  const auto n = value->as_u64();
  return n ? static_cast<std::uint32_t>(*n & 0xFFFF'FFFFu) : 0;
}

}  // namespace

bool operator==(const ServiceError& a, const ServiceError& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Kind::InvalidCode:
      return a.attempts_left == b.attempts_left;
    case Kind::Network:
      return a.issue == b.issue;
    case Kind::Http:
      return a.detail == b.detail && a.status == b.status;
    default:
      return true;
  }
}

std::string_view kind_name(ServiceError::Kind kind) {
  static constexpr std::array<std::string_view, 23> kNames = {
      "InvalidEmail",
      "InvalidCode",
      "CodeExpired",
      "TooManyRequests",
      "Unauthorized",
      "AccountDisabled",
      "NoAccess",
      "DeliveryUnavailable",
      "AuthorizationUnavailable",
      "TooManyInProgress",
      "NodeUnavailable",
      "RateLimited",
      "DcpUnavailable",
      "DcpImporting",
      "LastAdmin",
      "NotAdmin",
      "PersonalOrganization",
      "AlreadyMember",
      "InvitationExpired",
      "InvalidLocale",
      "Network",
      "Http",
      "Vault",
  };
  const auto index = static_cast<std::size_t>(kind);
  return index < kNames.size() ? kNames[index] : "Http";
}

std::string ServiceError::text() const {
  std::string out(kind_name(kind));
  switch (kind) {
    case Kind::InvalidCode:
      out += " {" + std::to_string(attempts_left) + "}";
      break;
    case Kind::Network:
      out += " {" + std::string(engine::issue_text(issue)) + "}";
      break;
    case Kind::Http:
      out += " {";
      base::append_json_string(out, detail);
      out += ", " + std::to_string(status) + "}";
      break;
    default:
      break;
  }
  return out;
}

ServiceError service_error(std::uint16_t status, const JsonValue& body) {
  const std::string code = code_text(body);
  if (code == "invalid_code") return ServiceError::invalid_code(attempts_left(body));
  for (const auto& [name, kind] : kCodes) {
    if (code == name) return ServiceError::of(kind);
  }
  if (code == "code_expired" || status == 410) return ServiceError::of(Kind::CodeExpired);
  if (code == "too_many_requests" || status == 429) return ServiceError::of(Kind::TooManyRequests);
  if (status == 401) return ServiceError::of(Kind::Unauthorized);
  if (status == 422) return ServiceError::of(Kind::InvalidEmail);
  if (status == 502 || status == 503 || status == 504) {
    return ServiceError::network(NetworkIssue::Unreachable);
  }
  return ServiceError::http(code, status);
}

ServiceError service_error_from(const base::Failure& engine_failure) {
  if (const auto* network = engine_failure.find<engine::NetworkError>()) {
    return ServiceError::network(network->issue);
  }
  const auto* http = engine_failure.find<engine::HttpError>();
  const std::uint16_t status = http != nullptr ? http->status : 0;
  std::string detail = engine::http_error_detail(engine_failure).value_or("");
  return service_error(status, JsonValue::object({{"detail", JsonValue(std::move(detail))}}));
}

ServiceError network_issue(const base::Failure& transport_failure) {
  const base::Failure classified = engine::network_error(transport_failure);
  const auto* network = classified.find<engine::NetworkError>();
  return ServiceError::network(network != nullptr ? network->issue : NetworkIssue::Unreachable);
}

}  // namespace orvanta::service
