// The transfer engine's failure kinds and the classifiers that turn what the
// network and the services answer into them.
//
// An EngineFailure is a base::Failure: one underlying failure (one of the
// kinds below, or a failure of the system or of a library) plus the context
// texts added on the way out. Callers test for a kind with
// `failure.find<NetworkError>()` and friends, whatever context surrounds it.
// What each kind means to the caller:
//   NetworkError   waited out and tried again by the retry loop;
//   HttpError      a service's refusal, final; its code is the service's
//                  code, in whichever form the body gave it (see
//                  http_error_detail);
//   PauseRequested the user paused: the run ends successfully as paused;
//   the others     final.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/failure.h"

namespace orvanta::engine {

using EngineFailure = base::Failure;
template <class T>
using EngineResult = base::Result<T>;

enum class NetworkIssue : std::uint8_t { Offline = 0, Unreachable = 1, Blocked = 2 };

// "Offline", "Unreachable", "Blocked": the form used in texts and console lines.
std::string_view issue_text(NetworkIssue issue);
// "offline", "unreachable", "blocked": the form used in journal data.
std::string_view issue_json_value(NetworkIssue issue);

struct ChecksumMismatch {
  std::string path;
  std::string text() const;  // "checksum_mismatch: {path}"
};

struct VerificationFailed {
  std::string detail;
  std::string text() const { return detail; }
};

struct StorageRefused {
  std::string path;
  std::uint16_t status = 0;
  std::string text() const;  // "The storage refused {path} ({status})"
};

struct NetworkError {
  NetworkIssue issue = NetworkIssue::Unreachable;
  std::string detail;
  std::string text() const;  // "Network {issue}: {detail}"
};

struct HttpError {
  std::uint16_t status = 0;
  std::string detail;  // what the service said, for texts: its "detail" as compact JSON
  std::string code = {};  // the service's code, read from its error body by base::read_error_body
  std::string text() const;  // "Service returned {status}: {detail}"
};

struct PauseRequested {
  std::string text() const { return "Transfer paused"; }
};

struct StorageRefusal {
  std::string path;
  std::uint64_t part = 0;
  std::uint16_t status = 0;
  std::string text() const;  // "Storage refused part {part} of {path} ({status})"
};

// The issue of a transport failure's text: `Offline` when the text (ASCII
// case ignored) names a failed name resolution or a missing route or
// network, else `Blocked` when it names a certificate, TLS, a handshake or a
// proxy, else `Unreachable`.
NetworkIssue classify_transport_text(std::string_view text);

// A NetworkError for a failure of the HTTP transport (no answer, or an answer
// whose body broke off): its detail is the failure's full text (every text of
// its chain joined with ": "), which never holds the request's address.
EngineFailure network_error(const base::Failure& transport_failure);

// The failure of a request that the HTTP client did not complete: a
// NetworkError for a transport failure, else the client's own failure
// unchanged (a request it refused to send).
EngineFailure request_failure(base::Failure client_failure);

// The failure for an answer whose status is outside 200-299: 407 is
// NetworkError{Blocked, "Proxy authentication required"}; 429, 502, 503 and
// 504 are NetworkError{Unreachable, "Service returned {status}: {detail}"};
// every other status is HttpError{status, detail, code}.
EngineFailure http_status_error(std::uint16_t status, std::string detail, std::string code = {});

// The service's code of an HttpError (under any context), whichever of its
// forms the service wrote it in: the `code` the error body was read into.
// None for other failures.
std::optional<std::string> http_error_detail(const EngineFailure& failure);

// The failure the pause check and the pause points give.
inline EngineFailure pause_requested() { return base::Failure::of(PauseRequested{}); }

}  // namespace orvanta::engine
