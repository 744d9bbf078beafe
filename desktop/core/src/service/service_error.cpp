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
  return service_error(status, base::read_error_body(body));
}

ServiceError service_error(std::uint16_t status, const base::ErrorBody& error) {
  const std::string& code = error.code;
  if (code == "invalid_code") return ServiceError::invalid_code(error.attempts_left);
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
