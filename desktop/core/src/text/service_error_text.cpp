#include "desktop/core/src/text/service_error_text.h"

#include <string_view>

#include "desktop/core/src/text/translate.h"

namespace orvanta::text {
namespace {

using Kind = service::ServiceError::Kind;

// The key of every kind whose text takes no argument and reads no payload.
std::string_view fixed_key(Kind kind) {
  switch (kind) {
    case Kind::InvalidEmail:
      return "error.invalid_email";
    case Kind::CodeExpired:
      return "error.code_expired";
    case Kind::TooManyRequests:
      return "error.too_many_requests";
    case Kind::Unauthorized:
      return "error.session_expired";
    case Kind::AccountDisabled:
      return "error.account_disabled";
    case Kind::NoAccess:
      return "error.no_access";
    case Kind::DeliveryUnavailable:
      return "error.delivery_unavailable";
    case Kind::AuthorizationUnavailable:
      return "error.authorization_unavailable";
    case Kind::TooManyInProgress:
      return "error.too_many_in_progress";
    case Kind::NodeUnavailable:
      return "error.node_unavailable";
    case Kind::RateLimited:
      return "error.rate_limited";
    case Kind::DcpUnavailable:
      return "error.dcp_unavailable";
    case Kind::DcpImporting:
      return "error.dcp_importing";
    case Kind::LastAdmin:
      return "error.last_admin";
    case Kind::NotAdmin:
      return "error.not_admin";
    case Kind::PersonalOrganization:
      return "error.personal_organization";
    case Kind::AlreadyMember:
      return "error.already_member";
    case Kind::InvitationExpired:
      return "error.invitation_expired";
    case Kind::InvalidLocale:
      return "error.invalid_locale";
    case Kind::Vault:
      return "error.vault";
    case Kind::InvalidCode:
    case Kind::Network:
    case Kind::Http:
      break;
  }
  return "error.http";
}

std::string invalid_code_text(std::uint32_t attempts_left) {
  if (attempts_left == service::ServiceError::kNotSixDigits)
    return current_text("error.code_digits");
  if (attempts_left == 0) return current_text("error.code_none_left");
  return translate_count("error.code_attempts", attempts_left);
}

std::string http_text(std::uint16_t status) {
  if (status == 403) return current_text("error.not_admin");
  if (status == 409) return current_text("error.conflict");
  return current_text("error.http");
}

}  // namespace

ConnectFailure connect_failure(engine::NetworkIssue issue) {
  return static_cast<ConnectFailure>(issue);
}

std::string connect_failure_text(ConnectFailure failure) {
  switch (failure) {
    case ConnectFailure::offline:
      return current_text("connect.offline");
    case ConnectFailure::unreachable:
      return current_text("connect.unreachable");
    case ConnectFailure::blocked:
      return current_text("connect.blocked");
    case ConnectFailure::rejected:
      return current_text("connect.rejected");
    case ConnectFailure::damaged:
      return current_text("session.damaged");
    case ConnectFailure::unreadable:
      return current_text("session.unreadable");
    case ConnectFailure::failed:
      break;
  }
  return current_text("connect.failed");
}

std::string service_error_text(const service::ServiceError& error) {
  switch (error.kind) {
    case Kind::InvalidCode:
      return invalid_code_text(error.attempts_left);
    case Kind::Network:
      return connect_failure_text(connect_failure(error.issue));
    case Kind::Http:
      return http_text(error.status);
    default:
      return current_text(fixed_key(error.kind));
  }
}

std::string authorization_unavailable_text() {
  return current_text("error.authorization_unavailable");
}
std::string too_many_in_progress_text() { return current_text("error.too_many_in_progress"); }
std::string upload_unavailable_text() { return current_text("error.upload_unavailable"); }
std::string authorization_abandoned_text() { return current_text("authorization.abandoned"); }
std::string already_received_text() { return current_text("error.already_received"); }

}  // namespace orvanta::text
