// Sign-in through the workspace against the reference service on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/workspace/workspace_harness.h"
#include "testing/src/reference_service.h"

namespace orvanta::workspace {
namespace {

using orvanta::testing::ReferenceService;

constexpr const char* kEmail = "ann@example.com";

class SignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = ReferenceService::start();
    ASSERT_TRUE(started) << started.error().full_text();
    service = std::move(*started);
    service->add_account({kEmail, "Ann", "es"});
    h = std::make_unique<WorkspaceHarness>(HarnessOptions{.service_url = service->central_url(),
                                                          .system_language = text::Language::de});
    h->start();
  }
  void TearDown() override { h.reset(); }

  // Asks for a code and answers with the service's view of the attempt.
  void request_code() {
    h->act([](Workspace& w) { w.sign_in("  Ann@Example.com "); });
    EXPECT_TRUE(h->state().sign_in_busy());
    h->settle();
    ASSERT_FALSE(h->state().sign_in_busy());
    ASSERT_FALSE(h->state().sign_in_error()) << *h->state().sign_in_error();
    ASSERT_TRUE(h->state().client().pending_attempt_id());
  }
  std::string code() { return service->sign_in_code(kEmail).value_or(""); }

  std::unique_ptr<ReferenceService> service;
  std::unique_ptr<WorkspaceHarness> h;
};

TEST_F(SignIn, ByCode) {
  request_code();
  h->act([&](Workspace& w) { w.verify_code(code()); });
  h->settle();
  auto s = h->state();
  EXPECT_TRUE(s.client().is_signed_in());
  EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::List));
  EXPECT_TRUE(s.signed_in_this_run());
  EXPECT_FALSE(s.sign_in_error());
  EXPECT_EQ(service->last_device(), "Orvanta 1.1.1 \u00B7 Linux");
}

TEST_F(SignIn, AWrongCodeShowsTheAttemptsLeft) {
  request_code();
  const auto wrong = code() == "000000" ? "111111" : "000000";
  h->act([&](Workspace& w) { w.verify_code(wrong); });
  h->settle();
  auto s = h->state();
  EXPECT_FALSE(s.client().is_signed_in());
  EXPECT_EQ(s.attempts_left(), std::optional<std::uint32_t>(2));
  EXPECT_EQ(s.sign_in_error(),
            text::service_error_text(service::ServiceError::invalid_code(2)));
  EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::SignIn));
  // The view shows the same: the code step of the address asked, with the
  // error and the attempts left.
  const view::View shown = h->act([](Workspace& w) { return w.build_view(); });
  EXPECT_EQ(shown.screen, view::Screen::sign_in);
  EXPECT_FALSE(shown.signed_in);
  const auto* card = std::get_if<view::SignInCard>(&shown.card);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->email, kEmail);
  EXPECT_EQ(card->step, view::SignInStep::code);
  EXPECT_EQ(card->attempts_left, s.attempts_left());
  EXPECT_EQ(card->error, s.sign_in_error());

  h->act([](Workspace& w) { w.verify_code("12-34"); });
  h->settle();
  EXPECT_FALSE(s.attempts_left());
}

TEST_F(SignIn, ByALink) {
  request_code();
  const auto attempt = *h->state().client().pending_attempt_id();
  h->act([&](Workspace& w) {
    w.handle_deep_link("orvanta://login/?attempt=" + attempt + "&code=" + code());
    // A second link while the first is checked is ignored.
    w.handle_deep_link("orvanta://login?attempt=" + attempt + "&code=" + code());
  });
  EXPECT_EQ(h->jobs->started(), 2u);
  h->settle();
  EXPECT_TRUE(h->state().client().is_signed_in());
  EXPECT_EQ(h->state().screen(), ScreenState::of(ScreenState::Kind::List));
}

TEST_F(SignIn, ALinkOfAnotherAttemptIsIgnored) {
  request_code();
  h->act([&](Workspace& w) {
    w.handle_deep_link("orvanta://login?attempt=other&code=" + code());
  });
  EXPECT_FALSE(h->state().sign_in_busy());
  EXPECT_EQ(h->jobs->started(), 1u);
}

TEST_F(SignIn, RestartingForgetsTheAttempt) {
  request_code();
  h->state().sign_in_error() = "x";
  h->act([](Workspace& w) { w.restart_sign_in(); });
  EXPECT_FALSE(h->state().client().pending_attempt_id());
  EXPECT_FALSE(h->state().sign_in_error());
  h->act([](Workspace& w) { w.verify_code("123456"); });
  EXPECT_FALSE(h->state().sign_in_busy());
}

TEST_F(SignIn, ABadAddressIsRefusedWithoutARequest) {
  h->act([](Workspace& w) { w.sign_in("not an address"); });
  h->settle();
  EXPECT_EQ(h->state().sign_in_error(),
            text::service_error_text(service::ServiceError::of(service::ServiceError::Kind::InvalidEmail)));
}

TEST_F(SignIn, SignOutShowsTheSignInScreenAtOnce) {
  request_code();
  h->act([&](Workspace& w) { w.verify_code(code()); });
  h->settle();
  auto s = h->state();
  text::set_current_language(text::Language::es);
  h->act([](Workspace& w) { w.sign_out(); });
  EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::SignIn));
  EXPECT_EQ(h->workspace->language(), text::Language::de);
  EXPECT_TRUE(s.sign_in_busy());
  h->settle();
  EXPECT_FALSE(s.sign_in_busy());
  EXPECT_FALSE(s.client().is_signed_in());
  EXPECT_FALSE(s.sign_in_error());
}

TEST_F(SignIn, ALostSignInWhileTheListIsShown) {
  request_code();
  h->act([&](Workspace& w) { w.verify_code(code()); });
  h->settle();
  auto s = h->state();
  ASSERT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::List));
  service->revoke_sessions(kEmail);
  // A list request of a job meets the revoked session.
  auto answer = s.client().authorized(service::Method::Get, "/v1/me");
  ASSERT_FALSE(answer);
  h->settle();
  EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::SignIn));
  EXPECT_EQ(s.sign_in_error(), text::translate(text::Language::de, "error.session_expired"));
}

}  // namespace
}  // namespace orvanta::workspace
