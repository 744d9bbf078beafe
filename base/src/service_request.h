// The one way both sides of the client talk to a service over HTTP: checking
// addresses, building requests, and reading what came back.
//
// Nothing here knows a service's failure kinds. A request's end is judged
// once, by `judge_answer`, into the answer's body or an AnswerFailure that
// says at which stage it failed; each caller turns that into its own failure
// kind (the transfer engine into its NetworkError/HttpError, the service
// client into its ServiceError). Error bodies are read once, by
// `read_error_body`, into what either side needs of them.
//
// Every function is pure (no I/O) except where it takes an HttpClient. No
// failure text holds an address, a token or a body.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/failure.h"
#include "base/src/http_client.h"
#include "base/src/json.h"

namespace orvanta::base {

// ---------------------------------------------------------------------------
// Addresses

// `url` without every '/' at its end.
std::string trim_trailing_slashes(std::string_view url);

// Judges a service address: it must parse as an absolute URL (else the
// parser's text), be https -- or http when `allow_http` is set and the host
// is a loopback address -- (else "HTTPS is required; --allow-http is only for
// isolated development"), and carry no user name, password, query or
// fragment, empty ones included (else "Service URL must not include
// credentials, a query or a fragment").
Result<void> check_service_url(std::string_view url, bool allow_http);

// Whether `address` begins with exactly "https://", or with "http://" when
// `allow_http` is set (a byte comparison: "HTTPS://" does not pass).
bool has_allowed_scheme(std::string_view address, bool allow_http);

// Judges a signed storage address before anything is sent to it: it must
// parse (else "Invalid {what} URL", the parser's text as its cause) and be
// https, or http when `allow_http` is set (else "Receiver supplied a
// non-HTTPS {what} URL").
Result<void> check_storage_address(std::string_view address, bool allow_http,
                                   std::string_view what);

// `id` percent-encoded as one path segment: every byte other than an ASCII
// letter, digit, "-", "_" or "~" becomes "%XX" (upper-case hex), "." and "/"
// included, so no id can climb to or name another path.
std::string path_segment(std::string_view id);

// ---------------------------------------------------------------------------
// Requests

// A request to a service: with `json_body` (the caller's compact JSON text) a
// request with that body and "Content-Type: application/json", else one
// without a body. Its answer is buffered up to kDefaultAnswerLimit; set
// `answer_limit` on the result for another cap.
HttpRequest service_request(std::string method, std::string url,
                            std::optional<std::string_view> json_body = std::nullopt);

// `request` with "Authorization: Bearer {token}" added.
HttpRequest with_bearer(HttpRequest request, std::string_view token);

// ---------------------------------------------------------------------------
// Answers

// The JSON value of an answer's body: null when the text is empty or only
// white space, or when it is not one whole JSON text.
JsonValue answer_value(std::string_view body);

// What an error answer's body says, read once.
struct ErrorBody {
  // The body's member "detail" when the body is a JSON object that has one.
  std::optional<JsonValue> detail;
  // The code text: a string "detail" itself; for an object "detail" its
  // member "detail", or when that is missing its member "code", provided the
  // member found is a string (the other is then not consulted); else empty.
  std::string code;
  // The body's member "attempts_left", or when the body has none the
  // "attempts_left" member of an object "detail": a non-negative JSON integer
  // gives its low 32 bits; anything else, or no member at all, gives 0.
  std::uint32_t attempts_left = 0;
};

// Reads an error body's JSON value (see answer_value) by the rules above.
ErrorBody read_error_body(const JsonValue& body);

// At which stage a request failed to give a usable answer.
enum class AnswerStage : std::uint8_t {
  refused,       // the client refused to send it (a bad address or header)
  no_answer,     // transport failure before the answer's head arrived
  error_status,  // an answer with a status outside 200-299
  body_broken,   // a 2xx answer whose body broke off or passed its limit
};

struct AnswerFailure {
  AnswerStage stage = AnswerStage::refused;
  // `refused`: the client's failure; `no_answer`: the TransportFailure;
  // `body_broken`: the body's failure (TransportFailure or AnswerTooLarge);
  // `error_status`: the body's failure when the error body did not arrive
  // whole, else none.
  std::optional<Failure> failure;
  std::uint16_t status = 0;  // the answer's status; 0 without an answer
  ErrorBody error;           // `error_status` with a whole body: what it says

  // Whether the request may have reached the server: false when refused or
  // when the transport failed before the connection was made, else true.
  bool reached() const;
};

// Judges how a sent request ended, in this order: not sent (refused or no
// answer); a status outside 200-299 (its body read by read_error_body when
// it arrived whole); a body that did not arrive whole; else the answer.
std::expected<HttpResponse, AnswerFailure> judge_answer(Result<HttpResponse> sent);

}  // namespace orvanta::base
