// A blocking HTTP/1.1 client over libcurl.
//
// One client holds one connection handle, so consecutive requests to the same
// server reuse their connection; a request whose method is not idempotent
// (POST, PATCH) always opens a new one, so that it is never sent twice (the
// library would send it again by itself on a kept connection that turned
// out closed). Every client: follows no redirection (a 3xx
// answer is returned like any other), verifies TLS certificates and host
// names, speaks HTTPS only unless `allow_http` is set (and then plain HTTP
// only towards a loopback host), and adds no header of its own beyond Host
// and Content-Length.
//
// A request ends in one of three ways:
//   - no answer: the request could not be sent or the answer's head did not
//     arrive. The failure is of kind TransportFailure; its text and causes
//     come from fixed texts chosen by the library's result code and the
//     system's error number (name resolution, refused connection, unreachable
//     network, TLS or certificate, proxy), never from the library's error
//     buffer, so no text holds the request's address or host.
//     The failure's `cause` names what went wrong as a value and `reached`
//     tells whether the request may have reached the server.
//   - head received, body failed: `HttpResponse::body_state` is `broken` (the
//     failure in `body_failure`, of kind TransportFailure), `aborted` (the
//     caller's sink stopped the transfer) or `too_large` (a buffered answer
//     passed its request's `answer_limit`; `body_failure` is of kind
//     AnswerTooLarge and the transfer was ended at once, the partial body
//     dropped).
//   - complete.
// A request refused before anything is sent (a plain-HTTP address that is not
// allowed, a header with a line break) fails with a plain failure that is not
// a TransportFailure.
//
// A client is used by one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/failure.h"

namespace orvanta::base {

// What made a request fail to get (or finish) its answer. Each cause has its
// own fixed summary text (see transport_failure); callers that must tell
// causes apart test this value, never the text.
enum class TransportCause : std::uint8_t {
  name_resolution,   // the service's host name did not resolve
  proxy_resolution,  // the proxy's host name did not resolve
  no_route,          // the network is down or has no route to the host
  connect,           // the connection was refused or could not be made
  timeout,           // the whole-request time limit passed
  stall,             // the transfer moved too slowly for too long
  proxy,             // the proxy refused the tunnel or its handshake failed
  tls,               // the TLS handshake failed
  certificate,       // the server's certificate was refused
  send,              // the connection broke while sending
  receive,           // the connection broke while receiving
  no_answer,         // the server closed the connection without answering
  cut_short,         // the answer ended before its announced length
  not_http,          // the server's answer is not HTTP
  other,
};

// The kind of a failure to get an answer (or to finish reading one).
struct TransportFailure {
  int curl_code = 0;     // the library's result code
  int os_error = 0;      // the system's error number when one is known, else 0
  int proxy_status = 0;  // the status a proxy gave to a tunnel request, else 0
  TransportCause cause = TransportCause::other;
  // Whether the request may have reached the server: false when the failure
  // happened before a connection to it was made (name resolution, refused
  // connection, TLS handshake, proxy), true once the request went out (a
  // time-out waiting for the answer, a broken connection, a broken body).
  bool reached = false;
  std::string summary;  // the failure's own text
  std::string text() const { return summary; }
};

// The failure (text, causes and TransportCause) for a library result code,
// the system's error number and a proxy's tunnel status. Pure; `stalled`
// tells that the request ran under a stall limit, `reached` is stored as
// given.
Failure transport_failure(int curl_code, int os_error, int proxy_status, bool stalled,
                          bool reached = false);

// The kind of the failure of a buffered answer that passed its limit.
struct AnswerTooLarge {
  std::uint64_t limit = 0;
  std::string text() const;  // "The answer is larger than {limit} bytes"
};

// The default `HttpRequest::answer_limit`: ample for any JSON answer of the
// services.
inline constexpr std::uint64_t kDefaultAnswerLimit = 8ULL * 1024 * 1024;

struct HttpHeader {
  std::string name;
  std::string value;
};

// Time limits of one request.
enum class TimeLimit : std::uint8_t {
  // The client's `request_timeout` for the whole request.
  whole_request,
  // No limit on the whole request; the transfer stops when fewer than
  // `stall_bytes_per_second` bytes per second moved for `stall_window`.
  stall,
  // No limit of the client's own beyond its connect time-out: the request
  // runs until its `keep_going` says stop (for a caller whose clock leaves
  // out the time that its own callbacks wait).
  by_caller,
};

struct HttpClientOptions {
  std::chrono::milliseconds connect_timeout{15'000};
  std::chrono::milliseconds request_timeout{600'000};
  std::uint32_t stall_bytes_per_second = 1024;
  std::chrono::seconds stall_window{60};
  // Plain HTTP is accepted towards loopback hosts only, and only when set.
  bool allow_http = false;
};

struct HttpHead {
  std::uint16_t status = 0;
  std::vector<HttpHeader> headers;  // in order, names as received, values trimmed
  // The value of the first header named `name` (ASCII case ignored).
  std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpResponse : HttpHead {
  enum class BodyState : std::uint8_t { complete, broken, aborted, too_large };
  std::string body;  // empty when the body went to a sink or was too large
  BodyState body_state = BodyState::complete;
  std::optional<Failure> body_failure;  // set when `broken` or `too_large`
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<HttpHeader> headers;
  // The body, sent from memory with its length; not owned: it must outlive
  // the call. None sends no body at all.
  std::optional<std::string_view> body;
  TimeLimit limit = TimeLimit::whole_request;
  // Asked now and then while the request runs, from its start on (about
  // once a second, and whenever bytes move); false stops the transfer as a
  // sink's false does. May be empty.
  std::function<bool()> keep_going;
  // The most bytes a buffered answer's body may hold (see BodyState
  // `too_large`): checked against an announced Content-Length when the head
  // arrives and against the bytes read as they arrive. Answers handed to a
  // sink are not limited here; the sink decides.
  std::uint64_t answer_limit = kDefaultAnswerLimit;
};

// Receives an answer as it arrives.
struct BodySink {
  // Called once when the head has arrived; false stops the transfer (the
  // answer's body state is then `aborted`). May be empty.
  std::function<bool(const HttpHead&)> on_head;
  // Called with each piece of the body in order; false stops the transfer.
  std::function<bool(std::string_view)> on_body;
};

class HttpClient {
 public:
  // Fails with the library's error when it cannot be set up.
  static Result<HttpClient> create(HttpClientOptions options);

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  // Sends `request` and reads the whole answer into `HttpResponse::body`.
  Result<HttpResponse> send(const HttpRequest& request);
  // Sends `request` and hands the answer's body to `sink` piece by piece.
  Result<HttpResponse> send(const HttpRequest& request, const BodySink& sink);

  const HttpClientOptions& options() const;

 private:
  struct State;
  explicit HttpClient(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// A request with a JSON body: Content-Type application/json.
HttpRequest json_request(std::string method, std::string url, std::string_view body);

// A GET of the bytes `first` to `last` (inclusive) with the single header
// "Range: bytes={first}-{last}", under the stall limit rather than the
// whole-request limit (a large range on a slow line must not time out while
// it still moves).
HttpRequest range_request(std::string url, std::uint64_t first, std::uint64_t last);

// `value` itself when it holds only visible ASCII (0x20 to 0x7E) and tabs;
// else the failure "header value holds characters other than visible ASCII".
Result<std::string_view> header_text(std::string_view value);

}  // namespace orvanta::base
