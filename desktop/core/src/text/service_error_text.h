// Words for the failures of the central service and for a service or a
// delivery that could not be reached. Every text is built in CURRENT_LANGUAGE
// at the moment of the call (a text built before a language change keeps its
// language); nothing here fails.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/core/src/service/service_error.h"

namespace orvanta::text {

// Why a service or a delivery could not be reached. The first three are the
// network issues with the same values; rejected and failed come only from
// opening an upload session, which chooses between them.
enum class ConnectFailure : std::uint8_t {
  offline = 0,
  unreachable = 1,
  blocked = 2,
  rejected = 3,
  failed = 4,
  // The transfer's own saved files, not the network: one was damaged (and
  // set aside), or one exists but cannot be read.
  damaged = 5,
  unreadable = 6,
};

// The connect failure of a network issue (same value).
ConnectFailure connect_failure(engine::NetworkIssue issue);

// "connect.offline", "connect.unreachable", "connect.blocked",
// "connect.rejected", "session.damaged", "session.unreadable", and
// "connect.failed" for failed and any other value.
std::string connect_failure_text(ConnectFailure failure);

// The text of a service error, one per kind. An InvalidCode reads its
// attempts left: kNotSixDigits asks for the six digits, 0 for a new code,
// any other count is the plural "error.code_attempts". Network is
// connect_failure_text of its issue. Http is "error.not_admin" for 403,
// "error.conflict" for 409 and "error.http" for any other status; its detail
// is never shown.
std::string service_error_text(const service::ServiceError& error);

// Fixed texts the workspace shows for particular refusals.
std::string authorization_unavailable_text();  // "error.authorization_unavailable"
std::string too_many_in_progress_text();       // "error.too_many_in_progress"
std::string upload_unavailable_text();         // "error.upload_unavailable"
std::string authorization_abandoned_text();    // "authorization.abandoned"
std::string already_received_text();           // "error.already_received"

}  // namespace orvanta::text
