// The pure rules of the service layer: addresses, path segments, error
// bodies and how a request's end is judged.
#include "base/src/service_request.h"

#include <gtest/gtest.h>

namespace orvanta::base {
namespace {

constexpr const char* kHttps = "HTTPS is required; --allow-http is only for isolated development";
constexpr const char* kExtras = "Service URL must not include credentials, a query or a fragment";

TEST(CheckServiceUrl, JudgesSchemeAndExtras) {
  struct Case {
    const char* url;
    bool allow_http;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {"https://central.example", false, nullptr},
      {"https://central.example/", false, nullptr},
      {"HTTPS://Central.Example/base", false, nullptr},
      {"https://central.example:8443/a/b///", false, nullptr},
      {"http://127.0.0.1:8080", false, kHttps},
      {"http://127.0.0.1:8080", true, nullptr},
      {"http://localhost:8080/", true, nullptr},
      {"http://[::1]:8080/", true, nullptr},
      // Plain HTTP stays refused away from this computer.
      {"http://central.example", true, kHttps},
      {"ftp://central.example", true, kHttps},
      {"https://user@central.example", false, kExtras},
      {"https://user:secret@central.example", false, kExtras},
      {"https://:secret@central.example", false, kExtras},
      {"https://central.example/?", false, kExtras},
      {"https://central.example/?a=1", false, kExtras},
      {"https://central.example/#", false, kExtras},
      {"https://central.example/#top", false, kExtras},
      // The scheme is judged first.
      {"http://user@central.example", false, kHttps},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = check_service_url(c.url, c.allow_http);
    if (c.message == nullptr) {
      EXPECT_TRUE(r) << r.error().full_text();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), c.message);
    }
  }
  for (const char* bad : {"", "central.example", "/relative/path", "https://"}) {
    SCOPED_TRACE(bad);
    auto r = check_service_url(bad, true);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().text(), kHttps);
    EXPECT_NE(r.error().text(), kExtras);
  }
}

TEST(TrimTrailingSlashes, RemovesEveryOne) {
  EXPECT_EQ(trim_trailing_slashes("https://a///"), "https://a");
  EXPECT_EQ(trim_trailing_slashes("https://a/b"), "https://a/b");
  EXPECT_EQ(trim_trailing_slashes("///"), "");
}

TEST(HasAllowedScheme, ComparesTheExactLowerCaseBytes) {
  struct Case {
    const char* address;
    bool allow_http;
    bool allowed;
  };
  const Case cases[] = {
      {"https://a/v1/x", false, true}, {"http://a/v1/x", false, false},
      {"http://a/v1/x", true, true},   {"HTTPS://a/v1/x", true, false},
      {"Http://a/v1/x", true, false},  {"ftp://a", true, false},
      {"https:/a", true, false},       {"", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(has_allowed_scheme(c.address, c.allow_http), c.allowed);
  }
}

TEST(PathSegment, EncodesEverythingButUnreservedCharacters) {
  EXPECT_EQ(path_segment("d-1_a~Z9"), "d-1_a~Z9");
  EXPECT_EQ(path_segment(".."), "%2E%2E");
  EXPECT_EQ(path_segment("a/../b?c#d"), "a%2F%2E%2E%2Fb%3Fc%23d");
  EXPECT_EQ(path_segment("\xc3\xa9 %"), "%C3%A9%20%25");
}

TEST(StorageAddress, MustParseAndBeHttpsUnlessAllowed) {
  EXPECT_TRUE(check_storage_address("https://s.example/b?sig=1", false, "upload"));
  EXPECT_TRUE(check_storage_address("http://s.example/b", true, "upload"));
  auto plain = check_storage_address("http://s.example/b?sig=1", false, "download");
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().text(), "Receiver supplied a non-HTTPS download URL");
  auto broken = check_storage_address("not a url", true, "upload");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().text(), "Invalid upload URL");
}

TEST(ServiceRequest, CarriesMethodBodyAndBearer) {
  const HttpRequest plain = service_request("GET", "https://a/v1/me");
  EXPECT_FALSE(plain.body);
  EXPECT_TRUE(plain.headers.empty());
  EXPECT_EQ(plain.answer_limit, kDefaultAnswerLimit);
  const HttpRequest json = with_bearer(service_request("POST", "https://a/v1/x", "{}"), "t0k");
  EXPECT_EQ(json.method, "POST");
  ASSERT_TRUE(json.body);
  EXPECT_EQ(*json.body, "{}");
  ASSERT_EQ(json.headers.size(), 2U);
  EXPECT_EQ(json.headers[0].name, "Content-Type");
  EXPECT_EQ(json.headers[0].value, "application/json");
  EXPECT_EQ(json.headers[1].name, "Authorization");
  EXPECT_EQ(json.headers[1].value, "Bearer t0k");
}

TEST(AnswerValue, EmptyWhiteSpaceAndNonJsonAreNull) {
  EXPECT_TRUE(answer_value("").is_null());
  EXPECT_TRUE(answer_value(" \r\n\t").is_null());
  EXPECT_TRUE(answer_value("<html>oops</html>").is_null());
  EXPECT_TRUE(answer_value("{\"a\":1} trailing").is_null());
  EXPECT_EQ(to_json(answer_value(" {\"a\":1}\n")), "{\"a\":1}");
}

TEST(ReadErrorBody, FindsTheCodeAndTheAttemptsLeft) {
  struct Case {
    const char* body;
    const char* code;
    std::uint32_t attempts_left;
    const char* detail;  // the "detail" member as compact JSON; nullptr: none
  };
  const Case cases[] = {
      {R"({"detail":"invalid_code","attempts_left":2})", "invalid_code", 2, R"("invalid_code")"},
      {R"({"detail":{"code":"invalid_code","attempts_left":1}})", "invalid_code", 1,
       R"({"attempts_left":1,"code":"invalid_code"})"},
      // The top-level member wins over the one inside "detail".
      {R"({"detail":{"code":"x","attempts_left":1},"attempts_left":3})", "x", 3, nullptr},
      {R"({"detail":"invalid_code","attempts_left":-1})", "invalid_code", 0, nullptr},
      {R"({"detail":"invalid_code","attempts_left":1.5})", "invalid_code", 0, nullptr},
      {R"({"detail":"invalid_code","attempts_left":"2"})", "invalid_code", 0, nullptr},
      // Only the low 32 bits of a larger integer are kept.
      {R"({"detail":"invalid_code","attempts_left":4294967298})", "invalid_code", 2, nullptr},
      {R"({"detail":"invalid_code","attempts_left":18446744073709551621})", "invalid_code", 5,
       nullptr},
      {R"({"detail":{"detail":"no_access","code":"other"}})", "no_access", 0, nullptr},
      // A "detail" member found that is not a string hides "code".
      {R"({"detail":{"detail":7,"code":"no_access"}})", "", 0, nullptr},
      {R"({"detail":{"code":"no_access"}})", "no_access", 0, nullptr},
      {R"({"detail":42})", "", 0, "42"},
      {R"({"code":"no_access"})", "", 0, nullptr},
      {R"(["no_access"])", "", 0, nullptr},
      {"<html>", "", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const ErrorBody error = read_error_body(answer_value(c.body));
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.attempts_left, c.attempts_left);
    if (c.detail != nullptr) {
      ASSERT_TRUE(error.detail);
      EXPECT_EQ(to_json(*error.detail), c.detail);
    }
  }
}

HttpResponse answer(std::uint16_t status, std::string body,
                    HttpResponse::BodyState state = HttpResponse::BodyState::complete) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  response.body_state = state;
  if (state != HttpResponse::BodyState::complete) {
    response.body_failure = transport_failure(56, 0, 0, false, true);
  }
  return response;
}

TEST(JudgeAnswer, NamesTheStageAndWhetherTheRequestReachedTheServer) {
  using BodyState = HttpResponse::BodyState;
  struct Case {
    const char* name;
    Result<HttpResponse> sent;
    std::optional<AnswerStage> stage;  // none: the answer is usable
    bool reached;
    const char* code;
    bool carries_failure = true;  // the client's or the body's failure is kept
  };
  const Case cases[] = {
      {"ok", answer(204, ""), std::nullopt, true, "", false},
      {"refused", std::unexpected(Failure::message("HTTPS is required")), AnswerStage::refused,
       false, ""},
      {"not connected", std::unexpected(transport_failure(7, 111, 0, false, false)),
       AnswerStage::no_answer, false, ""},
      {"timed out waiting", std::unexpected(transport_failure(28, 0, 0, false, true)),
       AnswerStage::no_answer, true, ""},
      {"error status", answer(403, R"({"detail":"no_access"})"), AnswerStage::error_status, true,
       "no_access", false},
      {"redirect", answer(302, ""), AnswerStage::error_status, true, "", false},
      // The status is judged before a broken body, whose code is then unknown.
      {"error with broken body", answer(503, R"({"detail":"no_acc)", BodyState::broken),
       AnswerStage::error_status, true, ""},
      {"broken body", answer(200, "{", BodyState::broken), AnswerStage::body_broken, true, ""},
      {"too large", answer(200, "", BodyState::too_large), AnswerStage::body_broken, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto judged = judge_answer(c.sent);
    if (!c.stage) {
      EXPECT_TRUE(judged);
      continue;
    }
    ASSERT_FALSE(judged);
    EXPECT_EQ(judged.error().stage, *c.stage);
    EXPECT_EQ(judged.error().reached(), c.reached);
    EXPECT_EQ(judged.error().error.code, c.code);
    EXPECT_EQ(judged.error().failure.has_value(), c.carries_failure);
  }
}

}  // namespace
}  // namespace orvanta::base
