// The one error of every call to the central service, and the rules that
// classify the service's refusals into it.
//
// What each kind means to the caller:
//   InvalidEmail, InvalidCode, CodeExpired, InvalidLocale
//                  the person's input was refused: shown at the form, the
//                  person types again; nothing is retried. An InvalidCode
//                  whose attempts_left is kNotSixDigits was refused here,
//                  before any request.
//   TooManyRequests, RateLimited, TooManyInProgress
//                  the service asks to slow down: shown, the person tries
//                  again later; nothing waits automatically.
//   Unauthorized, AccountDisabled
//                  the session is over (the sign-in state already says so
//                  when the token refresh ended it): the person signs in
//                  again.
//   NoAccess, DeliveryUnavailable, AuthorizationUnavailable, NodeUnavailable,
//   DcpUnavailable, DcpImporting, LastAdmin, NotAdmin, PersonalOrganization,
//   AlreadyMember, InvitationExpired
//                  the service refused this one operation, final: shown,
//                  the rest of the session goes on.
//   Network        the service could not be reached (or answered 502, 503,
//                  504, or the token refresh is inside its back-off): shown
//                  as a network wait; a later action tries again.
//   Http           any other refusal, final: its code text (possibly empty)
//                  and status. "https_required" with status 0 is a wrong
//                  service address; "invalid_response" with status 200 an
//                  answer that does not fit its record.
//   Vault          storing the refresh token in the credential store failed;
//                  the session goes on from memory and this is told once.
//
// No ServiceError holds a token, a code or an address: the only text it
// carries is the service's own code text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/src/failure.h"
#include "base/src/json.h"
#include "base/src/service_request.h"
#include "uploader/src/engine/errors.h"

namespace orvanta::service {

using engine::NetworkIssue;

struct ServiceError {
  // The order is part of the type: the texts map each kind by it.
  enum class Kind : std::uint8_t {
    InvalidEmail = 0,
    InvalidCode = 1,
    CodeExpired = 2,
    TooManyRequests = 3,
    Unauthorized = 4,
    AccountDisabled = 5,
    NoAccess = 6,
    DeliveryUnavailable = 7,
    AuthorizationUnavailable = 8,
    TooManyInProgress = 9,
    NodeUnavailable = 10,
    RateLimited = 11,
    DcpUnavailable = 12,
    DcpImporting = 13,
    LastAdmin = 14,
    NotAdmin = 15,
    PersonalOrganization = 16,
    AlreadyMember = 17,
    InvitationExpired = 18,
    InvalidLocale = 19,
    Network = 20,
    Http = 21,
    Vault = 22,
  };

  // attempts_left of a code refused before sending because it was not six
  // digits.
  static constexpr std::uint32_t kNotSixDigits = 4294967295u;

  Kind kind = Kind::Http;
  std::uint32_t attempts_left = 0;                 // InvalidCode only
  NetworkIssue issue = NetworkIssue::Unreachable;  // Network only
  std::string detail;                              // Http only: the code text
  std::uint16_t status = 0;                        // Http only

  // A kind without payload (not InvalidCode, Network or Http).
  static ServiceError of(Kind kind) {
    ServiceError e;
    e.kind = kind;
    return e;
  }
  static ServiceError invalid_code(std::uint32_t attempts_left) {
    ServiceError e = of(Kind::InvalidCode);
    e.attempts_left = attempts_left;
    return e;
  }
  static ServiceError network(NetworkIssue issue) {
    ServiceError e = of(Kind::Network);
    e.issue = issue;
    return e;
  }
  static ServiceError http(std::string detail, std::uint16_t status) {
    ServiceError e = of(Kind::Http);
    e.detail = std::move(detail);
    e.status = status;
    return e;
  }
  // Http {"invalid_response", 200}: an answer that does not fit its record.
  static ServiceError invalid_response() { return http("invalid_response", 200); }
  // Http {"https_required", 0}: an address refused before sending.
  static ServiceError https_required() { return http("https_required", 0); }
  // Http {"invalid_service_url", 0}: a service address that does not parse.
  static ServiceError invalid_service_url() { return http("invalid_service_url", 0); }

  // Equal kinds with equal payloads; the fields a kind does not use are
  // not compared.
  friend bool operator==(const ServiceError& a, const ServiceError& b);

  // For diagnostics and test output: the kind's name and its payload, e.g.
  // "InvalidCode {2}", "Http {\"invalid_response\", 200}".
  std::string text() const;
};

// The name of a kind: "InvalidEmail" ... "Vault".
std::string_view kind_name(ServiceError::Kind kind);

// The classification of an answer outside 200-299 from its status and its
// value (null when the body was empty or not JSON), whose code text and
// attempts_left are read by base::read_error_body. First match wins:
// "invalid_code" (with attempts_left); one of the fifteen refusal
// codes from "account_disabled" to "invitation_expired" ("agent_unavailable"
// is NodeUnavailable); "code_expired" or 410; "too_many_requests" or 429;
// 401 Unauthorized; 422 InvalidEmail; 502, 503, 504 Network {Unreachable};
// else Http {code text, status}.
ServiceError service_error(std::uint16_t status, const base::JsonValue& body);
// The same from an error body already read.
ServiceError service_error(std::uint16_t status, const base::ErrorBody& error);

// The same classification for a failure of the transfer engine: its
// NetworkError gives Network with its issue; otherwise the engine's HttpError
// status (0 for another failure) and its code text are classified as an
// answer whose body is {"detail": code}.
ServiceError service_error_from(const base::Failure& engine_failure);

// Network with the issue the engine's network_error gives for a transport
// failure of the HTTP client. The failure's text is not kept.
ServiceError network_issue(const base::Failure& transport_failure);

}  // namespace orvanta::service
