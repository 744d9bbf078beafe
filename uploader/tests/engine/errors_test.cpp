#include "uploader/src/engine/errors.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "base/src/http_client.h"
#include "testing/src/reference_service.h"
#include "uploader/src/engine/service.h"

namespace orvanta::engine {
namespace {

TEST(EngineFailure, KindTextsAndContextChains) {
  struct Case {
    EngineFailure failure;
    std::string text;
  };
  const Case cases[] = {
      {base::Failure::of(ChecksumMismatch{"a/b.mxf"}), "checksum_mismatch: a/b.mxf"},
      {base::Failure::of(VerificationFailed{"Fichier manquant : x"}), "Fichier manquant : x"},
      {base::Failure::of(StorageRefused{"a.mxf", 403}), "The storage refused a.mxf (403)"},
      {base::Failure::of(NetworkError{NetworkIssue::Offline, "dns error"}),
       "Network Offline: dns error"},
      {base::Failure::of(HttpError{404, ""}), "Service returned 404: "},
      {pause_requested(), "Transfer paused"},
      {base::Failure::of(StorageRefusal{"r/v.mxf", 7, 500}),
       "Storage refused part 7 of r/v.mxf (500)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.failure.text(), c.text);
    EngineFailure wrapped = c.failure;
    wrapped.wrap("Upload of reel 1").wrap("Run");
    EXPECT_EQ(wrapped.text(), "Run");
    EXPECT_EQ(wrapped.full_text(), "Run: Upload of reel 1: " + c.text);
  }
  EngineFailure deep = base::Failure::of(HttpError{409, "\"conflict\""});
  for (int i = 0; i < 4; ++i) deep.wrap("context");
  ASSERT_NE(deep.find<HttpError>(), nullptr);
  EXPECT_EQ(deep.find<HttpError>()->status, 409);
  EXPECT_FALSE(deep.is<NetworkError>());
  EXPECT_FALSE(base::Failure::message("plain").is<HttpError>());
}

TEST(NetworkIssue, TextAndJsonForms) {
  EXPECT_EQ(issue_text(NetworkIssue::Offline), "Offline");
  EXPECT_EQ(issue_text(NetworkIssue::Unreachable), "Unreachable");
  EXPECT_EQ(issue_text(NetworkIssue::Blocked), "Blocked");
  EXPECT_EQ(issue_json_value(NetworkIssue::Offline), "offline");
  EXPECT_EQ(issue_json_value(NetworkIssue::Unreachable), "unreachable");
  EXPECT_EQ(issue_json_value(NetworkIssue::Blocked), "blocked");
}

TEST(NetworkError, ClassifiesTransportTextsByPhrase) {
  struct Case {
    base::Failure failure;
    NetworkIssue issue;
    std::string detail;
  };
  const Case cases[] = {
      {base::Failure::message("connect failed").caused_by("No Such Host is known"),
       NetworkIssue::Offline, "connect failed: No Such Host is known"},
      {base::Failure::message("dns error").caused_by("invalid certificate"), NetworkIssue::Offline,
       "dns error: invalid certificate"},
      {base::Failure::message("Proxy"), NetworkIssue::Blocked, "Proxy"},
      {base::Failure::message("xTLSx"), NetworkIssue::Blocked, "xTLSx"},
      {base::Failure::message("Handshake"), NetworkIssue::Blocked, "Handshake"},
      {base::Failure::message("operation timed out"), NetworkIssue::Unreachable,
       "operation timed out"},
      {base::Failure::message("Connection refused"), NetworkIssue::Unreachable,
       "Connection refused"},
      {base::Failure::message("a").caused_by("b").caused_by("NO ROUTE TO HOST"),
       NetworkIssue::Offline, "a: b: NO ROUTE TO HOST"},
      {base::Failure::message("Temporary failure in name resolution"), NetworkIssue::Offline,
       "Temporary failure in name resolution"},
      {base::Failure::message("nodename nor servname provided"), NetworkIssue::Offline,
       "nodename nor servname provided"},
      {base::Failure::message("Name or service not known"), NetworkIssue::Offline,
       "Name or service not known"},
      {base::Failure::message("failed to lookup address information"), NetworkIssue::Offline,
       "failed to lookup address information"},
      {base::Failure::message("Network is unreachable"), NetworkIssue::Offline,
       "Network is unreachable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    const EngineFailure f = network_error(c.failure);
    const auto* error = f.find<NetworkError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->issue, c.issue);
    EXPECT_EQ(error->detail, c.detail);
  }
}

// The client's transport failures must land in the class their cause names:
// the engine classifies by the failure's texts, and those texts must agree
// with the typed cause the client reports beside them.
TEST(NetworkError, ClassifiesEveryTransportFailureOfTheClient) {
  using Cause = base::TransportCause;
  struct Case {
    int curl_code;
    int os_error;
    int proxy_status;
    NetworkIssue issue;
    Cause cause;
    std::string detail;
  };
  auto issue_of = [](Cause cause) {
    switch (cause) {
      case Cause::name_resolution:
      case Cause::proxy_resolution:
      case Cause::no_route:
        return NetworkIssue::Offline;
      case Cause::proxy:
      case Cause::tls:
      case Cause::certificate:
        return NetworkIssue::Blocked;
      default:
        return NetworkIssue::Unreachable;
    }
  };
  const Case cases[] = {
      {CURLE_COULDNT_RESOLVE_HOST, 0, 0, NetworkIssue::Offline, Cause::name_resolution,
       "Cannot reach the service: dns error: failed to lookup address information"},
      {CURLE_COULDNT_RESOLVE_PROXY, 0, 0, NetworkIssue::Offline, Cause::proxy_resolution,
       "Cannot reach the proxy: dns error: failed to lookup address information"},
      {CURLE_COULDNT_CONNECT, ECONNREFUSED, 0, NetworkIssue::Unreachable, Cause::connect,
       "Cannot connect to the service: Connection refused"},
      {CURLE_COULDNT_CONNECT, ENETUNREACH, 0, NetworkIssue::Offline, Cause::no_route,
       "Cannot connect to the service: Network is unreachable"},
      {CURLE_COULDNT_CONNECT, EHOSTUNREACH, 0, NetworkIssue::Offline, Cause::no_route,
       "Cannot connect to the service: No route to host"},
      {CURLE_COULDNT_CONNECT, ENETDOWN, 0, NetworkIssue::Offline, Cause::no_route,
       "Cannot connect to the service: Network is down: network is unreachable"},
      {CURLE_COULDNT_CONNECT, ETIMEDOUT, 0, NetworkIssue::Unreachable, Cause::connect,
       "Cannot connect to the service: Connection timed out"},
      {CURLE_COULDNT_CONNECT, 0, 0, NetworkIssue::Unreachable, Cause::connect,
       "Cannot connect to the service: Couldn't connect to server"},
      {CURLE_OPERATION_TIMEDOUT, 0, 0, NetworkIssue::Unreachable, Cause::timeout,
       "The request timed out: Timeout was reached"},
      {CURLE_SSL_CONNECT_ERROR, 0, 0, NetworkIssue::Blocked, Cause::tls,
       "The TLS handshake failed: SSL connect error"},
      {CURLE_PEER_FAILED_VERIFICATION, 0, 0, NetworkIssue::Blocked, Cause::certificate,
       "The TLS certificate was refused: SSL peer certificate or SSH remote key was not OK"},
      {CURLE_SSL_CACERT_BADFILE, 0, 0, NetworkIssue::Blocked, Cause::certificate,
       "The TLS certificate was refused: Problem with the SSL CA cert (path? access rights?)"},
      {CURLE_SSL_CIPHER, 0, 0, NetworkIssue::Blocked, Cause::tls,
       "The TLS handshake failed: Couldn't use specified SSL cipher"},
      {CURLE_PROXY, 0, 0, NetworkIssue::Blocked, Cause::proxy,
       "The proxy handshake failed: proxy handshake error"},
      {CURLE_RECV_ERROR, 0, 407, NetworkIssue::Blocked, Cause::proxy,
       "Proxy authentication required: Failure when receiving data from the peer"},
      {CURLE_RECV_ERROR, 0, 403, NetworkIssue::Blocked, Cause::proxy,
       "The proxy refused the connection (403): Failure when receiving data from the peer"},
      {CURLE_RECV_ERROR, ECONNRESET, 0, NetworkIssue::Unreachable, Cause::receive,
       "The connection failed while receiving: Connection reset by peer"},
      {CURLE_SEND_ERROR, EPIPE, 0, NetworkIssue::Unreachable, Cause::send,
       "The connection failed while sending: Broken pipe"},
      {CURLE_SEND_ERROR, 0, 0, NetworkIssue::Unreachable, Cause::send,
       "The connection failed while sending: Failed sending data to the peer"},
      {CURLE_GOT_NOTHING, 0, 0, NetworkIssue::Unreachable, Cause::no_answer,
       "The service closed the connection without answering"},
      {CURLE_PARTIAL_FILE, 0, 0, NetworkIssue::Unreachable, Cause::cut_short,
       "The answer ended before its announced length"},
      {CURLE_WEIRD_SERVER_REPLY, 0, 0, NetworkIssue::Unreachable, Cause::not_http,
       "The service sent an answer that is not HTTP"},
      {CURLE_OUT_OF_MEMORY, 0, 0, NetworkIssue::Unreachable, Cause::other,
       "The request failed: Out of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    const base::Failure transport =
        base::transport_failure(c.curl_code, c.os_error, c.proxy_status, false);
    const auto* kind = transport.find<base::TransportFailure>();
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->cause, c.cause);
    EXPECT_EQ(issue_of(kind->cause), c.issue);
    const EngineFailure f = request_failure(transport);
    const auto* error = f.find<NetworkError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->issue, c.issue);
    EXPECT_EQ(error->detail, c.detail);
  }
  const base::Failure stalled = base::transport_failure(CURLE_OPERATION_TIMEDOUT, 0, 0, true);
  EXPECT_EQ(stalled.text(), "The transfer stalled");
  EXPECT_EQ(stalled.find<base::TransportFailure>()->cause, Cause::stall);
}

TEST(RequestFailure, PassesARefusedRequestThrough) {
  const EngineFailure f = request_failure(base::Failure::message("HTTPS is required"));
  EXPECT_FALSE(f.is<NetworkError>());
  EXPECT_EQ(f.text(), "HTTPS is required");
}

TEST(HttpStatusError, ClassifiesByStatus) {
  struct Case {
    std::uint16_t status;
    std::string detail;
    bool network;
    NetworkIssue issue;
    std::string text;
  };
  const Case cases[] = {
      {407, "\"anything\"", true, NetworkIssue::Blocked,
       "Network Blocked: Proxy authentication required"},
      {429, "", true, NetworkIssue::Unreachable, "Network Unreachable: Service returned 429: "},
      {502, "", true, NetworkIssue::Unreachable, "Network Unreachable: Service returned 502: "},
      {503, "\"busy\"", true, NetworkIssue::Unreachable,
       "Network Unreachable: Service returned 503: \"busy\""},
      {504, "", true, NetworkIssue::Unreachable, "Network Unreachable: Service returned 504: "},
      {500, "", false, {}, "Service returned 500: "},
      {408, "x", false, {}, "Service returned 408: x"},
      {404, "", false, {}, "Service returned 404: "},
      {302, "", false, {}, "Service returned 302: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const EngineFailure f = http_status_error(c.status, c.detail);
    EXPECT_EQ(f.text(), c.text);
    if (c.network) {
      ASSERT_TRUE(f.is<NetworkError>());
      EXPECT_EQ(f.find<NetworkError>()->issue, c.issue);
    } else {
      ASSERT_TRUE(f.is<HttpError>());
      EXPECT_EQ(f.find<HttpError>()->status, c.status);
      EXPECT_EQ(f.find<HttpError>()->detail, c.detail);
    }
  }
}

// The code of an error answer, in each form the service may write it.
TEST(HttpErrorDetail, IsTheServicesCodeInEveryForm) {
  const auto refusal = [](std::uint16_t status, std::string body) {
    base::HttpResponse answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer_failure(base::judge_answer(std::move(answer)).error());
  };
  struct Case {
    EngineFailure failure;
    std::optional<std::string> code;
  };
  std::vector<Case> cases = {
      {refusal(403, R"({"detail":"Authorization_unavailable"})"), "Authorization_unavailable"},
      {refusal(400, R"({"detail":{"code":7}})"), ""},
      {refusal(400, R"({"detail":{"detail":7,"code":"x"}})"), ""},
      {refusal(400, "[\"x\"]"), ""},
      {refusal(400, "<html>"), ""},
      {refusal(503, R"({"detail":"busy"})"), std::nullopt},
      {base::Failure::message("plain"), std::nullopt},
      {refusal(404, R"({"detail":"download_revoked"})").wrap("Open session"), "download_revoked"},
  };
  for (const std::string& body : testing::error_body_forms("authorization_unavailable")) {
    cases.push_back({refusal(403, body), "authorization_unavailable"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure.full_text());
    EXPECT_EQ(http_error_detail(c.failure), c.code);
  }
  // The text keeps what the service wrote.
  EXPECT_EQ(refusal(409, R"({"detail":{"code":"x"}})").text(),
            R"(Service returned 409: {"code":"x"})");
}

}  // namespace
}  // namespace orvanta::engine
