#include <gtest/gtest.h>

#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/workspace/workspace_harness.h"

namespace orvanta::workspace {
namespace {

TEST(Tick, AppliesEveryWaitingResultInArrivalOrder) {
  WorkspaceHarness h({.system_language = text::Language::en});
  h.start();
  auto s = h.state();
  s.account_state().account_requests = 5;
  ASSERT_TRUE(s.send(LanguageSaved{{}, text::Language::de}));
  ASSERT_TRUE(s.send(LanguageSaved{{}, text::Language::es}));
  ASSERT_TRUE(s.send(AccountActionDone{std::string_view("account.left")}));
  // The account load that the action's success starts is held until the
  // counts are read: its answer belongs to a later tick.
  h.jobs->hold();
  h.act([](Workspace& w) { w.tick(); });
  EXPECT_EQ(h.jobs->waiting(), 1u);
  EXPECT_EQ(h.workspace->language(), text::Language::es);
  // Three results took one each; the action's success loads the account again.
  EXPECT_EQ(s.account_state().account_requests, 3u);
  EXPECT_EQ(s.account_state().account_notice,
            (Notice{NoticeTone::info, text::translate(text::Language::es, "account.left")}));
}

TEST(Tick, ALostSignIn) {
  struct Case {
    const char* name;
    ScreenState::Kind screen;
    bool busy;
    bool expired_text;
  } cases[] = {
      {"on the lists", ScreenState::Kind::List, false, true},
      {"while a sign-in request runs", ScreenState::Kind::Account, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceHarness h({.system_language = text::Language::de});
    ASSERT_TRUE(h.secrets->set("refresh_token", "t"));
    testing::write_file(h.data / "account.json", R"({"email":"a@b.c","locale":"fr"})");
    h.start();
    auto s = h.state();
    ASSERT_EQ(h.workspace->language(), text::Language::fr);
    s.screen() = ScreenState::of(c.screen);
    s.sign_in_busy() = c.busy;
    s.client().end_session();
    h.settle();
    EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::SignIn));
    EXPECT_EQ(h.workspace->language(), text::Language::de);
    EXPECT_EQ(text::current_language(), text::Language::de);
    const auto expired = text::translate(text::Language::de, "error.session_expired");
    EXPECT_EQ(s.sign_in_error(), c.expired_text ? std::optional(expired) : std::nullopt);
  }
}

TEST(Tick, AFailedCredentialStoreWriteWarnsOnceOnTheList) {
  WorkspaceHarness h({.system_language = text::Language::en});
  h.start();
  auto s = h.state();
  h.secrets->fail_writes(true);
  service::Tokens tokens;
  tokens.access_token = "a";
  tokens.refresh_token = "r";
  tokens.account.email = "a@b.c";
  s.client().store_tokens(tokens);
  h.settle();
  const Notice warning{NoticeTone::warning, text::translate(text::Language::en, "error.vault")};
  EXPECT_EQ(s.list_notice(), warning);
  s.list_notice().reset();
  h.settle();
  EXPECT_FALSE(s.list_notice());
}

}  // namespace
}  // namespace orvanta::workspace
