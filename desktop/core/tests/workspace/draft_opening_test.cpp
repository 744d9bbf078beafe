// Opening a delivery into the draft: the grant hands the delivery to the
// draft's session, the tick turns the opened draft into the first upload and
// chooses the screen, a failed opening reaches the list, and a queued
// delivery opens once the draft is free. The engine is scripted; one test
// opens a delivery of the loopback reference service for real.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/state/session_files.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/session/session_test_support.h"
#include "desktop/core/tests/workspace/scripted_engine.h"
#include "platform/src/read_file.h"
#include "testing/src/reference_service.h"

namespace orvanta::workspace {
namespace {

namespace fs = std::filesystem;
using Kind = ScreenState::Kind;

constexpr const char* kFirst = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kSecond = "11111111-2222-4333-8444-555555555555";
constexpr const char* kAuthorization = "a1111111-2222-4333-8444-555555555555";

std::string words(std::string_view key) { return text::translate(text::Language::en, key); }

// A workspace signed in from the start, over a scripted engine; the first
// refresh (no service) has been applied.
struct Bench {
  static Workspace& started(WorkspaceHarness& harness) {
    EXPECT_TRUE(harness.secrets->set("refresh_token", "t"));
    harness.start();
    harness.settle();
    return *harness.workspace;
  }

  // The grant of `id` arrives for the opening in flight.
  void granted(const std::string& id) {
    s.opening_delivery() = id;
    h.act([&](Workspace& w) { w.apply_message(DeliveryOpened{id, engine::Grant{}}); });
  }
  // Ticks until the draft's opening is over and the tick dealt with it.
  bool opened() {
    return tick_until(
        h, [this] { return !s.draft()->fields().job_running && !s.draft()->session_record(); });
  }

  ScriptedEngine engine;
  WorkspaceHarness h{
      {.system_language = text::Language::en, .session_environment = engine.environment()}};
  WorkspaceTestAccess s{started(h)};
};

service::Delivery listed(const std::string& id) {
  service::Delivery delivery;
  delivery.id = id;
  delivery.state = "pending";
  delivery.authorization_id = kAuthorization;
  delivery.organization = {"org-1", "Studio"};
  delivery.partner.logo_url = "https://img.example/logo.png";
  return delivery;
}

TEST(DraftOpening, TheOpenedDraftBecomesAnUploadAndTheScreenFollowsTheRequest) {
  const auto list = ScreenState::of(Kind::List);
  const auto account = ScreenState::of(Kind::Account);
  const auto delivery = ScreenState::with_id(Kind::Delivery, kFirst);
  struct Case {
    const char* name;
    ScreenState screen;
    bool requested;
    bool another_queued;
    ScreenState shown;
  } cases[] = {
      {"from the list", list, false, false, delivery},
      {"from a new-upload screen", ScreenState::with_id(Kind::NewUpload, kAuthorization), false,
       false, delivery},
      {"from the account screen", account, false, false, account},
      {"requested, from the account screen", account, true, false, delivery},
      {"while another delivery waits", list, false, true, list},
      {"requested while another delivery waits", list, true, true, delivery},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    auto& s = b.s;
    s.screen() = c.screen;
    if (c.requested) s.requested_delivery() = kFirst;
    if (c.another_queued) s.queued_delivery() = kSecond;
    const auto draft = s.draft();
    b.granted(kFirst);
    ASSERT_TRUE(b.opened());

    ASSERT_EQ(s.uploads().size(), 1u);
    EXPECT_EQ(s.uploads()[0].delivery_id, kFirst);
    EXPECT_EQ(s.uploads()[0].session, draft);
    EXPECT_EQ(s.uploads()[0].saved_status.status, state::UploadStatus::not_started);
    EXPECT_NE(s.draft(), draft);
    EXPECT_TRUE(s.created_deliveries().contains(kFirst));
    EXPECT_EQ(s.screen(), c.shown);
    EXPECT_FALSE(s.requested_delivery() == kFirst);
    if (c.another_queued) {
      // The same tick opens the waiting delivery, now that the draft is free.
      EXPECT_EQ(s.opening_delivery(), kSecond);
      EXPECT_EQ(s.requested_delivery(), kSecond);
      EXPECT_FALSE(s.queued_delivery());
      EXPECT_EQ(s.list_notice(), (Notice{NoticeTone::info, words("list.opening")}));
    } else {
      EXPECT_FALSE(s.opening_delivery());
      EXPECT_FALSE(s.list_notice());
    }
  }
}

TEST(DraftOpening, NewUploadsGoOnTopAndAnUploadHeldAlreadyIsNotAddedTwice) {
  Bench b;
  auto& s = b.s;
  s.upload_deliveries() = {listed(kFirst)};
  b.granted(kFirst);
  ASSERT_TRUE(b.opened());
  ASSERT_EQ(s.uploads().size(), 1u);
  EXPECT_EQ(s.uploads()[0].organization,
            (std::optional<std::pair<std::string, std::string>>({"org-1", "Studio"})));
  // The grant's delivery told the draft its partner's logo.
  EXPECT_EQ(s.uploads()[0].session->fields().logo_url, "https://img.example/logo.png");

  b.granted(kSecond);
  ASSERT_TRUE(b.opened());
  ASSERT_EQ(s.uploads().size(), 2u);
  EXPECT_EQ(s.uploads()[0].delivery_id, kSecond);
  EXPECT_EQ(s.uploads()[1].delivery_id, kFirst);
  EXPECT_FALSE(s.uploads()[0].organization);

  // The first upload lets go of its files; the draft opens the same delivery
  // again and is dropped.
  const auto held = s.uploads()[1].session;
  held->release_lock();
  b.granted(kFirst);
  ASSERT_TRUE(b.opened());
  EXPECT_EQ(b.engine.openings(), 3);
  ASSERT_EQ(s.uploads().size(), 2u);
  EXPECT_EQ(s.uploads()[1].session, held);
  EXPECT_TRUE(platform::lock_session_file(Workspace::session_base_path(b.h.data.path(), kFirst)));
}

TEST(DraftOpening, AStartMadeOnTheNewUploadScreenGoesOnInTheOpenedSession) {
  Bench b;
  auto& s = b.s;
  const fs::path folder = b.h.data / "DCP";
  fs::create_directories(folder);
  s.requested_delivery() = kFirst;
  s.pending_start() = PendingStart{folder, false, std::nullopt, std::nullopt, kFirst, 0};
  b.granted(kFirst);
  ASSERT_TRUE(b.opened());
  ASSERT_EQ(s.uploads().size(), 1u);
  const auto& opened = *s.uploads()[0].session;
  EXPECT_FALSE(s.pending_start());
  EXPECT_FALSE(opened.source_check());
  ASSERT_TRUE(opened.options());
  EXPECT_EQ(opened.options()->folder, folder);
  EXPECT_EQ(s.screen(), ScreenState::with_id(Kind::Delivery, kFirst));

  // A start made for another delivery waits for that one.
  s.pending_start() = PendingStart{folder, false, std::nullopt, std::nullopt, kFirst, 0};
  b.granted(kSecond);
  ASSERT_TRUE(b.opened());
  ASSERT_TRUE(s.pending_start());
  EXPECT_TRUE(s.uploads()[0].session->source_check());
  EXPECT_TRUE(s.uploads()[0].session->options()->folder.empty());
}

TEST(DraftOpening, AFailedOpeningShowsTheDraftsNoticeOnTheList) {
  struct Case {
    const char* name;
    bool held_elsewhere;
    Notice shown;
  } cases[] = {
      {"held by another copy of the program",
       true,
       {NoticeTone::warning, words("list.held_elsewhere")}},
      {"refused by the receiver",
       false,
       {NoticeTone::error, text::connect_failure_text(text::ConnectFailure::rejected)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    auto& s = b.s;
    std::optional<session::test::LockHolder> other;
    if (c.held_elsewhere) {
      other.emplace(Workspace::session_base_path(b.h.data.path(), kFirst));
    } else {
      b.engine.answer_openings(base::fail(base::Failure::of(engine::HttpError{404, ""})));
    }
    s.requested_delivery() = kFirst;
    b.granted(kFirst);
    ASSERT_TRUE(b.opened());
    EXPECT_TRUE(s.uploads().empty());
    EXPECT_FALSE(s.opening_delivery());
    EXPECT_FALSE(s.requested_delivery());
    EXPECT_EQ(s.list_notice(), c.shown);
    EXPECT_FALSE(s.draft()->fields().notice);
    EXPECT_EQ(s.screen(), ScreenState::of(Kind::List));
  }
}

TEST(DraftOpening, AFailedOpeningDropsTheStartThatWaitedForItAndLaterStartsGoOut) {
  Bench b;
  auto& s = b.s;
  b.engine.answer_openings(base::fail(base::Failure::of(engine::HttpError{404, ""})));
  const fs::path folder = b.h.data / "DCP";
  fs::create_directories(folder);
  s.requested_delivery() = kFirst;
  s.pending_start() = PendingStart{folder, true, std::nullopt, std::nullopt, kFirst, 0};
  b.granted(kFirst);
  ASSERT_TRUE(b.opened());
  EXPECT_FALSE(s.pending_start());
  const auto notice = s.list_notice();
  ASSERT_TRUE(notice);

  // Start on the form of another authorisation asks for its delivery.
  service::Authorization other;
  other.id = kAuthorization;
  other.state = "active";
  other.remaining = 3;
  s.authorizations() = {other};
  s.authorizations_loaded() = true;
  s.upload_drafts()[kAuthorization].folder = folder;
  s.screen() = ScreenState::with_id(Kind::NewUpload, kAuthorization);
  const auto jobs = b.h.jobs->started();
  b.h.act([](Workspace& w) { w.start(); });
  EXPECT_EQ(b.h.jobs->started(), jobs + 1);
  EXPECT_TRUE(s.creating_delivery());
  EXPECT_TRUE(s.pending_start());
  EXPECT_EQ(s.list_notice(), notice);
}

TEST(DraftOpening, AQueuedDeliveryWaitsForTheOpeningInFlight) {
  Bench b;
  auto& s = b.s;
  s.queued_delivery() = kSecond;
  s.opening_delivery() = kFirst;
  s.delivery_fetch_running() = true;
  const auto jobs = b.h.jobs->started();
  b.h.settle();
  EXPECT_EQ(s.queued_delivery(), kSecond);
  EXPECT_EQ(s.opening_delivery(), kFirst);
  EXPECT_EQ(b.h.jobs->started(), jobs);

  // With nothing in flight and the draft free, the tick opens it.
  s.opening_delivery().reset();
  s.delivery_fetch_running() = false;
  b.h.act([](Workspace& w) { w.tick(); });
  EXPECT_FALSE(s.queued_delivery());
  EXPECT_EQ(s.requested_delivery(), kSecond);
  EXPECT_EQ(s.opening_delivery(), kSecond);
  EXPECT_EQ(b.h.jobs->started(), jobs + 1);  // the grant of the queued delivery
}

TEST(DraftOpening, AGrantForAnotherDeliveryThanTheOneBeingOpenedIsDropped) {
  Bench b;
  auto& s = b.s;
  s.opening_delivery() = kFirst;
  s.delivery_fetch_running() = true;
  b.h.act([](Workspace& w) { w.apply_message(DeliveryOpened{kSecond, engine::Grant{}}); });
  EXPECT_TRUE(s.delivery_fetch_running());
  EXPECT_FALSE(s.draft()->fields().job_running);
  EXPECT_EQ(b.engine.openings(), 0);
}

// Signed in at the loopback reference service, which holds an upload
// invitation for kFirst.
TEST(DraftOpening, OpensADeliveryOfTheServiceIntoTheUploads) {
  constexpr const char* kAlice = "alice@orvanta.example";
  auto started = orvanta::testing::ReferenceService::start();
  ASSERT_TRUE(started) << started.error().full_text();
  auto service = std::move(*started);
  service->add_account({kAlice, "Alice", "en"});
  orvanta::testing::DeliverySetup setup;
  setup.invitation_id = kFirst;
  setup.company.name = "Cinema Lumière";
  setup.context.film = "The Film";
  ASSERT_TRUE(service->create_delivery(setup));

  WorkspaceHarness h(
      {.service_url = service->central_url(), .system_language = text::Language::en});
  h.start();
  h.act([&](Workspace& w) { w.sign_in(kAlice); });
  h.settle();
  h.act([&](Workspace& w) { w.verify_code(*service->sign_in_code(kAlice)); });
  h.settle();
  h.settle();
  auto s = h.state();
  ASSERT_EQ(s.screen(), ScreenState::of(Kind::List));

  h.act([](Workspace& w) { w.open_delivery(kFirst); });
  EXPECT_EQ(s.list_notice(), (Notice{NoticeTone::info, words("list.opening")}));
  ASSERT_TRUE(tick_until(h, [&] { return !s.uploads().empty() || !s.opening_delivery(); }));
  ASSERT_EQ(s.uploads().size(), 1u) << (s.list_notice() ? s.list_notice()->text : "");
  const auto& entry = s.uploads()[0];
  EXPECT_EQ(entry.delivery_id, kFirst);
  EXPECT_EQ(entry.saved_status.film, "The Film");
  EXPECT_EQ(entry.saved_status.recipient, "Cinema Lumière");
  EXPECT_TRUE(entry.session->session_record());
  EXPECT_EQ(s.screen(), ScreenState::with_id(Kind::Delivery, kFirst));
  EXPECT_FALSE(s.list_notice());
  EXPECT_FALSE(s.opening_delivery());
  EXPECT_EQ(platform::read_whole_file(h.data / "last-session").value_or(""), kFirst);
  EXPECT_EQ(service->requests_to(orvanta::testing::Endpoint::grant).size(), 1u);
}

}  // namespace
}  // namespace orvanta::workspace
