#include "http_client.h"

#include <curl/curl.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include "base/src/ascii.h"
#include "base/src/url.h"

namespace orvanta::base {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != s.npos; }

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_tls_code(int code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return true;
    default:
      return false;
  }
}

bool is_certificate_code(int code) {
  return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CERTPROBLEM ||
         code == CURLE_SSL_CACERT_BADFILE || code == CURLE_SSL_ISSUER_ERROR ||
         code == CURLE_SSL_CRL_BADFILE || code == CURLE_SSL_INVALIDCERTSTATUS ||
         code == CURLE_SSL_PINNEDPUBKEYNOTMATCH || code == CURLE_SSL_CLIENTCERT;
}

}  // namespace

// Fixed texts only: the library's error buffer can hold the address, so it
// is never read; curl_easy_strerror gives a fixed text per code.
Failure transport_failure(int curl_code, int os_error, int proxy_status, bool stalled,
                          bool reached) {
  auto make = [&](TransportCause cause, std::string summary) {
    return Failure::of(
        TransportFailure{curl_code, os_error, proxy_status, cause, reached, std::move(summary)});
  };
  const std::string library_text = curl_easy_strerror(static_cast<CURLcode>(curl_code));
  const std::string os_text = os_error != 0 ? os_error_text(os_error) : "";

  // A proxy that refused to open the tunnel answered with a status.
  if (proxy_status == 407) {
    return make(TransportCause::proxy, "Proxy authentication required").caused_by(library_text);
  }
  if (proxy_status != 0 && (proxy_status < 200 || proxy_status > 299)) {
    return make(TransportCause::proxy,
                "The proxy refused the connection (" + std::to_string(proxy_status) + ")")
        .caused_by(library_text);
  }

  switch (curl_code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return make(TransportCause::name_resolution, "Cannot reach the service")
          .caused_by("dns error")
          .caused_by("failed to lookup address information");
    case CURLE_COULDNT_RESOLVE_PROXY:
      return make(TransportCause::proxy_resolution, "Cannot reach the proxy")
          .caused_by("dns error")
          .caused_by("failed to lookup address information");
    case CURLE_COULDNT_CONNECT: {
      if (os_error == ENETDOWN) {
        return make(TransportCause::no_route, "Cannot connect to the service")
            .caused_by(os_text)
            .caused_by("network is unreachable");
      }
      const bool no_route = os_error == ENETUNREACH || os_error == EHOSTUNREACH;
      Failure f = make(no_route ? TransportCause::no_route : TransportCause::connect,
                       "Cannot connect to the service");
      if (!os_text.empty()) return std::move(f).caused_by(os_text);
      return std::move(f).caused_by(library_text);
    }
    case CURLE_OPERATION_TIMEDOUT:
      return make(stalled ? TransportCause::stall : TransportCause::timeout,
                  stalled ? "The transfer stalled" : "The request timed out")
          .caused_by(library_text);
    case CURLE_PROXY:
      return make(TransportCause::proxy, "The proxy handshake failed").caused_by(library_text);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: {
      const bool sending = curl_code == CURLE_SEND_ERROR;
      Failure f = make(sending ? TransportCause::send : TransportCause::receive,
                       sending ? "The connection failed while sending"
                               : "The connection failed while receiving");
      if (!os_text.empty()) return std::move(f).caused_by(os_text);
      return std::move(f).caused_by(library_text);
    }
    case CURLE_GOT_NOTHING:
      return make(TransportCause::no_answer, "The service closed the connection without answering");
    case CURLE_PARTIAL_FILE:
      return make(TransportCause::cut_short, "The answer ended before its announced length");
    case CURLE_WEIRD_SERVER_REPLY:
      return make(TransportCause::not_http, "The service sent an answer that is not HTTP");
    default:
      break;
  }
  if (is_tls_code(curl_code)) {
    const bool certificate = is_certificate_code(curl_code);
    return make(certificate ? TransportCause::certificate : TransportCause::tls,
                certificate ? "The TLS certificate was refused" : "The TLS handshake failed")
        .caused_by(library_text);
  }
  Failure f = make(TransportCause::other, "The request failed");
  f.caused_by(library_text);
  if (!os_text.empty()) f.caused_by(os_text);
  return f;
}

std::string AnswerTooLarge::text() const {
  return "The answer is larger than " + std::to_string(limit) + " bytes";
}

std::optional<std::string_view> HttpHead::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (ascii_iequals(h.name, name)) return std::string_view(h.value);
  }
  return std::nullopt;
}

struct HttpClient::State {
  CURL* easy = nullptr;
  HttpClientOptions options;
  ~State() {
    if (easy != nullptr) curl_easy_cleanup(easy);
  }
};

namespace {

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (next == nullptr) return false;
    list = next;
    return true;
  }
};

// What the callbacks of one transfer share.
struct Exchange {
  const BodySink* sink = nullptr;
  const std::function<bool()>* keep_going = nullptr;  // the request's
  std::uint64_t answer_limit = kDefaultAnswerLimit;
  HttpResponse response;
  bool head_complete = false;
  bool aborted = false;
  bool too_large = false;
};

// Whether a buffered answer announces more bytes than its limit.
bool announces_too_much(const Exchange& ex) {
  const auto length = ex.response.header("content-length");
  if (!length || length->empty()) return false;
  std::uint64_t value = 0;
  for (char c : *length) {
    if (c < '0' || c > '9') return false;  // the library refuses it itself
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (ex.answer_limit - digit) / 10) return true;
    value = value * 10 + digit;
  }
  return value > ex.answer_limit;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  if (ex->head_complete) return length;  // trailers
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    // A new head (after a 1xx answer) starts over.
    ex->response.headers.clear();
    const auto space = line.find(' ');
    unsigned status = 0;
    for (std::size_t i = space + 1; space != line.npos && i < line.size() && i < space + 4; ++i) {
      if (line[i] < '0' || line[i] > '9') break;
      status = status * 10 + static_cast<unsigned>(line[i] - '0');
    }
    ex->response.status = static_cast<std::uint16_t>(status);
    return length;
  }
  if (trim(line).empty()) {
    if (ex->response.status >= 200) {
      ex->head_complete = true;
      if (ex->sink != nullptr && ex->sink->on_head && !ex->sink->on_head(ex->response)) {
        ex->aborted = true;
        return 0;
      }
      if (ex->sink == nullptr && announces_too_much(*ex)) {
        ex->too_large = true;
        return 0;
      }
    }
    return length;
  }
  const auto colon = line.find(':');
  if (colon != line.npos) {
    ex->response.headers.push_back(
        {std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1)))});
  }
  return length;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* ex = static_cast<Exchange*>(user);
  if ((*ex->keep_going)()) return 0;
  ex->aborted = true;
  return 1;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const std::size_t length = size * count;
  const std::string_view bytes(data, length);
  if (ex->sink != nullptr && ex->sink->on_body) {
    if (!ex->sink->on_body(bytes)) {
      ex->aborted = true;
      return 0;
    }
    return length;
  }
  if (ex->sink == nullptr) {
    if (length > ex->answer_limit - ex->response.body.size()) {
      ex->too_large = true;
      return 0;
    }
    ex->response.body.append(bytes);
  }
  return length;
}

Result<void> check_request(const HttpRequest& request, const HttpClientOptions& options) {
  auto url = parse_url(request.url);
  if (!url) return fail(Failure::message("Invalid request address").caused_by(url.error().text()));
  if (url->scheme != "https" && !plain_http_allowed(*url, options.allow_http)) {
    return fail("HTTPS is required for this address");
  }
  // An id of "." or "..", even percent-encoded as one path segment, would
  // name another resource once the server resolves it.
  if (url->has_dot_segment) return fail("Invalid request address: a dot segment in its path");
  if (request.method.empty() || has_line_break(request.method))
    return fail("Invalid request method");
  for (const auto& h : request.headers) {
    if (h.name.empty() || has_line_break(h.name) || h.name.find(':') != std::string::npos ||
        has_line_break(h.value)) {
      return fail("Invalid request header");
    }
  }
  return {};
}

}  // namespace

Result<HttpClient> HttpClient::create(HttpClientOptions options) {
  global_init();
  auto state = std::make_unique<State>();
  state->easy = curl_easy_init();
  if (state->easy == nullptr) return fail("Cannot create the HTTP client");
  state->options = options;
  return HttpClient(std::move(state));
}

HttpClient::HttpClient(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

const HttpClientOptions& HttpClient::options() const { return state_->options; }

Result<HttpResponse> HttpClient::send(const HttpRequest& request) {
  return send(request, BodySink{});
}

namespace {

// POST, PUT and PATCH always carry a body, an empty one when none is given,
// so that its length (0) is stated: a server must not wait for one.
bool sends_body(const HttpRequest& request) {
  return request.body || request.method == "POST" || request.method == "PUT" ||
         request.method == "PATCH";
}

// The header lines of a request: the caller's, and blanks that stop the
// library from adding its own (Accept, Expect, a form Content-Type).
bool build_headers(const HttpRequest& request, HeaderList& headers) {
  bool has_content_type = false;
  for (const auto& h : request.headers) {
    if (ascii_iequals(h.name, "content-type")) has_content_type = true;
    if (!headers.add(h.name + ": " + h.value)) return false;
  }
  bool added = headers.add("Accept:") && headers.add("Expect:");
  // A request that carries a body even when empty names no type of its own.
  if (sends_body(request) && !has_content_type) {
    added = added && headers.add("Content-Type:");
  }
  return added;
}

// Whether sending `method` twice does no more than sending it once.
bool idempotent(std::string_view method) {
  return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" ||
         method == "OPTIONS";
}

// The rules every request follows, and its time limits.
void set_rules(CURL* easy, const HttpRequest& request, const HttpClientOptions& options) {
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  // The library sends a request once more, by itself, when a kept-alive
  // connection turns out closed before any answer came; it cannot know
  // whether the server acted on the first one. Only a request that does no
  // harm twice may take a kept connection; any other opens its own, where
  // no such second sending happens.
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, idempotent(request.method) ? 0L : 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, options.allow_http ? "http,https" : "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(options.connect_timeout.count()));
  if (request.limit == TimeLimit::whole_request) {
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.request_timeout.count()));
  } else if (request.limit == TimeLimit::by_caller) {
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 0L);
  } else {
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 0L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT,
                     static_cast<long>(options.stall_bytes_per_second));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_window.count()));
  }
}

void set_method_and_body(CURL* easy, const HttpRequest& request) {
  if (request.method == "GET" && !request.body) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    return;
  }
  if (request.method == "HEAD" && !request.body) {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    return;
  }
  if (request.method != "POST") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (sends_body(request)) {
    // Sent from the caller's memory, its length stated up front.
    const std::string_view body = request.body.value_or(std::string_view());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data() != nullptr ? body.data() : "");
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
}

// Whether a request that got no answer may have reached the server: the
// request's bytes went out on an open connection. Failures while setting
// the connection up never reached it.
bool request_went_out(CURL* easy, const Failure& failure) {
  switch (failure.find<TransportFailure>()->cause) {
    case TransportCause::name_resolution:
    case TransportCause::proxy_resolution:
    case TransportCause::no_route:
    case TransportCause::connect:
    case TransportCause::proxy:
    case TransportCause::tls:
    case TransportCause::certificate:
      return false;
    default:
      break;
  }
  long request_bytes = 0;
  curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &request_bytes);
  return request_bytes > 0;
}

// The request's end: no answer, or the answer with the state of its body.
Result<HttpResponse> outcome(CURL* easy, CURLcode code, Exchange& ex, bool stalled) {
  long os_error = 0;
  long proxy_status = 0;
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_error);
  curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &proxy_status);
  auto failure = [&](bool reached) {
    return transport_failure(code, static_cast<int>(os_error), static_cast<int>(proxy_status),
                             stalled, reached);
  };
  if (!ex.head_complete) {
    Failure none = failure(false);
    if (request_went_out(easy, none)) none = failure(true);
    return fail(std::move(none));
  }
  if (ex.too_large) {
    ex.response.body.clear();
    ex.response.body.shrink_to_fit();
    ex.response.body_state = HttpResponse::BodyState::too_large;
    ex.response.body_failure = Failure::of(AnswerTooLarge{ex.answer_limit});
  } else if (ex.aborted) {
    ex.response.body_state = HttpResponse::BodyState::aborted;
  } else if (code != CURLE_OK) {
    ex.response.body_state = HttpResponse::BodyState::broken;
    ex.response.body_failure = failure(true);
  }
  return std::move(ex.response);
}

}  // namespace

Result<HttpResponse> HttpClient::send(const HttpRequest& request, const BodySink& sink) {
  const HttpClientOptions& options = state_->options;
  if (auto ok = check_request(request, options); !ok) return fail(std::move(ok.error()));
  HeaderList headers;
  if (!build_headers(request, headers)) return fail("Cannot build the request");

  CURL* easy = state_->easy;
  // A reset keeps the open connections, so the next request reuses them.
  curl_easy_reset(easy);
  set_rules(easy, request, options);
  set_method_and_body(easy, request);

  Exchange ex;
  ex.sink = (sink.on_body || sink.on_head) ? &sink : nullptr;
  if (request.keep_going) {
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &ex);
    ex.keep_going = &request.keep_going;
  }
  ex.answer_limit = request.answer_limit;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &ex);

  const CURLcode code = curl_easy_perform(easy);
  // Nothing of this request may stay referenced by the handle.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
  return outcome(easy, code, ex, request.limit == TimeLimit::stall);
}

HttpRequest json_request(std::string method, std::string url, std::string_view body) {
  HttpRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.headers.push_back({"Content-Type", "application/json"});
  request.body = body;
  return request;
}

HttpRequest range_request(std::string url, std::uint64_t first, std::uint64_t last) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers.push_back(
      {"Range", "bytes=" + std::to_string(first) + "-" + std::to_string(last)});
  request.limit = TimeLimit::stall;
  return request;
}

Result<std::string_view> header_text(std::string_view value) {
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (c != '\t' && (u < 0x20 || u > 0x7E)) {
      return fail("header value holds characters other than visible ASCII");
    }
  }
  return value;
}

}  // namespace orvanta::base
