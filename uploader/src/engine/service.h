// Service addresses, the engine's HTTP clients, the rule by which every JSON
// answer of a service is finished, the delivery grant and the hash-validation
// rule of a received delivery.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/src/http_client.h"
#include "base/src/json.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/records.h"

namespace orvanta::engine {

// `url` without every '/' at its end.
std::string trim_trailing_slashes(std::string_view url);

// Judges a service address: it must parse as an absolute URL (else the
// parser's text), be https -- or http when `allow_http` is set and the host
// is a loopback address -- (else "HTTPS is required; --allow-http is only for
// isolated development"), and carry no user name, password, query or
// fragment, empty ones included (else "Service URL must not include
// credentials, a query or a fragment").
EngineResult<void> check_service_url(std::string_view url, bool allow_http);

// A request to a service: with `json_body` a JSON request, else one without
// a body.
base::HttpRequest service_request(std::string method, std::string url,
                                  std::optional<std::string_view> json_body = std::nullopt);

// `request` with "Authorization: Bearer {token}" added.
base::HttpRequest with_bearer(base::HttpRequest request, std::string_view token);

// Judges a signed storage address before anything is sent to it: it must
// parse (else "Invalid {what} URL", the parser's text as its cause) and be
// https, or http when `allow_http` is set (else "Receiver supplied a
// non-HTTPS {what} URL").
EngineResult<void> check_storage_address(std::string_view address, bool allow_http,
                                         std::string_view what);

// The client of the upload and download runs: no redirects, TLS verified,
// connect time-out 15 s, 600 s per request (requests that move a part or a
// range use the stall limit instead: see base::TimeLimit).
EngineResult<base::HttpClient> build_http_client(bool allow_http);

// The journal's client: the same rules with 5 s to connect and 15 s per
// request.
EngineResult<base::HttpClient> build_journal_client(bool allow_http);

// The JSON answer rule, for a request whose answer is a JSON record:
//   - no answer: network_error (request_failure for a refused request);
//   - 200-299: the body decoded by `decode`; a body that broke off or does
//     not decode gives "Invalid receiver response" with the reading or
//     decoding error as its cause;
//   - any other status: http_status_error with the detail: the member
//     "detail" of a JSON object body written back as compact JSON (a string
//     keeps its quotes), else empty.
template <class Decode>
auto finish_json_answer(base::Result<base::HttpResponse> sent, Decode&& decode)
    -> std::invoke_result_t<Decode&, std::string_view>;

// The detail text of an error answer, by the rule above.
std::string error_answer_detail(const base::HttpResponse& response);

// "Invalid receiver response" around the reading or decoding failure.
EngineFailure invalid_response(base::Failure cause);

// Sends `request` with `client` and finishes it by the JSON answer rule.
template <class Decode>
auto send_for_json(base::HttpClient& client, const base::HttpRequest& request, Decode&& decode)
    -> std::invoke_result_t<Decode&, std::string_view> {
  return finish_json_answer(client.send(request), decode);
}

// Asks the central service for the grant of an invitation:
// POST {central}/v1/deliveries/{invitation_id}/authorization with
// "Authorization: Bearer {bearer_token}" and the body {}. One request, no
// retry. Fails with the address checks' texts, "Invalid invitation id" (1-64
// bytes of ASCII letters, digits, '-'), a NetworkError, an HttpError, or
// "Invalid receiver response"; the grant's receiver_url is checked like
// every service address.
EngineResult<Grant> request_delivery_grant(std::string_view central_url,
                                           std::string_view bearer_token,
                                           std::string_view invitation_id, bool allow_http);

// Passes when the delivery's verification is present, its level is 2 or more
// and its status is exactly "passed"; else "Destination has not confirmed
// DCP hash validation; this delivery needs a new validation".
EngineResult<void> require_hash_validation(const ReceiverDelivery& delivery);

// ---------------------------------------------------------------------------

template <class Decode>
auto finish_json_answer(base::Result<base::HttpResponse> sent, Decode&& decode)
    -> std::invoke_result_t<Decode&, std::string_view> {
  if (!sent) return base::fail(request_failure(std::move(sent.error())));
  const base::HttpResponse& response = *sent;
  if (response.status < 200 || response.status > 299) {
    return base::fail(http_status_error(response.status, error_answer_detail(response)));
  }
  if (response.body_state != base::HttpResponse::BodyState::complete) {
    return base::fail(invalid_response(
        response.body_failure ? *response.body_failure
                              : base::Failure::message("The answer's body was not read")));
  }
  auto decoded = decode(std::string_view(response.body));
  if (!decoded) return base::fail(invalid_response(std::move(decoded.error())));
  return decoded;
}

}  // namespace orvanta::engine
