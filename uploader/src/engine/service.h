// The engine's HTTP clients, the rule by which every JSON answer of a service
// becomes the engine's result or failure, the delivery grant and the
// hash-validation rule of a received delivery. Addresses and requests are
// built with base/src/service_request.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/src/http_client.h"
#include "base/src/json.h"
#include "base/src/service_request.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/records.h"

namespace orvanta::engine {

// The client of the upload and download runs: no redirects, TLS verified,
// connect time-out 15 s, 600 s per request (requests that move a part or a
// range use the stall limit instead: see base::TimeLimit).
EngineResult<base::HttpClient> build_http_client(bool allow_http);

// The journal's client: the same rules with 5 s to connect and 15 s per
// request.
EngineResult<base::HttpClient> build_journal_client(bool allow_http);

// The JSON answer rule, for a request whose answer is a JSON record (the
// stages are base::judge_answer's):
//   - not sent: network_error for a transport failure, else the client's
//     refusal unchanged;
//   - any status outside 200-299: http_status_error with the detail: the
//     member "detail" of a JSON object body written back as compact JSON (a
//     string keeps its quotes), else empty; and with the code the body was
//     read into by base::read_error_body, in whichever form it came;
//   - 200-299: the body decoded by `decode`; a body that broke off, passed
//     its size limit or does not decode gives "Invalid receiver response"
//     with the reading or decoding error as its cause.
template <class Decode>
auto finish_json_answer(base::Result<base::HttpResponse> sent, Decode&& decode)
    -> std::invoke_result_t<Decode&, std::string_view>;

// The engine's failure for a request that gave no usable answer, by the rule
// above.
EngineFailure answer_failure(base::AnswerFailure failure);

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
  auto answer = base::judge_answer(std::move(sent));
  if (!answer) return base::fail(answer_failure(std::move(answer.error())));
  auto decoded = decode(std::string_view(answer->body));
  if (!decoded) return base::fail(invalid_response(std::move(decoded.error())));
  return decoded;
}

}  // namespace orvanta::engine
