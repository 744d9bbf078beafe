#include "desktop/core/src/service/service_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "desktop/core/tests/service/service_test_support.h"
#include "desktop/core/tests/state/file_faults.h"
#include "testing/src/reference_service.h"
#include "testing/src/temp_dir.h"

namespace orvanta::service {
namespace {

using orvanta::testing::AccountSetup;
using orvanta::testing::Endpoint;
using orvanta::testing::Fault;
using orvanta::testing::ReferenceService;
using orvanta::testing::Role;
using orvanta::testing::SignInSetup;
using orvanta::testing::TempDir;
using Kind = ServiceError::Kind;
using text::Language;
using namespace std::chrono_literals;

constexpr const char* kEmail = "ann@example.org";

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ServiceClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = ReferenceService::start();
    ASSERT_TRUE(started) << started.error().full_text();
    service = std::move(*started);
    clock =
        std::make_unique<base::ManualClock>(base::TimePoint(std::chrono::seconds(service->now())));
    client = make_client();
  }

  std::unique_ptr<ServiceClient> make_client(std::string url = {}) {
    if (url.empty()) url = service->central_url();
    return std::make_unique<ServiceClient>(data.path(), url, device_label("1.1.1"), store, true,
                                           *clock);
  }

  // Signs `email` in through a code that the service "mailed".
  void sign_in(const std::string& email = kEmail) {
    ASSERT_TRUE(client->login(email, Language::fr));
    auto code = service->sign_in_code(email);
    ASSERT_TRUE(code);
    auto verified = client->verify_code(*code);
    ASSERT_TRUE(verified) << verified.error().text();
  }

  // Moves both clocks past the access token's life.
  void expire_access() {
    service->advance_clock(1000s);
    clock->advance(1000s);
  }

  std::size_t count(Endpoint endpoint) const { return service->requests_to(endpoint).size(); }

  std::string stored_refresh_token() const {
    auto entries = store->entries();
    auto found = entries.find("refresh_token");
    return found == entries.end() ? std::string() : found->second;
  }

  TempDir data;
  std::unique_ptr<ReferenceService> service;
  std::unique_ptr<base::ManualClock> clock;
  std::shared_ptr<platform::MemorySecretStore> store =
      std::make_shared<platform::MemorySecretStore>();
  std::unique_ptr<ServiceClient> client;
};

TEST_F(ServiceClientTest, SignsInWithTheMailedCode) {
  ASSERT_TRUE(client->login("  Ann@Example.ORG ", Language::de));
  ASSERT_EQ(count(Endpoint::login), 1u);
  EXPECT_EQ(service->requests_to(Endpoint::login)[0].body,
            R"({"email":"ann@example.org","locale":"de"})");
  const auto attempt = client->pending_attempt_id();
  ASSERT_TRUE(attempt);
  EXPECT_EQ(client->session_state(), SessionState(AwaitingCode{kEmail, *attempt}));

  // The code as typed, with a space between its groups.
  const std::string code = *service->sign_in_code(kEmail);
  ASSERT_TRUE(client->verify_code(code.substr(0, 3) + " " + code.substr(3)));
  EXPECT_EQ(client->session_state(), SessionState(SignedIn{kEmail}));
  EXPECT_EQ(service->last_device(), "Orvanta 1.1.1 \u00B7 Linux");
  EXPECT_FALSE(stored_refresh_token().empty());
  EXPECT_TRUE(client->cached_access_token());
  EXPECT_EQ(read_text(data / "account.json"), R"({"email":"ann@example.org","locale":null})");

  auto me = client->authorized(Method::Get, "/v1/me");
  ASSERT_TRUE(me) << me.error().text();
  EXPECT_EQ(decode_answer<Me>(*me)->account.email, kEmail);
  EXPECT_EQ(count(Endpoint::refresh), 0u);
}

TEST_F(ServiceClientTest, RefusedCodesKeepTheAttemptPending) {
  service->set_sign_in(SignInSetup{.code_attempts = 2});
  ASSERT_TRUE(client->login(kEmail, Language::en));
  const std::string right = *service->sign_in_code(kEmail);
  const std::string wrong = right == "000000" ? "111111" : "000000";

  // Codes that are not six ASCII digits never leave the client.
  for (std::string_view typed : {"12345", "1234567", "\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16", ""}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(client->verify_code(typed).error(),
              ServiceError::invalid_code(ServiceError::kNotSixDigits));
  }
  EXPECT_EQ(count(Endpoint::verify), 0u);

  EXPECT_EQ(client->verify_code(wrong).error(), ServiceError::invalid_code(1));
  EXPECT_EQ(client->verify_code(wrong).error(), ServiceError::invalid_code(0));
  EXPECT_EQ(client->verify_code(right).error(), ServiceError::of(Kind::TooManyRequests));
  EXPECT_TRUE(std::holds_alternative<AwaitingCode>(client->session_state()));

  // A new code, left until it expires.
  ASSERT_TRUE(client->login(kEmail, Language::en));
  service->advance_clock(601s);
  EXPECT_EQ(client->verify_code(*service->sign_in_code(kEmail)).error(),
            ServiceError::of(Kind::CodeExpired));
  EXPECT_TRUE(stored_refresh_token().empty());
}

TEST_F(ServiceClientTest, SignInRefusalsBeforeAndAtTheService) {
  EXPECT_EQ(client->login("not an address", Language::fr).error(),
            ServiceError::of(Kind::InvalidEmail));
  EXPECT_EQ(client->verify_code("123456").error(), ServiceError::of(Kind::CodeExpired));
  EXPECT_EQ(count(Endpoint::login) + count(Endpoint::verify), 0u);

  service->add_fault(Endpoint::login, Fault::answer(429));
  EXPECT_EQ(client->login(kEmail, Language::fr).error(), ServiceError::of(Kind::TooManyRequests));
  EXPECT_EQ(client->session_state(), SessionState(SignedOut{}));

  ASSERT_TRUE(client->login(kEmail, Language::fr));
  EXPECT_EQ(client->verify_link_code("another-attempt", "123456"), false);
  EXPECT_EQ(count(Endpoint::verify), 0u);
  EXPECT_EQ(client->verify_link_code(*client->pending_attempt_id(), *service->sign_in_code(kEmail)),
            true);
  EXPECT_TRUE(client->is_signed_in());
}

TEST_F(ServiceClientTest, RefreshRotatesTheRefreshToken) {
  sign_in();
  const std::string first = stored_refresh_token();
  expire_access();
  auto me = client->authorized(Method::Get, "/v1/me");
  ASSERT_TRUE(me) << me.error().text();
  EXPECT_EQ(count(Endpoint::refresh), 1u);
  const std::string second = stored_refresh_token();
  EXPECT_NE(second, first);
  EXPECT_EQ(service->live_sessions(), 1u);  // the first refresh token is gone
}

TEST_F(ServiceClientTest, ConcurrentCallersShareOneRefresh) {
  sign_in();
  expire_access();
  std::atomic<int> ok{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 8; ++i) {
    workers.emplace_back([&] {
      if (client->authorized(Method::Get, "/v1/me")) ++ok;
    });
  }
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(ok, 8);
  EXPECT_EQ(count(Endpoint::refresh), 1u);
  EXPECT_EQ(count(Endpoint::me), 8u);
}

TEST_F(ServiceClientTest, TokenLifetimeAndTheSixtySecondMargin) {
  service->set_sign_in(SignInSetup{.expiry_form = SignInSetup::ExpiryForm::absent});
  sign_in();
  // No expiry in the answer: 840 s from the answer, used while more than
  // 60 s remain.
  clock->advance(779s);
  EXPECT_TRUE(client->cached_access_token());
  clock->advance(1s);
  EXPECT_FALSE(client->cached_access_token());

  // An expiry the service states, as a number or as a date with a fraction
  // and an offset; the service's own clock runs on, so these tokens are
  // stored here with a known expiry.
  const std::int64_t expires = base::unix_seconds(clock->now()) + 900;
  const std::time_t shifted = static_cast<std::time_t>(expires + 3600);
  std::tm civil{};
  gmtime_r(&shifted, &civil);
  char date[64];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S.25+01:00", &civil);
  for (const JsonValue& expiry : {JsonValue(expires), JsonValue(date)}) {
    SCOPED_TRACE(base::to_json(expiry));
    client->store_tokens(
        Tokens{"access", expiry, "refresh", Profile{"id", kEmail, std::nullopt, std::nullopt}});
    clock->advance(839s);
    EXPECT_EQ(client->cached_access_token(), "access");
    clock->advance(1s);  // exactly 60 s left: not used
    EXPECT_EQ(client->cached_access_token(), std::nullopt);
    clock->advance(-840s);
  }
}

TEST_F(ServiceClientTest, RefreshBackOffAfterAnAnswerThatMayHaveReachedTheService) {
  sign_in();
  expire_access();
  service->add_fault(Endpoint::refresh, Fault::answer(503));
  EXPECT_EQ(client->access_token().error(), ServiceError::network(NetworkIssue::Unreachable));
  EXPECT_EQ(count(Endpoint::refresh), 1u);

  clock->advance(29s);
  EXPECT_EQ(client->authorized(Method::Get, "/v1/me").error(),
            ServiceError::network(NetworkIssue::Unreachable));
  EXPECT_EQ(count(Endpoint::refresh), 1u);
  EXPECT_TRUE(client->is_signed_in());

  clock->advance(1s);
  EXPECT_TRUE(client->access_token());
  EXPECT_EQ(count(Endpoint::refresh), 2u);

  // A connection closed without an answer may also have reached it.
  expire_access();
  service->add_fault(Endpoint::refresh, Fault::hang_up());
  auto first = client->access_token();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().kind, Kind::Network);
  const std::size_t sent = count(Endpoint::refresh);
  auto second = client->access_token();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), first.error());
  EXPECT_EQ(count(Endpoint::refresh), sent);
}

TEST_F(ServiceClientTest, ExpiriesBeyondEveryRange) {
  sign_in();
  // Far in the past, further than a difference from now can hold: refresh.
  for (const char* expiry : {"-9223372036854775809", "-1e19", "-9223372036854775808"}) {
    SCOPED_TRACE(expiry);
    client->store_tokens(Tokens{"access", *base::parse_json(expiry), "refresh",
                                Profile{"id", kEmail, std::nullopt, std::nullopt}});
    EXPECT_EQ(client->cached_access_token(), std::nullopt);
  }

  // A number beyond a double's range is valid JSON that tells no time: the
  // refresh answer is taken, with the lifetime used when no expiry is given.
  expire_access();
  service->add_fault(
      Endpoint::refresh,
      Fault::answer_body(200, R"({"access_token":"fresh","access_expires_at":1e400,)"
                              R"("refresh_token":"r2","account":{"id":"id","email":")" +
                                  std::string(kEmail) + R"("}})"));
  auto token = client->access_token();
  ASSERT_TRUE(token) << token.error().text();
  EXPECT_EQ(*token, "fresh");
  EXPECT_TRUE(client->is_signed_in());
  EXPECT_EQ(stored_refresh_token(), "r2");
  clock->advance(779s);
  EXPECT_EQ(client->cached_access_token(), "fresh");
  clock->advance(1s);
  EXPECT_EQ(client->cached_access_token(), std::nullopt);
}

TEST_F(ServiceClientTest, AnOverSizeRefreshAnswerHoldsRefreshesBack) {
  sign_in();
  expire_access();
  service->add_fault(Endpoint::refresh,
                     Fault::answer_body(200, std::string(base::kDefaultAnswerLimit + 1, ' ')));
  EXPECT_EQ(client->access_token().error(), ServiceError::invalid_response());
  EXPECT_TRUE(client->is_signed_in());
  clock->advance(29s);
  EXPECT_EQ(client->access_token().error(), ServiceError::network(NetworkIssue::Unreachable));
  EXPECT_EQ(count(Endpoint::refresh), 1u);
  clock->advance(1s);
  EXPECT_TRUE(client->access_token());
  EXPECT_EQ(count(Endpoint::refresh), 2u);
}

// A code check costs an attempt: when the connection closes before the
// answer, it is not sent again, even on a connection kept from earlier calls.
TEST_F(ServiceClientTest, ACodeCheckIsNeverSentTwice) {
  sign_in();
  ASSERT_TRUE(client->login(kEmail, Language::fr));  // keeps a connection alive
  const std::size_t checks = count(Endpoint::verify);
  service->add_fault(Endpoint::verify, Fault::hang_up());
  auto verified = client->verify_code(*service->sign_in_code(kEmail));
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().kind, Kind::Network);
  EXPECT_EQ(count(Endpoint::verify), checks + 1);
}

TEST_F(ServiceClientTest, RefreshThatCannotConnectSetsNoBackOff) {
  sign_in();
  expire_access();
  service->refuse_connections(Role::central);
  EXPECT_EQ(client->access_token().error().kind, Kind::Network);
  ASSERT_TRUE(service->accept_connections(Role::central));
  auto token = client->access_token();
  EXPECT_TRUE(token) << token.error().text();
}

TEST_F(ServiceClientTest, RevokedRefreshTokenEndsTheSession) {
  sign_in();
  client->set_language(Language::es);
  service->revoke_sessions(kEmail);
  expire_access();
  EXPECT_EQ(client->authorized(Method::Get, "/v1/me").error(),
            ServiceError::of(Kind::Unauthorized));
  EXPECT_EQ(client->session_state(), SessionState(SignedOut{}));
  EXPECT_TRUE(store->entries().empty());
  EXPECT_EQ(client->email(), kEmail);
  EXPECT_EQ(client->language(), Language::es);
  // Nothing more is asked of the service once the session is over.
  EXPECT_EQ(client->access_token().error(), ServiceError::of(Kind::Unauthorized));
  EXPECT_EQ(count(Endpoint::refresh), 1u);
}

TEST_F(ServiceClientTest, RefreshRefusalsAndUnreadableAnswers) {
  struct Case {
    Fault fault;
    ServiceError error;
    bool signed_in_after;
  };
  const Case cases[] = {
      {Fault::answer(403, "account_disabled"), ServiceError::of(Kind::AccountDisabled), false},
      {Fault::answer_body(200, R"({"access_token":"a"})"), ServiceError::of(Kind::Unauthorized),
       false},
      {Fault::answer(500, "oops"), ServiceError::http("oops", 500), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.text());
    sign_in();
    expire_access();
    service->add_fault(Endpoint::refresh, c.fault);
    EXPECT_EQ(client->access_token().error(), c.error);
    EXPECT_EQ(client->is_signed_in(), c.signed_in_after);
    EXPECT_EQ(store->entries().empty(), !c.signed_in_after);
  }
}

// A sign-in that completes while a refresh of the previous session is in
// flight keeps its own tokens: the refresh cannot store older ones after it.
TEST_F(ServiceClientTest, SignInDuringARefreshKeepsTheNewTokens) {
  sign_in();
  expire_access();
  service->add_fault(Endpoint::refresh, Fault::stall(400ms));
  std::thread refreshing([&] { (void)client->access_token(); });
  // The service logs a request once answered: give the refresh time to be
  // on its way.
  std::this_thread::sleep_for(150ms);
  sign_in("bob@example.org");
  refreshing.join();
  EXPECT_EQ(client->session_state(), SessionState(SignedIn{"bob@example.org"}));
  auto me = client->authorized(Method::Get, "/v1/me");
  ASSERT_TRUE(me) << me.error().text();
  EXPECT_EQ(decode_answer<Me>(*me)->account.email, "bob@example.org");
}

TEST_F(ServiceClientTest, SecondUnauthorizedAnswerEndsTheSession) {
  sign_in();
  service->add_fault(Endpoint::me, Fault::answer(401).times(2));
  EXPECT_EQ(client->authorized(Method::Get, "/v1/me").error(),
            ServiceError::of(Kind::Unauthorized));
  EXPECT_EQ(count(Endpoint::refresh), 1u);
  EXPECT_EQ(count(Endpoint::me), 2u);
  EXPECT_FALSE(client->is_signed_in());

  sign_in();
  service->add_fault(Endpoint::me, Fault::answer(401));
  EXPECT_TRUE(client->authorized(Method::Get, "/v1/me"));
  EXPECT_TRUE(client->is_signed_in());
}

TEST_F(ServiceClientTest, LogoutEndsTheSessionEverywhere) {
  sign_in();
  client->logout();
  ASSERT_EQ(count(Endpoint::logout), 1u);
  EXPECT_EQ(service->requests_to(Endpoint::logout)[0].header("Authorization"), "<hidden>");
  EXPECT_EQ(service->live_sessions(), 0u);
  EXPECT_EQ(client->session_state(), SessionState(SignedOut{}));
  EXPECT_TRUE(store->entries().empty());
  EXPECT_EQ(client->email(), kEmail);

  // Without any token nothing is sent, and the session still ends.
  client->logout();
  EXPECT_EQ(count(Endpoint::logout), 1u);
}

TEST_F(ServiceClientTest, RestartStartsSignedInFromTheStoredToken) {
  service->add_account(AccountSetup{kEmail, "Ann", "fr-CA"});
  sign_in();
  EXPECT_EQ(client->language(), Language::fr);
  client.reset();

  client = make_client();
  EXPECT_EQ(client->session_state(), SessionState(SignedIn{kEmail}));
  EXPECT_EQ(client->language(), Language::fr);
  EXPECT_FALSE(client->cached_access_token());
  auto me = client->authorized(Method::Get, "/v1/me");
  ASSERT_TRUE(me) << me.error().text();
  EXPECT_EQ(count(Endpoint::refresh), 1u);

  // A store that cannot be read starts signed out.
  store->fail_reads(true);
  client = make_client();
  EXPECT_EQ(client->session_state(), SessionState(SignedOut{}));
  EXPECT_EQ(client->email(), kEmail);
}

TEST_F(ServiceClientTest, LanguageFollowsTheAccount) {
  service->add_account(AccountSetup{kEmail, std::nullopt, "de-CH"});
  service->add_account(AccountSetup{"bob@example.org", std::nullopt, std::nullopt});
  sign_in();
  EXPECT_EQ(client->language(), Language::de);
  // The same account again without a locale keeps the language.
  service->add_account(AccountSetup{kEmail, std::nullopt, std::nullopt});
  sign_in();
  EXPECT_EQ(client->language(), Language::de);
  EXPECT_EQ(read_text(data / "account.json"), R"({"email":"ann@example.org","locale":"de"})");
  // Another account without a locale forgets it.
  sign_in("bob@example.org");
  EXPECT_EQ(client->language(), std::nullopt);

  // A stored locale with a region is no language at start-up.
  testing::write_file(data / "account.json", R"({"email":"ann@example.org","locale":"fr-CA"})");
  EXPECT_EQ(make_client()->language(), std::nullopt);
  for (const char* broken : {"", "{", "[]", R"({"email":"a@b.c","email":"x@y.z"})"}) {
    testing::write_file(data / "account.json", broken);
    EXPECT_EQ(make_client()->email(), std::nullopt) << broken;
  }
}

TEST_F(ServiceClientTest, AccountFileIsReplacedWholeOrNotAtAll) {
  sign_in();
  const std::string before = read_text(data / "account.json");
  const auto only_the_file = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names == std::vector<std::string>{"account.json"};
  };
  {
    // A write that cannot finish leaves the previous file as it was, and no
    // temporary file beside it.
    state::file_faults::FailingRename failing(EIO);
    client->set_language(Language::de);
  }
  EXPECT_EQ(read_text(data / "account.json"), before);
  EXPECT_EQ(client->language(), Language::de);
  EXPECT_TRUE(only_the_file());

  client->set_language(Language::es);
  EXPECT_EQ(read_text(data / "account.json"), R"({"email":"ann@example.org","locale":"es"})");
  EXPECT_TRUE(only_the_file());
}

// A refresh writes account.json with the language it holds; a language
// change made while that write is on its way is the one the file keeps.
TEST_F(ServiceClientTest, ALanguageChangedWhileARefreshWritesTheFileIsTheOneKept) {
  service->add_account(AccountSetup{kEmail, std::nullopt, "fr"});
  sign_in();
  expire_access();
  {
    state::file_faults::BeforeRename changed([&] { client->set_language(Language::de); });
    ASSERT_TRUE(client->access_token());
  }
  EXPECT_EQ(client->language(), Language::de);
  EXPECT_EQ(read_text(data / "account.json"), R"({"email":"ann@example.org","locale":"de"})");
}

TEST_F(ServiceClientTest, FailedCredentialStoreWriteIsToldOnce) {
  store->fail_writes(true);
  sign_in();
  EXPECT_TRUE(client->is_signed_in());
  EXPECT_EQ(client->take_vault_error().error(), ServiceError::of(Kind::Vault));
  EXPECT_TRUE(client->take_vault_error());
  EXPECT_TRUE(client->authorized(Method::Get, "/v1/me"));
}

TEST_F(ServiceClientTest, ServiceAddressRules) {
  // Trailing slashes, however many, are dropped.
  client = make_client(service->central_url() + "///");
  sign_in();
  EXPECT_EQ(service->requests_to(Endpoint::login)[0].path, "/v1/auth/login");

  const std::string plain = service->central_url();
  const std::string upper = "HTTP" + plain.substr(4);
  struct Case {
    std::string url;
    bool allow_http;
    ServiceError error;
  };
  const Case cases[] = {
      {plain, false, ServiceError::https_required()},
      {upper, true, ServiceError::https_required()},
      {upper, false, ServiceError::https_required()},
      // An address that does not parse is told as such, whatever its scheme.
      {"not an address", true, ServiceError::invalid_service_url()},
      {"https://exa mple.org", true, ServiceError::invalid_service_url()},
      {"https://[::1", false, ServiceError::invalid_service_url()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ServiceClient refused(data.path(), c.url, "device", store, c.allow_http, *clock);
    auto sent = refused.send(Method::Get, "/v1/me", std::nullopt);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().error, c.error);
    EXPECT_FALSE(sent.error().reached);
  }
  EXPECT_EQ(count(Endpoint::me), 0u);
}

// Every form an answer can take, and what `send` makes of it.
TEST_F(ServiceClientTest, AnswersAndErrorBodies) {
  const std::string big(1000, '[');
  struct Case {
    Fault fault;
    std::optional<ServiceError> error;  // none: success
    bool null_value = false;
  };
  const Case cases[] = {
      {Fault::answer_body(204, ""), std::nullopt, true},
      {Fault::answer_body(200, "<html>hello</html>", "text/html"), std::nullopt, true},
      {Fault::answer_body(200, " \n "), std::nullopt, true},
      {Fault::answer_body(500, "<html>oops</html>", "text/html"), ServiceError::http("", 500)},
      {Fault::answer_body(503, ""), ServiceError::network(NetworkIssue::Unreachable)},
      {Fault::answer_body(400, R"({"detail":"invalid_code","attempts_left":2})"),
       ServiceError::invalid_code(2)},
      {Fault::answer_body(400, R"({"detail":{"code":"invalid_code","attempts_left":1}})"),
       ServiceError::invalid_code(1)},
      {Fault::answer_body(403, R"({"detail":{"code":"no_access"}})"),
       ServiceError::of(Kind::NoAccess)},
      {Fault::answer_body(409, R"({"detail":"last_admin"})"), ServiceError::of(Kind::LastAdmin)},
      {Fault::answer_body(410, R"({"detail":"too_many_requests"})"),
       ServiceError::of(Kind::CodeExpired)},
      {Fault::answer_body(422, R"({"detail":[{"msg":"bad"}]})"),
       ServiceError::of(Kind::InvalidEmail)},
      {Fault::answer_body(418, "\"just text\""), ServiceError::http("", 418)},
      {Fault::redirect(302, "/v1/me"), ServiceError::http("", 302)},
      {Fault::answer_body(200, "\"\xff\xfe\""), std::nullopt, true},
      {Fault::answer_body(200, big), std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.body.substr(0, 60) + " " + std::to_string(c.fault.status));
    service->clear_requests();
    service->add_fault(Endpoint::me, c.fault);
    auto sent = client->send(Method::Get, "/v1/me", std::nullopt);
    EXPECT_EQ(count(Endpoint::me), 1u);  // nothing followed, nothing retried
    if (!c.error) {
      ASSERT_TRUE(sent) << sent.error().error.text();
      EXPECT_EQ(sent->is_null(), c.null_value);
    } else {
      ASSERT_FALSE(sent);
      EXPECT_EQ(sent.error().error, *c.error);
      EXPECT_TRUE(sent.error().reached);
    }
  }
}

TEST_F(ServiceClientTest, HostileAnswersFailClearly) {
  sign_in();
  std::string deep(100'000, '[');
  deep += std::string(100'000, ']');
  std::string huge(100 * testing::kMiB, ' ');
  huge.replace(0, 2, "[1");
  huge.back() = ']';
  struct Case {
    Fault fault;
    ServiceError error;
  };
  const Case cases[] = {
      {Fault::answer_body(200, deep), ServiceError::invalid_response()},
      {Fault::answer_body(200, std::move(huge)), ServiceError::invalid_response()},
      {Fault::answer_body(200, "{\"account\":\"\xc3\x28\"}"), ServiceError::invalid_response()},
      {Fault::redirect(307, service->central_url() + "/v1/me"), ServiceError::http("", 307)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error.text());
    service->clear_requests();
    service->add_fault(Endpoint::me, c.fault);
    auto answer = client->authorized(Method::Get, "/v1/me");
    const ServiceError error = answer ? decode_answer<Me>(*answer).error() : answer.error();
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(count(Endpoint::me), 1u);
    EXPECT_TRUE(client->is_signed_in());
  }
}

// Nothing secret in anything the client produced: its files, its error
// texts, or what the service logged.
TEST_F(ServiceClientTest, NoSecretInAnyText) {
  std::vector<std::string> texts;
  const auto error_text = [](const auto& result) {
    return result ? std::string() : result.error().text();
  };
  ASSERT_TRUE(client->login(kEmail, Language::fr));
  const std::string code = *service->sign_in_code(kEmail);
  texts.push_back(error_text(client->verify_code("000 000")));
  ASSERT_TRUE(client->verify_code(code));
  const std::string first_refresh = stored_refresh_token();
  const std::string first_access = *client->cached_access_token();
  expire_access();
  service->add_fault(Endpoint::me, Fault::answer(401, "token_expired"));
  texts.push_back(error_text(client->authorized(Method::Get, "/v1/me")));
  service->add_fault(Endpoint::me, Fault::answer(500, "failure"));
  texts.push_back(error_text(client->authorized(Method::Get, "/v1/me")));
  const std::string second_refresh = stored_refresh_token();
  client->logout();

  texts.push_back(read_text(data / "account.json"));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data.path())) {
    texts.push_back(entry.path().filename().string());
  }
  for (const auto& request : service->requests()) {
    texts.push_back(request.body);
    for (const auto& [name, value] : request.headers) texts.push_back(name + ": " + value);
  }
  for (const std::string& secret : {code, first_refresh, first_access, second_refresh}) {
    ASSERT_FALSE(secret.empty());
    for (const std::string& t : texts) {
      EXPECT_EQ(t.find(secret), std::string::npos) << t;
    }
  }
}

TEST(ServiceClientRealStore, RestartSignedInThroughTheSecretService) {
  if (std::getenv("ORVANTA_SECRET_SERVICE") == nullptr) {
    GTEST_SKIP() << "needs a Secret Service: run under testing/tools/with_secret_service.sh";
  }
  auto started = ReferenceService::start();
  ASSERT_TRUE(started);
  auto& service = **started;
  base::ManualClock clock(base::TimePoint(std::chrono::seconds(service.now())));
  TempDir data;
  auto store = platform::make_credential_store(platform::app_identifier("service-client-test"));
  {
    ServiceClient client(data.path(), service.central_url(), "device", store, true, clock);
    ASSERT_TRUE(client.login(kEmail, Language::en));
    ASSERT_TRUE(client.verify_code(*service.sign_in_code(kEmail)));
  }
  ServiceClient restarted(data.path(), service.central_url(), "device", store, true, clock);
  EXPECT_EQ(restarted.session_state(), SessionState(SignedIn{kEmail}));
  auto me = restarted.authorized(Method::Get, "/v1/me");
  EXPECT_TRUE(me) << me.error().text();
  restarted.logout();
  EXPECT_EQ(*store->get(kRefreshTokenName), std::nullopt);
}

}  // namespace
}  // namespace orvanta::service
