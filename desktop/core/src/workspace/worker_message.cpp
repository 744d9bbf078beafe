#include "desktop/core/src/workspace/worker_message.h"

namespace orvanta::workspace {

bool belongs_to_sign_in(const WorkerMessage& message) {
  return !std::holds_alternative<CodeRequested>(message) &&
         !std::holds_alternative<CodeVerified>(message) &&
         !std::holds_alternative<SignedOut>(message) &&
         !std::holds_alternative<ArtworkFetched>(message);
}

bool is_final_service_error(const service::ServiceError& error) {
  using Kind = service::ServiceError::Kind;
  switch (error.kind) {
    case Kind::InvalidEmail:
    case Kind::CodeExpired:
    case Kind::AccountDisabled:
    case Kind::NoAccess:
    case Kind::DeliveryUnavailable:
    case Kind::AuthorizationUnavailable:
    case Kind::DcpUnavailable:
      return true;
    case Kind::Http:
      return error.status == 403 || error.status == 404 || error.status == 409 ||
             error.status == 410 || error.status == 422;
    default:
      return false;
  }
}

}  // namespace orvanta::workspace
