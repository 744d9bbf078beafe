// Closing the window: nothing running closes at once; running uploads pause,
// running downloads stop and update checks are waited for, and the window
// may close once they have all ended. A new transfer withdraws the close.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/core/src/session/download_session.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/state/saved_download.h"
#include "desktop/core/tests/workspace/scripted_engine.h"
#include "desktop/core/tests/workspace/service_sign_in.h"
#include "desktop/updater/src/update_checker.h"
#include "testing/src/reference_service.h"

namespace orvanta::workspace {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUpload = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kDownload = "7c1d2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f";

class Closing : public ::testing::Test {
 protected:
  void start(HarnessOptions options = {}) {
    options.system_language = text::Language::en;
    options.session_environment = engine.environment();
    h = std::make_unique<WorkspaceHarness>(std::move(options));
    prepare(*h);
    h->start();
    h->settle();
  }

  bool request_close() {
    return h->act([](Workspace& w) { return w.request_close(); });
  }
  bool close_ready() {
    return h->act([](Workspace& w) { return w.close_ready(); });
  }
  WorkspaceTestAccess s() { return h->state(); }

  // An upload opened through the draft and started with a folder.
  session::UploadSession& running_upload() {
    auto s = h->state();
    s.opening_delivery() = kUpload;
    h->act([](Workspace& w) { w.apply_message(DeliveryOpened{kUpload, engine::Grant{}}); });
    EXPECT_TRUE(tick_until(*h, [&] { return !s.uploads().empty(); }));
    auto& upload = *s.uploads().at(0).session;
    fs::create_directories(h->data / "DCP");
    h->act([&](Workspace&) {
      upload.folder_chosen(h->data / "DCP");
      upload.start();
    });
    EXPECT_TRUE(upload.fields().job_running);
    return upload;
  }

  ScriptedEngine engine;
  std::function<void(WorkspaceHarness&)> prepare = [](WorkspaceHarness&) {};
  std::unique_ptr<WorkspaceHarness> h;
};

TEST_F(Closing, NothingRunningClosesAtOnce) {
  start();
  EXPECT_TRUE(request_close());
  EXPECT_FALSE(s().close_pending());
  EXPECT_FALSE(close_ready());
}

TEST_F(Closing, ARunningUploadIsPausedAndTheCloseIsReadyWhenItStopped) {
  start();
  auto& upload = running_upload();
  EXPECT_FALSE(request_close());
  EXPECT_TRUE(upload.fields().pausing);
  EXPECT_TRUE(s().close_pending());
  EXPECT_FALSE(close_ready());
  EXPECT_FALSE(request_close());  // asked again: still waiting

  ASSERT_TRUE(tick_until(*h, [&] { return !upload.fields().job_running; }));
  EXPECT_EQ(upload.fields().phase, session::UploadPhase::paused);
  EXPECT_TRUE(close_ready());
  EXPECT_TRUE(request_close());
  EXPECT_EQ(engine.uploads(), 1);
}

TEST_F(Closing, TheDraftsOpeningIsWaitedFor) {
  start();
  auto s = this->s();
  s.opening_delivery() = kUpload;
  h->act([](Workspace& w) { w.apply_message(DeliveryOpened{kUpload, engine::Grant{}}); });
  EXPECT_FALSE(request_close());
  EXPECT_FALSE(close_ready());
  ASSERT_TRUE(tick_until(*h, [&] { return !s.uploads().empty(); }));
  // The pause asked during the opening ended with it.
  EXPECT_FALSE(s.uploads()[0].session->fields().pausing);
  EXPECT_TRUE(close_ready());
}

TEST_F(Closing, ARunningDownloadIsStoppedAndTheCloseIsReadyWhenItEnded) {
  prepare = [](WorkspaceHarness& harness) {
    state::SavedDownload record;
    record.title = "Film";
    record.destination = harness.data / "received" / "Film_FTR";
    record.total_bytes = 100;
    record.status = state::DownloadStatus::paused;
    fs::create_directories(record.destination);
    const auto database = harness.data / (std::string(kDownload) + ".download.sqlite");
    ASSERT_TRUE(state::write_saved_download(database, record));
  };
  start();
  ASSERT_EQ(s().downloads().size(), 1u);
  auto& download = *s().downloads()[0].session;
  h->act([&](Workspace&) {
    download.set_token_source([]() -> service::ServiceResult<std::string> { return "token"; });
    download.start();
  });
  ASSERT_TRUE(download.busy());

  EXPECT_FALSE(request_close());
  EXPECT_TRUE(download.stopping());
  EXPECT_FALSE(close_ready());
  ASSERT_TRUE(tick_until(*h, [&] { return !download.busy(); }));
  EXPECT_TRUE(close_ready());
  EXPECT_TRUE(request_close());
  EXPECT_EQ(engine.downloads(), 1);
}

TEST_F(Closing, AnUpdateCheckIsWaitedFor) {
  start({.make_update_checker = [](std::shared_ptr<state::BusyGuard> busy) {
    // The feed is not reachable over plain http: the check fails at once.
    updater::UpdaterSettings settings{"http://127.0.0.1:9/releases", "key",
                                      *updater::parse_version("1.1.1")};
    return std::make_shared<updater::UpdateChecker>(std::move(settings), std::move(busy));
  }});
  auto s = this->s();
  h->act([&](Workspace&) { s.draft()->check_updates(); });
  ASSERT_TRUE(s.draft()->fields().update_checking);
  EXPECT_FALSE(request_close());
  EXPECT_FALSE(s.draft()->fields().pausing);
  EXPECT_FALSE(close_ready());
  ASSERT_TRUE(tick_until(*h, [&] { return !s.draft()->fields().update_checking; }));
  EXPECT_TRUE(close_ready());
}

TEST_F(Closing, OpeningADeliveryWithdrawsAWaitingClose) {
  start();
  auto s = this->s();
  s.close_pending() = true;
  s.opening_delivery() = kUpload;
  h->act([](Workspace& w) { w.apply_message(DeliveryOpened{kUpload, engine::Grant{}}); });
  EXPECT_TRUE(s.draft()->fields().job_running);
  EXPECT_FALSE(s.close_pending());
  ASSERT_TRUE(tick_until(*h, [&] { return !s.uploads().empty(); }));
  EXPECT_FALSE(close_ready());

  // A draft that refuses the opening starts nothing and withdraws nothing.
  s.close_pending() = true;
  s.opening_delivery() = kUpload;  // its lock is held by the upload above
  h->act([](Workspace& w) { w.apply_message(DeliveryOpened{kUpload, engine::Grant{}}); });
  EXPECT_FALSE(s.draft()->fields().job_running);
  EXPECT_TRUE(s.close_pending());
}

TEST_F(Closing, OnlyAnOpeningAskedForAfterTheCloseWithdrawsIt) {
  constexpr const char* kBefore = "11111111-2222-4333-8444-555555555555";
  constexpr const char* kAfter = "22222222-3333-4444-8555-666666666666";
  prepare = [](WorkspaceHarness& harness) {
    ASSERT_TRUE(harness.secrets->set("refresh_token", "t"));
  };
  start();
  auto s = this->s();
  running_upload();
  h->jobs->hold();  // the grant requests never reach the service

  // Opened, then the close asked while the grant was on its way: the
  // delivery stays unopened and the close waits on.
  h->act([](Workspace& w) { w.open_delivery(kBefore); });
  ASSERT_EQ(s.opening_delivery(), std::optional<std::string>(kBefore));
  EXPECT_FALSE(request_close());
  h->act([](Workspace& w) { w.apply_message(DeliveryOpened{kBefore, engine::Grant{}}); });
  EXPECT_FALSE(s.draft()->fields().job_running);
  EXPECT_FALSE(s.opening_delivery());
  EXPECT_FALSE(s.list_notice());
  EXPECT_TRUE(s.close_pending());

  // Opened once the close waits.
  h->act([](Workspace& w) { w.open_delivery(kAfter); });
  ASSERT_EQ(s.opening_delivery(), std::optional<std::string>(kAfter));
  h->act([](Workspace& w) { w.apply_message(DeliveryOpened{kAfter, engine::Grant{}}); });
  EXPECT_TRUE(s.draft()->fields().job_running);
  EXPECT_FALSE(s.close_pending());
}

// Closing while an upload runs, against the reference service (the sessions
// run the scripted engine): a start or an opening that the person made before
// the close, answered after it, begins nothing, and the window may close once
// the upload that ran has paused.
class ClosingAtTheService : public SignedInAtTheService {
 protected:
  void SetUp() override {
    session_environment = engine.environment();
    ASSERT_NO_FATAL_FAILURE(SignedInAtTheService::SetUp());
    testing::AuthorizationSetup authorization;
    authorization.organization_id = service->personal_organization(kAlice);
    authorization_id = service->add_authorization(authorization);
    fs::create_directories(h->data / "DCP");
  }

  // A delivery of the authorisation that the service lists and grants.
  std::string listed_delivery() {
    testing::CentralDeliverySetup setup;
    setup.organization_id = service->personal_organization(kAlice);
    setup.authorization_id = authorization_id;
    const std::string id = service->add_central_delivery(setup);
    testing::DeliverySetup upload;
    upload.invitation_id = id;
    upload.access_token.clear();
    EXPECT_TRUE(service->create_delivery(upload));
    return id;
  }

  void refreshed() {
    h->act([](Workspace& w) { w.refresh(); });
    h->settle();
  }

  // The upload of `id`, opened here and shown, with its folder chosen.
  session::UploadSession& opened(const std::string& id) {
    h->act([&](Workspace& w) {
      w.back_to_list();
      w.open_delivery(id);
    });
    EXPECT_TRUE(
        tick_until(*h, [&] { return h->workspace->screen().is(ScreenState::Kind::Delivery, id); }));
    auto& upload = *h->workspace->shown_upload()->session;
    h->act([&](Workspace&) { upload.folder_chosen(h->data / "DCP"); });
    return upload;
  }

  // The starts of the cases below, each made while an upload runs and
  // answered after the close.
 public:
  // A start whose delivery is read again before it begins.
  void start_that_rereads() {
    const auto id = listed_delivery();
    refreshed();
    auto& upload = opened(id);
    h->jobs->hold();
    h->act([](Workspace& w) { w.start(); });
    EXPECT_TRUE(WorkspaceTestAccess(*h->workspace).reread_before_start());
    EXPECT_FALSE(upload.fields().job_running);
  }

  // An opening whose grant is on its way.
  void opening_awaiting_its_grant() {
    const auto id = listed_delivery();
    refreshed();
    h->jobs->hold();
    h->act([&](Workspace& w) { w.open_delivery(id); });
  }

  // A new upload whose session opens.
  void new_upload_opening() {
    refreshed();
    engine.hold_openings();
    h->act([&](Workspace& w) {
      w.new_upload(authorization_id);
      w.source_folder_chosen(h->data / "DCP");
      w.start();
    });
    EXPECT_TRUE(tick_until(*h, [&] { return h->workspace->shown_session().busy(); }));
  }

 protected:
  ScriptedEngine engine;
  std::string authorization_id;
};

struct StartBeforeClose {
  const char* name;
  // Makes the start or the opening and leaves its answer to come after the
  // close.
  void (ClosingAtTheService::*start)();
  // Uploads held here once the window may close.
  std::size_t uploads_after;
};

class AStartMadeBeforeTheClose : public ClosingAtTheService,
                                 public ::testing::WithParamInterface<StartBeforeClose> {};

TEST_P(AStartMadeBeforeTheClose, BeginsNothingAfterIt) {
  const StartBeforeClose& c = GetParam();
  const std::string running_id = listed_delivery();
  refreshed();
  auto& running = opened(running_id);
  h->act([](Workspace& w) { w.start(); });
  ASSERT_TRUE(tick_until(*h, [&] { return running.fields().job_running; }));

  (this->*c.start)();
  EXPECT_FALSE(h->act([](Workspace& w) { return w.request_close(); }));
  h->jobs->release();
  engine.release_openings();
  ASSERT_TRUE(tick_until(*h, [&] {
    auto s = h->state();
    return !running.fields().job_running && !s.draft()->busy() && !s.opening_delivery() &&
           !s.reread_before_start() && !s.creating_delivery();
  }));
  h->settle();
  EXPECT_TRUE(h->act([](Workspace& w) { return w.close_ready(); }));
  // Only the upload that ran at the close has run.
  EXPECT_EQ(engine.uploads(), 1);
  EXPECT_EQ(h->workspace->uploads().size(), c.uploads_after);
  for (const auto& entry : h->workspace->uploads()) {
    EXPECT_FALSE(entry.session->busy()) << entry.delivery_id;
  }
  auto s = h->state();
  EXPECT_FALSE(s.pending_start());
  EXPECT_TRUE(s.close_pending());
}

INSTANTIATE_TEST_SUITE_P(
    ClosingAtTheService, AStartMadeBeforeTheClose,
    ::testing::Values(
        StartBeforeClose{"DeliveryReadAgain", &ClosingAtTheService::start_that_rereads, 2},
        StartBeforeClose{"GrantOnItsWay", &ClosingAtTheService::opening_awaiting_its_grant, 1},
        StartBeforeClose{"NewUploadOpening", &ClosingAtTheService::new_upload_opening, 2}),
    [](const auto& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace orvanta::workspace
