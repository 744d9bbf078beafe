// The rules that apply job results to the workspace, over synthetic messages.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/workspace/workspace_harness.h"

namespace orvanta::workspace {
namespace {

using service::ServiceError;
using Kind = ServiceError::Kind;

ServiceError error(Kind kind) { return ServiceError::of(kind); }
template <class T>
CallResult<T> failed(ServiceError e) {
  return std::unexpected(std::move(e));
}
std::string en(std::string_view key) { return text::translate(text::Language::en, key); }

// A signed-in workspace shows the lists; the refresh token makes it so.
void sign_in_at_start(WorkspaceHarness& h) { ASSERT_TRUE(h.secrets->set("refresh_token", "t")); }

TEST(FinalServiceErrors, Table) {
  struct Case {
    ServiceError error;
    bool final;
  } cases[] = {
      {error(Kind::InvalidEmail), true},
      {error(Kind::CodeExpired), true},
      {error(Kind::AccountDisabled), true},
      {error(Kind::NoAccess), true},
      {error(Kind::DeliveryUnavailable), true},
      {error(Kind::AuthorizationUnavailable), true},
      {error(Kind::DcpUnavailable), true},
      {ServiceError::http("x", 403), true},
      {ServiceError::http("x", 404), true},
      {ServiceError::http("x", 409), true},
      {ServiceError::http("x", 410), true},
      {ServiceError::http("x", 422), true},
      {ServiceError::http("x", 400), false},
      {ServiceError::http("x", 500), false},
      {ServiceError::invalid_code(2), false},
      {error(Kind::Unauthorized), false},
      {error(Kind::TooManyRequests), false},
      {error(Kind::NodeUnavailable), false},
      {error(Kind::DcpImporting), false},
      {error(Kind::Vault), false},
      {ServiceError::network(service::NetworkIssue::Offline), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(service::kind_name(c.error.kind));
    SCOPED_TRACE(c.error.status);
    EXPECT_EQ(is_final_service_error(c.error), c.final);
  }
}

TEST(SignInResults, FailuresWhileSignedOut) {
  struct Case {
    const char* name;
    WorkerMessage message;
    std::optional<std::uint32_t> attempts_before;
    std::optional<std::uint32_t> attempts_after;
    ServiceError shown;
  } cases[] = {
      {"not six digits", CodeVerified{failed<void>(ServiceError::invalid_code(4294967295u))}, 3,
       std::nullopt, ServiceError::invalid_code(4294967295u)},
      {"two left", CodeVerified{failed<void>(ServiceError::invalid_code(2))}, std::nullopt, 2,
       ServiceError::invalid_code(2)},
      {"none left", CodeVerified{failed<void>(ServiceError::invalid_code(0))}, 3, 0,
       ServiceError::invalid_code(0)},
      {"other errors keep the count", CodeRequested{failed<void>(error(Kind::TooManyRequests))},
       3, 3, error(Kind::TooManyRequests)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceHarness h({.system_language = text::Language::en});
    h.start();
    auto s = h.state();
    s.sign_in_busy() = true;
    s.attempts_left() = c.attempts_before;
    h.act([&](Workspace& w) { w.apply_message(std::move(c.message)); });
    EXPECT_FALSE(s.sign_in_busy());
    EXPECT_EQ(s.attempts_left(), c.attempts_after);
    EXPECT_EQ(s.sign_in_error(), text::service_error_text(c.shown));
    EXPECT_EQ(s.screen().kind, ScreenState::Kind::SignIn);
    EXPECT_FALSE(s.list_notice());
  }
}

TEST(SignInResults, ACodeRequestedSuccessOnlyClearsTheError) {
  WorkspaceHarness h;
  h.start();
  auto s = h.state();
  s.sign_in_error() = "old";
  s.attempts_left() = 1;
  s.link_email() = "a@b.c";
  h.act([](Workspace& w) { w.apply_message(CodeRequested{}); });
  EXPECT_FALSE(s.sign_in_error());
  EXPECT_FALSE(s.attempts_left());
  EXPECT_EQ(s.link_email(), std::optional<std::string>("a@b.c"));
  EXPECT_FALSE(s.signed_in_this_run());
  EXPECT_EQ(s.screen().kind, ScreenState::Kind::SignIn);
}

TEST(SignInResults, AVerifiedCodeWhileSignedInShowsTheListsAndForgetsTheAccountScreen) {
  WorkspaceHarness h;
  sign_in_at_start(h);
  h.start();
  auto s = h.state();
  s.screen() = ScreenState::of(ScreenState::Kind::SignIn);
  s.link_email() = "a@b.c";
  s.account_state().account_requests = 2;
  s.account_state().account_notice = Notice{NoticeTone::info, "x"};
  h.act([](Workspace& w) { w.apply_message(CodeVerified{}); });
  EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::List));
  EXPECT_TRUE(s.signed_in_this_run());
  EXPECT_FALSE(s.link_email());
  EXPECT_EQ(s.account_state().account_requests, 0u);
  EXPECT_FALSE(s.account_state().account_notice);
}

TEST(SignInResults, AFailureWhileSignedInAlsoWarnsOnTheList) {
  WorkspaceHarness h({.system_language = text::Language::en});
  sign_in_at_start(h);
  h.start();
  auto s = h.state();
  s.screen() = ScreenState::of(ScreenState::Kind::SignIn);
  h.act([](Workspace& w) { w.apply_message(CodeVerified{failed<void>(error(Kind::CodeExpired))}); });
  const auto text = text::service_error_text(error(Kind::CodeExpired));
  EXPECT_EQ(s.sign_in_error(), text);
  EXPECT_EQ(s.list_notice(), (Notice{NoticeTone::warning, text}));
  EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::List));
}

TEST(SignInResults, SignedOutForgetsTheKeptLinksAndReturnsToTheSystemLanguage) {
  WorkspaceHarness h({.system_language = text::Language::de});
  h.start();
  auto s = h.state();
  h.act([](Workspace& w) {
    w.handle_deep_link("orvanta://delivery/0f8fad5b-d9cb-469f-a165-70867728950e");
    w.handle_deep_link("orvanta://download/0f8fad5b-d9cb-469f-a165-70867728950e");
    w.handle_deep_link("orvanta://authorization/0f8fad5b-d9cb-469f-a165-70867728950e");
  });
  text::set_current_language(text::Language::fr);
  s.sign_in_busy() = true;
  s.sign_in_error() = "x";
  h.act([](Workspace& w) { w.apply_message(SignedOut{}); });
  EXPECT_FALSE(s.pending_delivery_link());
  EXPECT_FALSE(s.pending_download_link());
  EXPECT_FALSE(s.pending_authorization_link());
  EXPECT_FALSE(s.sign_in_busy());
  EXPECT_FALSE(s.sign_in_error());
  EXPECT_EQ(h.workspace->language(), text::Language::de);
  EXPECT_EQ(text::current_language(), text::Language::de);
}

service::Delivery delivery(std::string id, std::string organization) {
  service::Delivery d;
  d.id = std::move(id);
  d.organization = {organization + "-id", organization};
  return d;
}

service::Authorization authorization(std::string id, std::string organization) {
  service::Authorization a;
  a.id = std::move(id);
  a.organization = {organization + "-id", organization};
  return a;
}

TEST(AccountResults, RequestsInFlightNeverGoBelowZero) {
  WorkspaceHarness h;
  h.start();
  auto s = h.state();
  s.account_state().account_requests = 1;
  h.act([](Workspace& w) {
    w.apply_message(MembersLoaded{"o", failed<service::Members>(error(Kind::Unauthorized))});
    w.apply_message(MembersLoaded{"o", failed<service::Members>(error(Kind::Unauthorized))});
  });
  EXPECT_EQ(s.account_state().account_requests, 0u);
}

TEST(AccountResults, Failures) {
  const Notice earlier{NoticeTone::info, "earlier"};
  struct Case {
    const char* name;
    WorkerMessage message;
    std::optional<ServiceError> shown;  // none: the earlier notice stays
  } cases[] = {
      {"unauthorized account", AccountLoaded{failed<service::Me>(error(Kind::Unauthorized))}, {}},
      {"unauthorized action", AccountActionDone{failed<AccountSuccess>(error(Kind::Unauthorized))},
       {}},
      {"unauthorized language",
       LanguageSaved{failed<void>(error(Kind::Unauthorized)), text::Language::es}, {}},
      {"no access", AccountActionDone{failed<AccountSuccess>(error(Kind::NoAccess))},
       error(Kind::NoAccess)},
      {"last admin", DeliveryMoved{failed<service::Delivery>(error(Kind::LastAdmin))},
       error(Kind::LastAdmin)},
      {"language", LanguageSaved{failed<void>(error(Kind::InvalidLocale)), text::Language::es},
       error(Kind::InvalidLocale)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceHarness h({.system_language = text::Language::en});
    h.start();
    auto s = h.state();
    s.account_state().account_notice = earlier;
    s.upload_deliveries().push_back(delivery("d1", "Old"));
    h.act([&](Workspace& w) { w.apply_message(std::move(c.message)); });
    const auto expected =
        c.shown ? Notice{NoticeTone::error, text::service_error_text(*c.shown)} : earlier;
    EXPECT_EQ(s.account_state().account_notice, expected);
    EXPECT_EQ(h.workspace->language(), text::Language::en);
    EXPECT_EQ(s.upload_deliveries().size(), 1u);
  }
}

TEST(AccountResults, ActionsDoneShowTheirText) {
  struct Case {
    AccountSuccess success;
    std::string shown;
  } cases[] = {
      {std::string_view("account.name_cleared"), en("account.name_cleared")},
      {std::string_view("account.left"), en("account.left")},
      {InvitationAddress{"Ann@Example.com"},
       text::translate(text::Language::en, "account.invitation_sent",
                       {{"email", "Ann@Example.com"}})},
  };
  for (auto& c : cases) {
    WorkspaceHarness h({.system_language = text::Language::en});
    h.start();
    h.act([&](Workspace& w) { w.apply_message(AccountActionDone{c.success}); });
    EXPECT_EQ(h.state().account_state().account_notice, (Notice{NoticeTone::info, c.shown}));
  }
}

TEST(AccountResults, MovedDeliveriesAndAuthorizations) {
  WorkspaceHarness h({.system_language = text::Language::en});
  h.start();
  auto s = h.state();
  s.upload_deliveries() = {delivery("d1", "Old"), delivery("d2", "Old")};
  s.authorizations() = {authorization("a1", "Old")};
  const auto moved_notice = [](const char* key, const char* organization) {
    return Notice{NoticeTone::info,
                  text::translate(text::Language::en, key, {{"organization", organization}})};
  };

  h.act([](Workspace& w) { w.apply_message(DeliveryMoved{delivery("D2", "New")}); });
  ASSERT_EQ(s.upload_deliveries().size(), 2u);
  EXPECT_EQ(s.upload_deliveries()[1].id, "d2");
  EXPECT_EQ(s.upload_deliveries()[1].organization.name, "New");
  EXPECT_EQ(s.account_state().account_notice, moved_notice("account.delivery_moved", "New"));

  h.act([](Workspace& w) { w.apply_message(DeliveryMoved{delivery("d3", "New")}); });
  ASSERT_EQ(s.upload_deliveries().size(), 3u);
  EXPECT_EQ(s.upload_deliveries()[2].id, "d3");

  h.act([](Workspace& w) { w.apply_message(AuthorizationMoved{authorization("A1", "New")}); });
  ASSERT_EQ(s.authorizations().size(), 1u);
  EXPECT_EQ(s.authorizations()[0].id, "a1");
  EXPECT_EQ(s.authorizations()[0].organization.name, "New");
  EXPECT_EQ(s.account_state().account_notice,
            moved_notice("account.authorization_moved", "New"));
}

TEST(AccountResults, ASavedLanguageChangesTheLanguageAndTheLoadedAccount) {
  WorkspaceHarness h({.system_language = text::Language::en});
  h.start();
  auto s = h.state();
  s.account_state().me = service::Me{};
  s.account_state().me->account.locale = "en";
  h.act([](Workspace& w) { w.apply_message(LanguageSaved{{}, text::Language::es}); });
  EXPECT_EQ(h.workspace->language(), text::Language::es);
  EXPECT_EQ(text::current_language(), text::Language::es);
  EXPECT_EQ(s.account_state().me->account.locale, std::optional<std::string>("es"));
  EXPECT_EQ(s.account_state().account_notice,
            (Notice{NoticeTone::info, text::translate(text::Language::es, "account.language_saved")}));
}

TEST(FactsResults, OnlyARetryableFailureOfTheRecordedFactsIsRemembered) {
  dcp::DcpFacts facts;
  facts.title = "Film";
  dcp::DcpFacts newer = facts;
  newer.title = "Film 2";
  struct Case {
    const char* name;
    CallResult<void> result;
    std::optional<dcp::DcpFacts> recorded;
    bool remembered;
  } cases[] = {
      {"success", {}, facts, false},
      {"final", failed<void>(ServiceError::http("x", 404)), facts, false},
      {"network", failed<void>(ServiceError::network(service::NetworkIssue::Offline)), facts, true},
      {"unauthorized", failed<void>(error(Kind::Unauthorized)), facts, true},
      {"newer report started", failed<void>(error(Kind::NodeUnavailable)), newer, false},
      {"nothing recorded", failed<void>(error(Kind::NodeUnavailable)), std::nullopt, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceHarness h;
    h.start();
    auto s = h.state();
    if (c.recorded) s.reported_facts()["d1"] = *c.recorded;
    h.act([&](Workspace& w) { w.apply_message(FactsReported{"d1", facts, c.result}); });
    EXPECT_EQ(s.failed_facts_reports().contains("d1"), c.remembered);
    EXPECT_EQ(s.list_notice(), std::nullopt);
  }
}

}  // namespace
}  // namespace orvanta::workspace
