// The HTTP client against small servers on 127.0.0.1.
#include "base/src/http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace orvanta::base {
namespace {

using namespace std::chrono_literals;

// A key and a certificate for 127.0.0.1 that no authority signed.
struct SelfSigned {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  X509* cert = X509_new();

  SelfSigned() {
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    X509_sign(cert, key, EVP_sha256());
  }
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  SelfSigned(const SelfSigned&) = delete;
  SelfSigned& operator=(const SelfSigned&) = delete;
};

// One loopback server for a test; handlers are set before `start`.
class LoopbackServer {
  std::unique_ptr<httplib::Server> owned_ = std::make_unique<httplib::Server>();

 public:
  LoopbackServer() = default;
  // A server that speaks TLS only, with `tls`'s certificate.
  explicit LoopbackServer(const SelfSigned& tls)
      : owned_(std::make_unique<httplib::SSLServer>(tls.cert, tls.key)) {}

  httplib::Server& server = *owned_;

  ~LoopbackServer() { stop(); }

  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);
  }
  void stop() {
    release();
    if (thread_.joinable()) {
      server.stop();
      thread_.join();
    }
  }
  std::string url(std::string_view path, std::string_view scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  int port() const { return port_; }

  // Lets a handler wait until the test is done with it, or the server
  // stops; the bound only keeps a test that fails from hanging.
  void hold() {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, 60s, [this] { return released_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
};

HttpClient client(bool allow_http = true, std::chrono::milliseconds connect_limit = 2s,
                  std::chrono::milliseconds request_limit = 5s) {
  HttpClientOptions options;
  options.allow_http = allow_http;
  options.connect_timeout = connect_limit;
  options.request_timeout = request_limit;
  return std::move(HttpClient::create(options).value());
}

HttpRequest get(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

TEST(HttpClient, ReturnsStatusHeadersAndBodyAndAddsNoHeaders) {
  LoopbackServer s;
  httplib::Headers seen;
  s.server.Get("/x", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.headers;
    res.set_header("ETag", "\"abc\"");
    res.set_content(R"({"ok":true})", "application/json");
  });
  s.start();
  auto c = client();
  auto r = c.send(get(s.url("/x")));
  ASSERT_TRUE(r) << r.error().full_text();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, R"({"ok":true})");
  EXPECT_EQ(r->body_state, HttpResponse::BodyState::complete);
  EXPECT_EQ(r->header("etag"), "\"abc\"");
  EXPECT_EQ(r->header("missing"), std::nullopt);
  for (const char* absent : {"Accept", "User-Agent", "Expect", "Content-Type", "Accept-Encoding"}) {
    EXPECT_EQ(seen.count(absent), 0u) << absent;
  }
}

TEST(HttpClient, NeverFollowsRedirects) {
  LoopbackServer s;
  int followed = 0;
  s.server.Get("/from", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/to", 302);
  });
  s.server.Get("/to", [&](const httplib::Request&, httplib::Response&) { ++followed; });
  s.start();
  auto c = client();
  auto r = c.send(get(s.url("/from")));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 302);
  EXPECT_EQ(followed, 0);
}

TEST(HttpClient, SendsBodiesFromMemoryWithTheirLength) {
  LoopbackServer s;
  std::string got;
  httplib::Headers seen;
  std::string method;
  auto handler = [&](const httplib::Request& req, httplib::Response& res) {
    got = req.body;
    seen = req.headers;
    method = req.method;
    res.status = 201;
  };
  s.server.Put("/part", handler);
  s.server.Post("/json", handler);
  s.start();
  auto c = client();

  // Large enough that the library would otherwise ask to continue first.
  const std::string bytes(3 * 1024 * 1024 + 17, 'q');
  HttpRequest put;
  put.method = "PUT";
  put.url = s.url("/part");
  put.headers = {{"Content-MD5", "abc=="}};
  put.body = bytes;
  put.limit = TimeLimit::stall;
  auto r = c.send(put);
  ASSERT_TRUE(r) << r.error().full_text();
  EXPECT_EQ(r->status, 201);
  EXPECT_EQ(method, "PUT");
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(seen.find("Content-Length")->second, std::to_string(bytes.size()));
  EXPECT_EQ(seen.find("Content-MD5")->second, "abc==");
  EXPECT_EQ(seen.count("Content-Type"), 0u);
  EXPECT_EQ(seen.count("Expect"), 0u);

  auto posted = c.send(json_request("POST", s.url("/json"), "{}"));
  ASSERT_TRUE(posted);
  EXPECT_EQ(method, "POST");
  EXPECT_EQ(got, "{}");
  EXPECT_EQ(seen.find("Content-Type")->second, "application/json");
}

TEST(HttpClient, ReusesItsConnection) {
  LoopbackServer s;
  std::vector<int> ports;
  s.server.Get("/n", [&](const httplib::Request& req, httplib::Response& res) {
    ports.push_back(req.remote_port);
    res.set_content("x", "text/plain");
  });
  s.start();
  auto c = client();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(c.send(get(s.url("/n"))));
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports[0], ports[1]);
  EXPECT_EQ(ports[1], ports[2]);
}

// A request that must not arrive twice never takes a kept connection, where
// the library would send it again by itself should that connection turn out
// closed; requests that may arrive twice keep reusing theirs.
TEST(HttpClient, OnlyIdempotentRequestsTakeAKeptConnection) {
  LoopbackServer s;
  std::vector<std::pair<std::string, int>> seen;
  const auto note = [&](const httplib::Request& req, httplib::Response& res) {
    seen.emplace_back(req.method, req.remote_port);
    res.set_content("x", "text/plain");
  };
  s.server.Get("/n", note);
  s.server.Post("/n", note);
  s.server.Patch("/n", note);
  s.server.Put("/n", note);
  s.start();
  auto c = client();
  const std::string body = "{}";
  for (const char* method : {"GET", "POST", "PATCH", "PUT", "POST", "GET"}) {
    HttpRequest request = json_request(method, s.url("/n"), body);
    if (std::string_view(method) == "GET") request = get(s.url("/n"));
    ASSERT_TRUE(c.send(request));
  }
  ASSERT_EQ(seen.size(), 6u);
  std::set<int> earlier = {seen[0].second};
  for (std::size_t i = 1; i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i].first + " " + std::to_string(i));
    const bool may_reuse = seen[i].first == "GET" || seen[i].first == "PUT";
    EXPECT_EQ(earlier.contains(seen[i].second), may_reuse);
    earlier.insert(seen[i].second);
  }
}

TEST(HttpClient, TellsABrokenBodyFromNoAnswer) {
  LoopbackServer s;
  s.server.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(100, "application/octet-stream",
                             [](std::size_t, std::size_t, httplib::DataSink& sink) {
                               sink.write("0123456789", 10);
                               return false;  // drops the connection mid-body
                             });
  });
  s.start();
  auto c = client();
  auto r = c.send(get(s.url("/cut")));
  ASSERT_TRUE(r) << r.error().full_text();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body_state, HttpResponse::BodyState::broken);
  ASSERT_TRUE(r->body_failure);
  EXPECT_TRUE(r->body_failure->is<TransportFailure>());
}

// A hostile answer of 1 GiB must end the request as soon as the limit is
// passed, whether it announces its length or streams without one, and must
// leave the client usable.
TEST(HttpClient, EndsABufferedAnswerThatPassesItsLimit) {
  constexpr std::size_t kGiB = std::size_t{1} << 30;
  constexpr std::size_t kPiece = 64 * 1024;
  std::atomic<std::size_t> produced{0};
  const std::string piece(kPiece, '{');
  auto provide = [&](std::size_t offset, httplib::DataSink& sink) {
    if (offset >= kGiB) {
      sink.done();
      return true;
    }
    produced += kPiece;
    return sink.write(piece.data(), piece.size());
  };
  // Declared after what its handlers use, so that its threads have ended
  // before those go: a connection cut off may still be writing at the end.
  LoopbackServer s;
  s.server.Get("/announced", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(kGiB, "application/json",
                             [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               return provide(offset, sink);
                             });
  });
  s.server.Get("/streamed", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "application/json",
        [&](std::size_t offset, httplib::DataSink& sink) { return provide(offset, sink); });
  });
  s.server.Get("/small", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("0123456789", "application/json");
  });
  s.start();
  auto c = client();
  for (const char* path : {"/announced", "/streamed"}) {
    SCOPED_TRACE(path);
    produced = 0;
    HttpRequest request = get(s.url(path));
    request.answer_limit = 1024 * 1024;
    auto r = c.send(request);
    ASSERT_TRUE(r) << r.error().full_text();
    EXPECT_EQ(r->body_state, HttpResponse::BodyState::too_large);
    EXPECT_TRUE(r->body.empty());
    ASSERT_TRUE(r->body_failure);
    EXPECT_EQ(r->body_failure->text(), "The answer is larger than 1048576 bytes");
    // The server was stopped long before the end: socket buffers at most.
    EXPECT_LT(produced.load(), std::size_t{64} << 20);
  }
  // The limit is inclusive, and the client goes on working.
  HttpRequest exact = get(s.url("/small"));
  exact.answer_limit = 10;
  auto fits = c.send(exact);
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->body_state, HttpResponse::BodyState::complete);
  EXPECT_EQ(fits->body, "0123456789");
  exact.answer_limit = 9;
  EXPECT_EQ(c.send(exact)->body_state, HttpResponse::BodyState::too_large);
}

TEST(HttpClient, StreamsIntoASinkThatMayStop) {
  LoopbackServer s;
  const std::string payload(256 * 1024, 'z');
  s.server.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(payload, "application/octet-stream");
  });
  s.start();
  auto c = client();

  std::string received;
  std::uint16_t head_status = 0;
  BodySink keep{[&](const HttpHead& head) {
                  head_status = head.status;
                  return true;
                },
                [&](std::string_view piece) {
                  received.append(piece);
                  return true;
                }};
  auto whole = c.send(get(s.url("/big")), keep);
  ASSERT_TRUE(whole);
  EXPECT_EQ(head_status, 200);
  EXPECT_EQ(received, payload);
  EXPECT_TRUE(whole->body.empty());

  std::size_t pieces = 0;
  BodySink stop_early{nullptr, [&](std::string_view) { return ++pieces < 2; }};
  auto stopped = c.send(get(s.url("/big")), stop_early);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->body_state, HttpResponse::BodyState::aborted);
  EXPECT_EQ(pieces, 2u);

  // A range of the same answer, streamed.
  received.clear();
  auto ranged = c.send(range_request(s.url("/big"), 100, 199), keep);
  ASSERT_TRUE(ranged);
  EXPECT_EQ(head_status, 206);
  EXPECT_EQ(ranged->header("Content-Range"), "bytes 100-199/262144");
  EXPECT_EQ(received, payload.substr(100, 100));

  BodySink refuse_head{[](const HttpHead&) { return false; }, nullptr};
  auto refused = c.send(get(s.url("/big")), refuse_head);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->body_state, HttpResponse::BodyState::aborted);

  // The client is still usable after a stopped transfer.
  EXPECT_TRUE(c.send(get(s.url("/big"))));
}

TEST(HttpClient, TransportFailuresNeverNameTheAddress) {
  LoopbackServer plain;
  plain.server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("plain", "text/plain");
  });
  plain.start();
  const SelfSigned untrusted;
  LoopbackServer tls(untrusted);
  tls.server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("secret", "text/plain");
  });
  tls.start();
  // A port that nothing listens on: bind one, note it, close it.
  int closed_port = 0;
  {
    LoopbackServer gone;
    gone.start();
    closed_port = gone.port();
  }
  // None of them reached the server: each failed while connecting.
  struct Case {
    std::string url;
    int curl_code;
    TransportCause cause;
    std::string summary;
  };
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(closed_port) + "/secret-path?sig=abc",
       CURLE_COULDNT_CONNECT, TransportCause::connect, "Cannot connect to the service"},
      // TLS spoken to a plain HTTP server fails in the handshake.
      {plain.url("/secret-path?sig=abc", "https"), CURLE_SSL_CONNECT_ERROR, TransportCause::tls,
       "The TLS handshake failed"},
      // Certificates are verified.
      {tls.url("/secret-path?sig=abc", "https"), CURLE_PEER_FAILED_VERIFICATION,
       TransportCause::certificate, "The TLS certificate was refused"},
  };
  // Each case ends on the peer's own answer at once; the time limits only
  // keep a loaded machine from turning a handshake into a timeout.
  // (The connection's limit covers the TLS handshake.)
  auto c = client(true, 120s, 120s);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.summary);
    auto r = c.send(get(test.url));
    ASSERT_FALSE(r);
    const auto* kind = r.error().find<TransportFailure>();
    ASSERT_NE(kind, nullptr) << r.error().full_text();
    EXPECT_EQ(kind->curl_code, test.curl_code);
    EXPECT_EQ(kind->cause, test.cause);
    EXPECT_FALSE(kind->reached);
    EXPECT_EQ(r.error().text(), test.summary);
    const std::string all = r.error().full_text();
    for (const char* secret : {"127.0.0.1", "secret", "sig=", "localhost"}) {
      EXPECT_EQ(all.find(secret), std::string::npos) << all;
    }
  }
}

TEST(HttpClient, RequestTimeLimitEndsAStalledAnswer) {
  LoopbackServer s;
  s.server.Get("/open", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("open", "text/plain");
  });
  s.server.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    s.hold();
    res.set_content("late", "text/plain");
  });
  s.start();
  HttpClientOptions options;
  options.allow_http = true;
  options.request_timeout = 1s;
  auto c = HttpClient::create(options).value();
  // The connection is opened first, without the time limit, so that the
  // limit of the stalled request is spent waiting for its answer.
  HttpRequest opening = get(s.url("/open"));
  opening.limit = TimeLimit::stall;
  ASSERT_TRUE(c.send(opening));
  auto r = c.send(get(s.url("/slow")));
  s.release();
  ASSERT_FALSE(r);
  ASSERT_TRUE(r.error().is<TransportFailure>());
  EXPECT_EQ(r.error().find<TransportFailure>()->curl_code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(r.error().find<TransportFailure>()->cause, TransportCause::timeout);
  // The request went out: the server may have acted on it.
  EXPECT_TRUE(r.error().find<TransportFailure>()->reached);
  EXPECT_EQ(r.error().text(), "The request timed out");
}

// Under the caller's limit the client's own time-out does not apply: the
// request runs until the caller's keep_going says stop.
TEST(HttpClient, TheCallersTimeLimitEndsTheRequestWhenItSays) {
  LoopbackServer s;
  s.server.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    s.hold();
    res.set_content("late", "text/plain");
  });
  s.start();
  auto c = client(true, 2s, 100ms);
  HttpRequest request = get(s.url("/slow"));
  request.limit = TimeLimit::by_caller;
  // Answered only well past the client's own limit.
  const auto start = std::chrono::steady_clock::now();
  request.keep_going = [&] {
    if (std::chrono::steady_clock::now() - start > 300ms) s.release();
    return true;
  };
  auto answered = c.send(request);
  ASSERT_TRUE(answered) << answered.error().text();
  EXPECT_EQ(answered->body, "late");

  // Stopped by the caller before any answer: no answer.
  LoopbackServer held;
  held.server.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    held.hold();
    res.set_content("late", "text/plain");
  });
  held.start();
  request = get(held.url("/slow"));
  request.limit = TimeLimit::by_caller;
  bool asked = false;
  request.keep_going = [&] { return !std::exchange(asked, true); };
  auto stopped = c.send(request);
  held.release();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(stopped);
}

TEST(HttpClient, RefusesPlainHttpUnlessAllowedTowardsLoopback) {
  LoopbackServer s;
  int served = 0;
  s.server.Get("/", [&](const httplib::Request&, httplib::Response&) { ++served; });
  s.start();
  struct Case {
    std::string url;
    bool allow_http;
    bool sent;
  };
  const Case cases[] = {
      {s.url("/"), false, false},
      {s.url("/"), true, true},
      {"http://localhost:" + std::to_string(s.port()) + "/", true, true},
      {"http://192.0.2.1/", true, false},  // not loopback: refused before any connection
      {"ftp://127.0.0.1/", true, false},
      {"not a url", true, false},
      // Dot segments a server would resolve, percent-encoded or not.
      {s.url("/v1/%2E%2E/x"), true, false},
      {s.url("/v1/%2e"), true, false},
      {s.url("/v1/.%2E/x?y"), true, false},
      {s.url("/v1/%2E%2Ex"), true, true},  // no dot segment: answered (404)
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.url);
    auto c = client(test.allow_http);
    auto r = c.send(get(test.url));
    EXPECT_EQ(r.has_value(), test.sent);
    if (!r) {
      EXPECT_FALSE(r.error().is<TransportFailure>()) << r.error().full_text();
    }
  }
  EXPECT_EQ(served, 2);
}

TEST(HttpClient, RefusesHeadersThatWouldSplitTheRequest) {
  auto c = client();
  HttpRequest request = get("http://127.0.0.1:9/");
  request.headers = {{"X-Test", "a\r\nInjected: 1"}};
  auto r = c.send(request);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().is<TransportFailure>());
}

TEST(HttpClient, HeaderTextAcceptsVisibleAsciiAndTabsOnly) {
  EXPECT_TRUE(header_text("\"etag-1\"\tok"));
  EXPECT_FALSE(header_text("caf\xc3\xa9"));
  EXPECT_FALSE(header_text("a\x01"));
  EXPECT_FALSE(header_text("a\x7f"));
}

}  // namespace
}  // namespace orvanta::base
