// The upload session against a scripted engine: opening, the events of a run
// and how the run ends, the status file and its throttle, restore, folder
// choice and artwork generations.
#include "desktop/core/src/session/upload_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>

#include "desktop/core/src/session/session_jobs.h"
#include "desktop/core/src/state/session_files.h"
#include "platform/src/read_file.h"
#include "uploader/src/engine/state_files.h"
#include "uploader/src/engine/upload/state_db.h"
#include "desktop/core/src/text/dcp_text.h"
#include "desktop/core/src/text/format.h"
#include "desktop/core/src/text/refusal_text.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/view/session_inputs.h"
#include "desktop/core/src/view/upload_view.h"
#include "desktop/core/tests/session/session_test_support.h"
#include "desktop/core/tests/text/text_test_support.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/reference_service.h"
#include "testing/src/temp_dir.h"

namespace orvanta::session {
namespace {

namespace fs = std::filesystem;
using engine::TransferEvent;
using state::UploadStatus;
using test::kUploadId;
using test::service_refusal;
using text::current_text;
using view::NoticeTone;

// What the scripted engine does in one upload run.
struct Script {
  std::vector<TransferEvent> events;
  base::Result<void> result;
  std::function<void()> before_return = {};  // what happens outside while it runs
};

engine::HttpError http(std::uint16_t status, std::string detail) {
  return engine::HttpError{status, std::move(detail)};
}

class UploadSessionTest : public ::testing::Test {
 protected:
  UploadSessionTest() : language_(text::Language::en) {}

  SessionEnvironment environment() {
    SessionEnvironment env;
    env.clocks.monotonic = monotonic_.function();
    env.engine.fetch_delivery_state = [this](const engine::UploadOptions& options) {
      ++opens_;
      std::lock_guard lock(mutex_);
      last_open_ = options;
      return open_answer_;
    };
    env.engine.run_upload = [this](const engine::UploadOptions& options,
                                   const std::atomic<bool>&, const engine::TransferCallback& cb) {
      std::lock_guard lock(mutex_);
      last_run_ = options;
      for (const auto& e : script_.events) cb(e);
      if (script_.before_return) script_.before_return();
      return script_.result;
    };
    env.fetch_artwork = [this](std::string_view address, bool) -> std::optional<std::string> {
      std::lock_guard lock(mutex_);
      fetched_.emplace_back(address);
      return "data:image/png;base64,AAAA";
    };
    return env;
  }

  std::unique_ptr<UploadSession> make(std::shared_ptr<updater::UpdateChecker> checker = {}) {
    return std::make_unique<UploadSession>(dir_.path(), test::test_config(), wakes_.callback(),
                                           busy_, std::move(checker), environment());
  }

  fs::path base() const { return dir_ / (std::string(kUploadId) + ".sqlite"); }

  void settle(UploadSession& s) {
    ASSERT_TRUE(wakes_.until([&] { s.drain_messages(); },
                             [&] { return !s.fields().job_running; }));
  }

  // A session opened on a delivery that has not begun, with a folder chosen.
  std::unique_ptr<UploadSession> opened(bool with_folder = true) {
    auto s = make();
    s->open(kUploadId, std::nullopt);
    settle(*s);
    // The folder exists: a begun upload checks it before each run.
    fs::create_directories(dir_ / "DCP");
    if (with_folder) s->folder_chosen(dir_ / "DCP");
    return s;
  }

  void run(UploadSession& s, Script script) {
    script_ = std::move(script);
    s.start();
    settle(s);
  }

  std::optional<state::SavedStatus> saved() const {
    auto read = state::read_saved_status(base());
    return read && *read ? **read : std::optional<state::SavedStatus>();
  }

  text::testing::ScopedLanguage language_;
  testing::TempDir dir_;
  test::Wakes wakes_;
  test::ManualMonotonic monotonic_;
  std::shared_ptr<state::BusyGuard> busy_ = std::make_shared<state::BusyGuard>();
  std::mutex mutex_;
  std::atomic<int> opens_{0};
  base::Result<engine::DeliveryOverview> open_answer_ = engine::DeliveryOverview{};
  Script script_{{}, {}};
  std::optional<engine::UploadOptions> last_open_, last_run_;
  std::vector<std::string> fetched_;
};

TEST_F(UploadSessionTest, OpenRefusesIdsThatAreNotLowercaseUuidsSilently) {
  const char* ids[] = {
      "3F2A9C1E-0b7d-4e5a-9c3b-1a2b3c4d5e6f",   // upper case
      "3f2a9c1e0-b7d-4e5a-9c3b-1a2b3c4d5e6f",   // '-' moved
      "3f2a9c1e-0b7d-4e5a-9c3b-1a2b3c4d5e6",    // 35 bytes
      "3f2a9c1e-0b7d-4e5a-9c3b-1a2b3c4d5e6f0",  // 37 bytes
      "../../../../tmp/x-4e5a-9c3b-1a2b3c4d5e",  // a path
  };
  for (const char* id : ids) {
    SCOPED_TRACE(id);
    auto s = make();
    s->open(id, std::nullopt);
    EXPECT_FALSE(s->fields().notice);
    EXPECT_FALSE(s->fields().job_running);
    EXPECT_FALSE(s->holds_lock());
  }
  EXPECT_EQ(opens_.load(), 0);
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(UploadSessionTest, OpenWhileAnotherProcessHoldsTheLockWarnsAndCanBeTriedAgain) {
  auto s = make();
  {
    test::LockHolder other(base());
    s->open(kUploadId, std::nullopt);
    ASSERT_TRUE(s->fields().notice);
    EXPECT_EQ(*s->fields().notice,
              (view::Notice{NoticeTone::warning, current_text("list.held_elsewhere")}));
    EXPECT_FALSE(s->fields().job_running);
    EXPECT_EQ(busy_->holders(), 0u);
  }
  s->open(kUploadId, std::nullopt);
  EXPECT_TRUE(s->fields().job_running);
  settle(*s);
  EXPECT_TRUE(s->session_record());
  EXPECT_EQ(opens_.load(), 1);
  EXPECT_EQ(busy_->holders(), 0u);
}

// A lock file that cannot be opened (a folder or a link in its place) is no
// lock held elsewhere: it is said as a data folder that cannot be written,
// on open and on restore.
TEST_F(UploadSessionTest, ALockFileInTheWayIsSaidAsTheDataFolder) {
  const fs::path lock = state::companion_path(base(), "lock");
  const std::pair<const char*, void (*)(const fs::path&)> cases[] = {
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"link", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }},
  };
  const view::Notice expected{NoticeTone::error,
                              current_text("session.data_folder_unwritable",
                                           {{"folder", lock.parent_path().string()}})};
  for (const auto& [name, put] : cases) {
    SCOPED_TRACE(name);
    fs::remove(lock);
    fs::remove(engine::session_file_path(base()));
    put(lock);
    auto s = make();
    s->open(kUploadId, std::nullopt);
    EXPECT_EQ(s->fields().notice, expected);
    EXPECT_FALSE(s->fields().job_running);
    test::write_saved_session(base());
    auto restoring = make();
    EXPECT_EQ(restoring->restore(kUploadId), RestoreResult::unwritable);
    EXPECT_EQ(restoring->fields().notice, expected);
  }
}

TEST_F(UploadSessionTest, OpenFailuresBecomeConnectTextsAndGiveTheLockUp) {
  struct Case {
    base::Failure failure;
    text::ConnectFailure expected;
  };
  const Case cases[] = {
      {base::Failure::of(engine::NetworkError{engine::NetworkIssue::Offline, "x"}),
       text::ConnectFailure::offline},
      {base::Failure::of(http(404, "")), text::ConnectFailure::rejected},
      {base::Failure::of(http(401, "")), text::ConnectFailure::rejected},
      {base::Failure::of(http(410, "")), text::ConnectFailure::rejected},
      {base::Failure::of(http(402, "")), text::ConnectFailure::failed},
      {base::Failure::of(http(500, "")), text::ConnectFailure::failed},
      {base::Failure::message("Invalid receiver response"), text::ConnectFailure::failed},
      // The engine's own session file, not the network.
      {platform::damaged_file(base::Failure::message("EOF while parsing")).wrap("x"),
       text::ConnectFailure::damaged},
      {base::Failure::of(platform::FileReadError{platform::FileTrouble::unreadable},
                         base::Failure::os(EIO)),
       text::ConnectFailure::unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure.text());
    EXPECT_EQ(connect_failure_of(c.failure), c.expected);
  }

  open_answer_ = base::fail(base::Failure::of(http(404, "")));
  auto s = make();
  s->open(kUploadId, std::nullopt);
  settle(*s);
  EXPECT_EQ(*s->fields().notice,
            (view::Notice{NoticeTone::error,
                          text::connect_failure_text(text::ConnectFailure::rejected)}));
  EXPECT_FALSE(s->holds_lock());
  EXPECT_FALSE(s->options());
  EXPECT_TRUE(platform::lock_session_file(base()).has_value());
}

TEST_F(UploadSessionTest, OpenAppliesTheDeliveryStateOnTheStorage) {
  using K = engine::RemoteDeliveryState::Kind;
  struct Case {
    K kind;
    bool started_marker;
    UploadPhase phase;
    std::optional<UploadStatus> status;
    std::string status_text;
    std::optional<std::string> notice;
  };
  const Case cases[] = {
      {K::not_started, false, UploadPhase::ready, UploadStatus::not_started,
       current_text("session.destination_confirmed"), std::nullopt},
      {K::started, false, UploadPhase::ready, UploadStatus::not_started,
       current_text("session.destination_confirmed"), current_text("session.already_started")},
      {K::verifying, true, UploadPhase::paused, UploadStatus::paused, current_text("session.found"),
       std::nullopt},
      {K::received, false, UploadPhase::received, UploadStatus::received,
       current_text("progress.received"), std::nullopt},
      {K::failed, false, UploadPhase::stopped, UploadStatus::refused,
       text::destination_refusal_text(text::refusal_reason_text("Missing DCP file: a.mxf")),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    if (c.started_marker) {
      ASSERT_TRUE(state::write_session_started(base()));
    }
    engine::DeliveryOverview overview;
    overview.company.name = "Cinema";
    overview.state = {c.kind, "Missing DCP file: a.mxf"};
    open_answer_ = overview;
    auto s = make();
    s->open(kUploadId, std::nullopt);
    settle(*s);
    EXPECT_EQ(s->fields().phase, c.phase);
    EXPECT_EQ(s->upload_status(), c.status);
    EXPECT_EQ(s->fields().status_text, c.status_text);
    EXPECT_EQ(s->fields().notice ? std::optional(s->fields().notice->text) : std::nullopt,
              c.notice);
    ASSERT_TRUE(saved());
    EXPECT_EQ(saved()->status, *c.status);
    EXPECT_EQ(saved()->recipient, "Cinema");
    auto pointer = testing::read_file(dir_ / "last-session");
    EXPECT_EQ(pointer, kUploadId);
  }
}

// How a run ends, from the events it sent and how the engine returned.
TEST_F(UploadSessionTest, RunOutcomes) {
  using E = TransferEvent;
  const base::Result<void> ok;
  const auto failed = [](base::Failure f) -> base::Result<void> { return base::fail(f); };
  const auto inventory = E{E::InventoryReady{{{"a.mxf", 100}, {"b.mxf", 50}}, 2, 150}};
  struct Case {
    std::string name;
    bool source_check;
    Script script;
    UploadPhase phase;
    UploadStatus status;
    std::string status_text;
    std::optional<view::Notice> notice;
    StepState source_step;
    StepState arrival_step;
  };
  const std::string missing = "Missing DCP file: reel/a.mxf";
  const auto unavailable = orvanta::testing::error_body_forms("authorization_unavailable");
  const Case cases[] = {
      {"paused", true,
       {{E{E::SourceCheckStarted{}}, E{E::SourceCheckPassed{}}, inventory,
         E{E::UploadProgress{"a.mxf", 50, 150, 0, 2, 50, 50, 100}}, E{E::TransferPaused{}}},
        ok},
       UploadPhase::paused, UploadStatus::paused, current_text("progress.paused"), std::nullopt,
       StepState::done, StepState::pending},
      {"storage refusal", true,
       {{inventory, E{E::PartRefused{"a.mxf", 1, 503, false}}},
        failed(base::Failure::message("x"))},
       UploadPhase::stopped, UploadStatus::interrupted, text::storage_refused_text(503, false),
       view::Notice{NoticeTone::warning, text::storage_refused_text(503, false)},
       StepState::pending, StepState::pending},
      {"interrupted", true,
       {{E{E::SourceCheckStarted{}}}, failed(base::Failure::message("x"))},
       UploadPhase::stopped, UploadStatus::interrupted, current_text("progress.interrupted"),
       view::Notice{NoticeTone::warning, current_text("progress.interrupted")},
       StepState::interrupted, StepState::pending},
      {"authorization unavailable over a storage refusal", true,
       {{inventory, E{E::PartRefused{"a.mxf", 1, 403, false}}},
        failed(service_refusal(403, unavailable[0]))},
       UploadPhase::stopped, UploadStatus::interrupted,
       current_text("error.authorization_unavailable"),
       view::Notice{NoticeTone::error, current_text("error.authorization_unavailable")},
       StepState::pending, StepState::pending},
      {"authorization unavailable over a storage refusal (code member)", true,
       {{inventory, E{E::PartRefused{"a.mxf", 1, 403, false}}},
        failed(service_refusal(403, unavailable[1]))},
       UploadPhase::stopped, UploadStatus::interrupted,
       current_text("error.authorization_unavailable"),
       view::Notice{NoticeTone::error, current_text("error.authorization_unavailable")},
       StepState::pending, StepState::pending},
      {"authorization unavailable over a storage refusal (detail member)", true,
       {{inventory, E{E::PartRefused{"a.mxf", 1, 403, false}}},
        failed(service_refusal(403, unavailable[2]))},
       UploadPhase::stopped, UploadStatus::interrupted,
       current_text("error.authorization_unavailable"),
       view::Notice{NoticeTone::error, current_text("error.authorization_unavailable")},
       StepState::pending, StepState::pending},
      // A state database or journal there but unreadable, as the one check
      // says: the run stops, with the warning that the file's rights come
      // first, whether the upload had begun or not.
      {"a saved file that cannot be read", true,
       {{E{E::SourceCheckStarted{}}, E{E::SourceCheckPassed{}}, inventory},
        failed(platform::check_local_file("/proc/self/mem").error().wrap("x"))},
       UploadPhase::stopped, UploadStatus::interrupted, current_text("session.unreadable"),
       view::Notice{NoticeTone::warning, current_text("session.unreadable")},
       StepState::done, StepState::pending},
      {"a saved file that cannot be read, before the upload began", true,
       {{E{E::SourceCheckStarted{}}},
        failed(platform::check_local_file("/proc/self/mem").error().wrap("x"))},
       UploadPhase::stopped, UploadStatus::interrupted, current_text("session.unreadable"),
       view::Notice{NoticeTone::warning, current_text("session.unreadable")},
       StepState::interrupted, StepState::pending},
      {"another code is no authorization loss", true,
       {{}, failed(service_refusal(403, R"({"detail":{"code":"Authorization_unavailable"}})"))},
       UploadPhase::stopped, UploadStatus::interrupted, current_text("progress.interrupted"),
       view::Notice{NoticeTone::warning, current_text("progress.interrupted")},
       StepState::pending, StepState::pending},
      {"refused by the source check", true,
       {{E{E::SourceCheckStarted{}}, E{E::ValidationFailed{missing, false}}},
        failed(base::Failure::message(missing))},
       UploadPhase::stopped, UploadStatus::interrupted,
       current_text("refusal.source",
                    {{"reason", text::capitalize_first(text::refusal_reason_text(missing))}}),
       std::nullopt, StepState::failed, StepState::pending},
      {"refused during the upload without the source check", false,
       {{E{E::SourceCheckSkipped{}}, E{E::ValidationFailed{missing, false}}},
        failed(base::Failure::message(missing))},
       UploadPhase::stopped, UploadStatus::interrupted,
       current_text("refusal.upload", {{"reason", text::refusal_reason_text(missing)}}),
       std::nullopt, StepState::skipped, StepState::pending},
      {"too large", true,
       {{E{E::ValidationFailed{"dcp_too_large_for_kind", false}}},
        failed(base::Failure::of(http(422, "dcp_too_large_for_kind")))},
       UploadPhase::stopped, UploadStatus::refused, text::too_large_refusal_text(std::nullopt, 0),
       std::nullopt, StepState::failed, StepState::pending},
      {"refused on arrival", true,
       {{inventory, E{E::ArrivalCheckStarted{0, 0}}, E{E::ValidationFailed{missing, true}}},
        failed(base::Failure::message(missing))},
       UploadPhase::stopped, UploadStatus::refused,
       text::destination_refusal_text(text::refusal_reason_text(missing)), std::nullopt,
       StepState::pending, StepState::failed},
      {"received", true,
       {{inventory, E{E::ArrivalCheckStarted{5, 10}}, E{E::DeliveryReceived{}}}, ok},
       UploadPhase::received, UploadStatus::received, current_text("progress.received"),
       std::nullopt, StepState::pending, StepState::done},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    auto s = opened();
    s->set_source_check(c.source_check);
    run(*s, c.script);
    EXPECT_EQ(s->fields().phase, c.phase);
    EXPECT_EQ(s->upload_status(), c.status);
    EXPECT_EQ(s->fields().status_text, c.status_text);
    EXPECT_EQ(s->fields().notice, c.notice);
    EXPECT_EQ(s->fields().source_check_step, c.source_step);
    EXPECT_EQ(s->fields().arrival_step, c.arrival_step);
    EXPECT_FALSE(s->fields().job_running);
    EXPECT_EQ(busy_->holders(), 0u);
    ASSERT_TRUE(saved());
    EXPECT_EQ(saved()->status, c.status);
    if (c.status == UploadStatus::refused) {
      EXPECT_EQ(saved()->refusal, c.status_text);
      // A refused upload cannot be started again.
      script_ = {};
      s->start();
      EXPECT_FALSE(s->fields().job_running);
    }
    EXPECT_EQ(last_run_->local_validation, c.source_check);
  }
}

TEST_F(UploadSessionTest, EventsUpdateProgressAndNetworkCause) {
  using E = TransferEvent;
  auto s = opened();
  auto apply = [&](E e) { s->handle_message(SessionMessage{SessionMessage::Progress{std::move(e)}}); };
  apply(E{E::InventoryReady{{{"a.mxf", 100}, {"a.mxf", 5}}, 2, 105}});
  EXPECT_EQ(s->fields().files, (std::vector<FileProgress>{{"a.mxf", 100, 0, false},
                                                          {"a.mxf", 5, 0, false}}));
  EXPECT_TRUE(state::session_started(base()));
  EXPECT_EQ(s->fields().status_text,
            text::translate_count("transfer.files", 2, {{"size", text::format_size(105)}}));

  apply(E{E::NetworkWaiting{5, 0, engine::NetworkIssue::Offline}});
  apply(E{E::NetworkWaiting{10, 5, engine::NetworkIssue::Offline}});
  EXPECT_EQ(s->fields().network_issue, engine::NetworkIssue::Offline);
  EXPECT_EQ(s->fields().status_text,
            text::network_waiting_text(engine::NetworkIssue::Offline, 10));
  apply(E{E::UploadProgress{"a.mxf", 150, 105, 1, 2, 150, 400, 100}});
  EXPECT_FALSE(s->fields().network_issue);
  EXPECT_EQ(s->fields().files[0], (FileProgress{"a.mxf", 100, 100, true}));
  EXPECT_FALSE(s->fields().files[1].touched);
  apply(E{E::UploadProgress{"elsewhere.mxf", 10, 20, 1, 2, 10, 10, 10}});
  EXPECT_EQ(s->fields().completed_bytes, 10u);
  EXPECT_EQ(s->fields().total_bytes, 20u);
  EXPECT_FLOAT_EQ(s->fields().fraction, 0.5f);

  apply(E{E::ArrivalCheckStarted{0, 0}});
  EXPECT_FALSE(s->fields().arrival_progress);
  apply(E{E::InventoryReady{{}, 0, 0}});
  EXPECT_TRUE(s->fields().files.empty());
}

TEST_F(UploadSessionTest, LongRefusalDetailsAreCutBeforeTheyAreRead) {
  auto s = opened();
  const std::string detail = "Missing DCP file: " + std::string(5000, 'x');
  s->handle_message(SessionMessage{SessionMessage::Progress{
      TransferEvent{TransferEvent::ValidationFailed{detail, true}}}});
  EXPECT_EQ(s->fields().status_text,
            text::destination_refusal_text(text::refusal_reason_text(detail.substr(0, 1024))));
}

TEST_F(UploadSessionTest, StatusFileThrottle) {
  auto s = make();
  s->open(kUploadId, std::nullopt);
  settle(*s);
  s->folder_chosen(dir_ / "DCP");
  script_ = {{}, {}};
  auto progress = [&](std::uint64_t done) {
    s->handle_message(SessionMessage{SessionMessage::Progress{
        TransferEvent{TransferEvent::UploadProgress{"a.mxf", done, 1'000'000, 0, 1, done, done, 1'000'000}}}});
    return saved()->completed_bytes;
  };
  // The scripted run returns at once; its WorkerStopped stays in the channel
  // until the test drains it, so the session counts as running meanwhile.
  s->start();
  ASSERT_TRUE(s->fields().job_running);
  s->handle_message(SessionMessage{SessionMessage::Progress{
      TransferEvent{TransferEvent::InventoryReady{{{"a.mxf", 1'000'000}}, 1, 1'000'000}}}});
  EXPECT_EQ(progress(100'000), 100'000u);  // the status changed: written
  EXPECT_EQ(progress(109'999), 100'000u);  // less than 1 %
  EXPECT_EQ(progress(110'000), 110'000u);  // 1 % of the total
  EXPECT_EQ(progress(110'001), 110'000u);
  monotonic_.advance(std::chrono::seconds(59));
  EXPECT_EQ(progress(110'002), 110'000u);
  monotonic_.advance(std::chrono::seconds(1));
  EXPECT_EQ(progress(110'003), 110'003u);  // a minute later any change

  settle(*s);  // the run ends cleanly: paused
  ASSERT_EQ(saved()->status, UploadStatus::paused);
  monotonic_.advance(std::chrono::minutes(5));
  s->handle_message(SessionMessage{SessionMessage::Progress{
      TransferEvent{TransferEvent::UploadProgress{"a.mxf", 500'000, 1'000'000, 0, 1, 1, 1, 1}}}});
  // Progress makes the phase uploading but no run is going: still paused, not rewritten.
  EXPECT_EQ(saved()->completed_bytes, 110'003u);
}

TEST_F(UploadSessionTest, RestoreInEverySavedStatus) {
  struct Case {
    UploadStatus saved;
    bool before_upload;
    std::optional<std::string> refusal;
    UploadPhase phase;
    UploadStatus status;
    std::string status_text;
  };
  const std::string restored = current_text("session.restored");
  const Case cases[] = {
      {UploadStatus::not_started, false, {}, UploadPhase::ready, UploadStatus::not_started, restored},
      {UploadStatus::running, false, {}, UploadPhase::paused, UploadStatus::paused, restored},
      {UploadStatus::waiting_network, false, {}, UploadPhase::paused, UploadStatus::paused, restored},
      {UploadStatus::verifying, false, {}, UploadPhase::paused, UploadStatus::paused, restored},
      {UploadStatus::paused, false, {}, UploadPhase::paused, UploadStatus::paused, restored},
      {UploadStatus::interrupted, false, {}, UploadPhase::stopped, UploadStatus::interrupted, restored},
      {UploadStatus::received, false, {}, UploadPhase::received, UploadStatus::received,
       current_text("progress.received")},
      {UploadStatus::refused, true, "Too large.", UploadPhase::stopped, UploadStatus::refused,
       "Too large."},
      {UploadStatus::refused, false, std::nullopt, UploadPhase::stopped, UploadStatus::refused,
       current_text("refusal.destination_default")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(state::upload_status_text(c.saved)) + (c.before_upload ? " before" : ""));
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    test::write_saved_session(base(), engine::Company{"c", "Cinema", nullptr});
    ASSERT_TRUE(state::write_session_folder(base(), (dir_ / "DCP").string()));
    // Begun uploads have their marker.
    if (c.saved != UploadStatus::not_started) {
      ASSERT_TRUE(state::write_session_started(base()));
    }
    state::SavedStatus status;
    status.recipient = "Cinema";
    status.total_bytes = 1000;
    status.completed_bytes = 2000;  // more than the total: read as the total
    status.status = c.saved;
    status.refusal = c.refusal;
    status.before_upload = c.before_upload;
    ASSERT_TRUE(state::write_saved_status(base(), status));

    auto s = make();
    ASSERT_EQ(s->restore(kUploadId), RestoreResult::restored);
    EXPECT_EQ(s->fields().phase, c.phase);
    EXPECT_EQ(s->upload_status(), c.status);
    EXPECT_EQ(s->fields().status_text, c.status_text);
    EXPECT_EQ(s->fields().completed_bytes, 1000u);
    EXPECT_EQ(s->options()->folder, dir_ / "DCP");
    EXPECT_TRUE(s->holds_lock());
  }
}

// A status file that exists but cannot be read (here a link to a file whose
// read fails with EIO, since these tests may run with every access right)
// holds what is kept nowhere else: no message of a run may write over it,
// and once it reads again, what it holds comes back.
TEST_F(UploadSessionTest, AnUnreadableStatusFileIsNeverWrittenOver) {
  test::write_saved_session(base(), engine::Company{"c", "Cinema", nullptr});
  ASSERT_TRUE(state::write_session_folder(base(), (dir_ / "DCP").string()));
  ASSERT_TRUE(state::write_session_started(base()));
  const fs::path status_file = state::status_file_path(base());
  fs::create_symlink("/proc/self/mem", status_file);

  auto s = make();
  ASSERT_EQ(s->restore(kUploadId), RestoreResult::restored);
  EXPECT_TRUE(s->status_file_blocked());
  EXPECT_EQ(s->fields().notice,
            (view::Notice{NoticeTone::warning, current_text("session.unreadable")}));
  run(*s, {{TransferEvent{TransferEvent::InventoryReady{{{"a.mxf", 1000}}, 1, 1000}}}, {}});
  EXPECT_TRUE(fs::is_symlink(status_file));

  // Readable again (the access rights were mended): the received upload it
  // holds is what the session shows, and no later message turns it back.
  fs::remove(status_file);
  state::SavedStatus received;
  received.recipient = "Cinema";
  received.total_bytes = 1000;
  received.completed_bytes = 1000;
  received.status = UploadStatus::received;
  ASSERT_TRUE(state::write_saved_status(base(), received));
  s->persist_status();
  EXPECT_FALSE(s->status_file_blocked());
  EXPECT_EQ(s->upload_status(), UploadStatus::received);
  EXPECT_EQ(saved()->status, UploadStatus::received);
  EXPECT_EQ(saved()->completed_bytes, 1000u);
}

// A damaged status file is kept under a new name and a fresh one replaces it.
TEST_F(UploadSessionTest, ADamagedStatusFileIsSetAside) {
  test::write_saved_session(base(), engine::Company{"c", "Cinema", nullptr});
  const fs::path status_file = state::status_file_path(base());
  { std::ofstream(status_file) << "{\"status\":"; }
  auto s = make();
  ASSERT_EQ(s->restore(kUploadId), RestoreResult::restored);
  EXPECT_FALSE(s->status_file_blocked());
  s->persist_status();
  ASSERT_TRUE(saved());
  std::ifstream aside(fs::path(status_file) += ".damaged");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "{\"status\":");
}

TEST_F(UploadSessionTest, RestoreRefusals) {
  auto s = make();
  EXPECT_EQ(s->restore(kUploadId), RestoreResult::unreadable);  // no saved session
  EXPECT_EQ(s->restore("not-an-id"), RestoreResult::unreadable);
  test::write_saved_session(base());
  {
    test::LockHolder other(base());
    EXPECT_EQ(s->restore(kUploadId), RestoreResult::held_elsewhere);
    EXPECT_FALSE(s->session_record());
  }
  // Not begun and no folder: restored, but nothing to start until one is chosen.
  ASSERT_EQ(s->restore(kUploadId), RestoreResult::restored);
  EXPECT_EQ(s->fields().phase, UploadPhase::ready);
  s->start();
  EXPECT_FALSE(s->fields().job_running);
  s->folder_chosen(dir_ / "DCP");
  EXPECT_EQ(s->fields().status_text, current_text("folder.selected"));
  EXPECT_EQ(state::read_session_folder(base()), dir_ / "DCP");
  s->start();
  EXPECT_TRUE(s->fields().job_running);
  settle(*s);
}

// A begun upload whose saved folder is lost (empty, not UTF-8, a folder in
// its place, a place that is gone) can be given its folder again, and then
// resumed.
TEST_F(UploadSessionTest, ABegunUploadWithALostFolderTakesANewChoice) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& gone)> lose;
    bool gone;  // the folder is known but no longer there
  };
  const Case cases[] = {
      {"empty", [](const fs::path& file, const fs::path&) { std::ofstream(file) << ""; }, false},
      {"not UTF-8", [](const fs::path& file, const fs::path&) { std::ofstream(file) << "a\xff"; },
       false},
      {"a folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); },
       false},
      {"gone",
       [](const fs::path& file, const fs::path& gone) { std::ofstream(file) << gone.string(); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path());
    fs::create_directories(dir_ / "DCP");
    test::write_saved_session(base());
    ASSERT_TRUE(state::write_session_started(base()));
    const fs::path gone = dir_ / "Gone";
    c.lose(state::companion_path(base(), "folder"), gone);
    auto s = make();
    ASSERT_EQ(s->restore(kUploadId), RestoreResult::restored);
    EXPECT_EQ(s->fields().folder_lost, !c.gone);
    if (c.gone) {
      // The folder is looked at by the run's job, never by the caller.
      s->start();
      EXPECT_TRUE(s->fields().job_running);
      EXPECT_FALSE(s->fields().notice);
      settle(*s);
      EXPECT_TRUE(s->fields().folder_lost);
      EXPECT_EQ(s->fields().phase, UploadPhase::paused);
      EXPECT_EQ(s->fields().notice,
                (view::Notice{NoticeTone::error,
                              current_text("folder.missing_begun", {{"path", gone.string()}})}));
    }
    s->folder_chosen(dir_ / "DCP");
    EXPECT_EQ(s->options()->folder, dir_ / "DCP");
    EXPECT_FALSE(s->fields().folder_lost);
    EXPECT_EQ(state::read_session_folder(base()), dir_ / "DCP");
    s->start();
    EXPECT_TRUE(s->fields().job_running);
    settle(*s);
    // Once known, the folder stays.
    s->folder_chosen(dir_ / "Other");
    EXPECT_EQ(s->options()->folder, dir_ / "DCP");
  }
}

// The engine's state binds the folder an upload began from and refuses every
// run from another one: a begun upload whose folder went away, or whose
// saved choice was lost, takes back only that folder (also reached through a
// link), never a copy of the DCP at another place, and says which folder it
// waits for. A new upload keeps its free choice while its state binds none.
TEST_F(UploadSessionTest, AnUploadTakesBackOnlyTheFolderItsStateIsBoundTo) {
  using E = TransferEvent;
  struct Case {
    const char* name;
    bool begun;
    bool bound;       // the engine's state binds the folder (the service took the manifest)
    bool saved_lost;  // the saved choice is lost, rather than the folder gone
    const char* chosen;
    bool taken;
  };
  const Case cases[] = {
      {"gone, a copy elsewhere", true, true, false, "Copy", false},
      {"gone, the same one back", true, true, false, "DCP", true},
      {"gone, the same one through a link", true, true, false, "Link", true},
      {"saved choice lost, a copy", true, true, true, "Copy", false},
      {"saved choice lost, the same one", true, true, true, "DCP", true},
      {"not begun, nothing bound", false, false, false, "Copy", true},
      {"not begun, bound by a first run cut short", false, true, false, "Copy", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.path());
    for (const char* name : {"DCP", "Copy"}) {
      fs::create_directories(dir_ / name);
      testing::write_file(dir_ / name / "ASSETMAP.xml", "<AssetMap/>");
    }
    fs::create_directory_symlink(dir_ / "DCP", dir_ / "Link");
    const std::string bound = fs::canonical(dir_ / "DCP").string();
    test::write_saved_session(base());
    if (c.begun) {
      ASSERT_TRUE(state::write_session_started(base()));
    }
    ASSERT_TRUE(state::write_session_folder(base(), c.saved_lost ? "" : (dir_ / "DCP").string()));
    if (c.bound) {
      auto engine_state = engine::UploadState::open(base(), "http://127.0.0.1:9", "delivery-1", "");
      ASSERT_TRUE(engine_state);
      ASSERT_TRUE(engine_state->bind_folder(engine::folder_binding(bound)));
    }
    auto s = make();
    ASSERT_EQ(s->restore(kUploadId), RestoreResult::restored);
    const fs::path saved_before = state::read_session_folder(base());
    if (c.begun && !c.saved_lost) {
      // The disk goes away: the upload waits for that folder.
      fs::rename(dir_ / "DCP", dir_ / "Away");
      s->start();
      settle(*s);
      const view::Notice waiting{
          NoticeTone::error,
          current_text("folder.missing_begun", {{"path", (dir_ / "DCP").string()}})};
      EXPECT_EQ(s->fields().notice, waiting);
      const view::Card card = view::upload_card(text::Language::en, view::upload_state(*s, {}));
      const auto* transfer = std::get_if<view::TransferView>(&card);
      ASSERT_NE(transfer, nullptr);
      EXPECT_EQ(transfer->notice, waiting);
      if (c.taken) fs::rename(dir_ / "Away", dir_ / "DCP");
    }

    s->folder_chosen(dir_ / c.chosen);
    if (c.taken) {
      EXPECT_FALSE(s->fields().folder_lost);
      EXPECT_FALSE(s->fields().notice);
      EXPECT_EQ(s->options()->folder, dir_ / c.chosen);
      EXPECT_EQ(state::read_session_folder(base()), dir_ / c.chosen);
    } else {
      EXPECT_EQ(s->fields().notice,
                (view::Notice{NoticeTone::error,
                              current_text("folder.begun_from", {{"path", bound}})}));
      EXPECT_EQ(s->options()->folder, saved_before);
      EXPECT_EQ(state::read_session_folder(base()), saved_before);
      EXPECT_EQ(s->fields().folder_lost, c.begun);
      // With the folder back in its place the upload goes on from it.
      if (fs::exists(dir_ / "Away")) fs::rename(dir_ / "Away", dir_ / "DCP");
      if (c.saved_lost) s->folder_chosen(dir_ / "DCP");
    }
    run(*s, {{E{E::TransferPaused{}}}, {}});
    ASSERT_TRUE(last_run_);
    const fs::path from = c.taken ? dir_ / c.chosen : dir_ / "DCP";
    EXPECT_EQ(fs::canonical(last_run_->folder), fs::canonical(from));
    last_run_.reset();
  }
}

// A resume whose folder is not there gives back all that its start changed:
// the steps, the notices of ignored and cloud files, the progress.
TEST_F(UploadSessionTest, AResumeWithoutItsFolderLeavesTheUploadAsItWas) {
  using E = TransferEvent;
  auto s = opened();
  s->set_source_check(false);
  run(*s, {{E{E::SourceCheckSkipped{}}, E{E::InventoryReady{{{"a.mxf", 100}}, 1, 100}},
            E{E::InventoryIgnored{{"notes.txt"}, 1}}, E{E::InventoryInCloud{{"b.mxf"}, 1, 7}},
            E{E::UploadProgress{"a.mxf", 40, 100, 0, 1, 40, 40, 100}}, E{E::TransferPaused{}}},
           {}});
  const UploadFields before = s->fields();
  ASSERT_EQ(before.phase, UploadPhase::paused);
  ASSERT_EQ(before.source_check_step, StepState::skipped);
  ASSERT_TRUE(before.ignored);

  fs::remove_all(dir_ / "DCP");
  s->start();
  settle(*s);
  const UploadFields& after = s->fields();
  EXPECT_EQ(after.phase, UploadPhase::paused);
  EXPECT_EQ(after.source_check_step, StepState::skipped);
  EXPECT_EQ(after.arrival_step, before.arrival_step);
  ASSERT_TRUE(after.ignored);
  EXPECT_EQ(after.ignored->paths, before.ignored->paths);
  EXPECT_EQ(after.cloud_files, before.cloud_files);
  EXPECT_EQ(after.current_path, before.current_path);
  EXPECT_FLOAT_EQ(after.fraction, before.fraction);
  EXPECT_TRUE(after.folder_lost);
  const std::string missing =
      current_text("folder.missing_begun", {{"path", (dir_ / "DCP").string()}});
  EXPECT_EQ(after.notice, (view::Notice{NoticeTone::error, missing}));
  EXPECT_EQ(after.status_text, missing);
  ASSERT_TRUE(saved());
  EXPECT_EQ(saved()->status, UploadStatus::paused);
  ASSERT_TRUE(saved()->ignored);
  EXPECT_EQ(saved()->ignored->paths, before.ignored->paths);
}

// A folder that goes away while its upload runs (a disk unplugged) is named
// as soon as the run fails, on the transfer card that waits for it; with the
// folder back, the upload resumes.
TEST_F(UploadSessionTest, AFolderThatGoesAwayDuringTheRunIsNamedAtOnce) {
  using E = TransferEvent;
  auto s = opened();
  run(*s, {{E{E::SourceCheckStarted{}}, E{E::SourceCheckPassed{}},
            E{E::InventoryReady{{{"a.mxf", 100}}, 1, 100}},
            E{E::UploadProgress{"a.mxf", 40, 100, 0, 1, 40, 40, 100}}},
           base::fail(base::Failure::os(EIO).wrap("Cannot read a.mxf")),
           [&] { fs::remove_all(dir_ / "DCP"); }});
  const std::string missing =
      current_text("folder.missing_begun", {{"path", (dir_ / "DCP").string()}});
  EXPECT_EQ(s->fields().notice, (view::Notice{NoticeTone::error, missing}));
  EXPECT_TRUE(s->fields().folder_lost);
  EXPECT_EQ(s->fields().phase, UploadPhase::stopped);
  EXPECT_EQ(s->upload_status(), UploadStatus::interrupted);
  const view::Card card = view::upload_card(text::Language::en, view::upload_state(*s, {}));
  const auto* transfer = std::get_if<view::TransferView>(&card);
  ASSERT_NE(transfer, nullptr);
  EXPECT_EQ(transfer->resume_label, current_text("transfer.retry"));
  EXPECT_TRUE(transfer->can_resume);
  EXPECT_EQ(transfer->notice, (view::Notice{NoticeTone::error, missing}));

  fs::create_directories(dir_ / "DCP");
  run(*s, {{E{E::TransferPaused{}}}, {}});
  EXPECT_EQ(last_run_->folder, dir_ / "DCP");
  EXPECT_EQ(s->upload_status(), UploadStatus::paused);
}

// A run that stopped on a saved file it cannot read reads interrupted and
// offers to try again, with the warning that says what to mend first.
TEST_F(UploadSessionTest, ARunStoppedOnAnUnreadableFileShowsAsInterrupted) {
  using E = TransferEvent;
  auto s = opened();
  run(*s, {{E{E::InventoryReady{{{"a.mxf", 100}}, 1, 100}}},
           base::fail(platform::check_local_file("/proc/self/mem").error().wrap("x"))});
  const view::Card card = view::upload_card(text::Language::en, view::upload_state(*s, {}));
  const auto* transfer = std::get_if<view::TransferView>(&card);
  ASSERT_NE(transfer, nullptr);
  EXPECT_EQ(transfer->title, current_text("transfer.interrupted"));
  EXPECT_EQ(transfer->resume_label, current_text("transfer.retry"));
  EXPECT_TRUE(transfer->can_resume);
  EXPECT_EQ(transfer->notice,
            (view::Notice{NoticeTone::warning, current_text("session.unreadable")}));
}

// A write cut short (the program killed) leaves its temporary file, which
// for the engine's session file holds the storage's token: taking the
// upload up again, once its lock is held, removes those of this upload, and
// only those.
TEST_F(UploadSessionTest, TakingTheUploadUpClearsTheTemporaryFilesOfCutWrites) {
  const std::string id = kUploadId;
  const std::string left[] = {id + ".session.json.tmp-Ab3xY9", id + ".status.json.tmp-000000",
                              id + ".folder.tmp-zzzzzz", id + ".pointer.tmp-Q1w2E3"};
  const std::string kept[] = {
      id + ".session.json.tmp",
      id + ".status.json.tmp-abc",
      id + ".status.json.tmp-abcdefg",
      id + ".status.json.tmp-ab-def",
      id + ".download.json.tmp-ABCDEF",
      "3f2a9c1e-0b7d-4e5a-9c3b-1a2b3c4d5e60.session.json.tmp-ABCDEF",
      "last-session",
      "preferences.json.tmp-ABCDEF",
  };
  test::write_saved_session(base());
  for (const auto& name : left) testing::write_file(dir_ / name, "{\"token\":\"t\"}");
  for (const auto& name : kept) testing::write_file(dir_ / name, "{}");
  {
    test::LockHolder other(base());
    ASSERT_EQ(make()->restore(kUploadId), RestoreResult::held_elsewhere);
    for (const auto& name : left) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  }
  auto s = make();
  ASSERT_EQ(s->restore(kUploadId), RestoreResult::restored);
  for (const auto& name : left) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir_ / name)) << name;

  // Opening the delivery takes it up too.
  s.reset();
  for (const auto& name : left) testing::write_file(dir_ / name, "{}");
  auto opening = make();
  opening->open(kUploadId, std::nullopt);
  for (const auto& name : left) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
  settle(*opening);
}

// A saved folder file that is there but cannot be read is kept when the DCP
// is chosen again, and the person reads why, as for the other saved files.
TEST_F(UploadSessionTest, AnUnreadableSavedFolderIsKeptAndSaidSo) {
  fs::create_directories(dir_ / "DCP");
  test::write_saved_session(base());
  ASSERT_TRUE(state::write_session_started(base()));
  const fs::path file = state::companion_path(base(), "folder");
  fs::create_symlink("/proc/self/mem", file);
  auto s = make();
  ASSERT_EQ(s->restore(kUploadId), RestoreResult::restored);
  s->folder_chosen(dir_ / "DCP");
  EXPECT_EQ(s->fields().notice,
            (view::Notice{NoticeTone::error, current_text("session.unreadable")}));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
}

// A new folder clears a too-large refusal; the status file says so at once,
// so a restart in between does not bring the refusal back.
TEST_F(UploadSessionTest, ANewFolderThatClearsARefusalIsSavedAtOnce) {
  using E = TransferEvent;
  auto s = opened();
  run(*s, {{E{E::ValidationFailed{"dcp_too_large_for_kind", false}}},
           base::fail(base::Failure::of(http(422, "dcp_too_large_for_kind")))});
  ASSERT_EQ(saved()->status, UploadStatus::refused);
  fs::create_directories(dir_ / "Smaller");
  s->folder_chosen(dir_ / "Smaller");
  EXPECT_EQ(s->upload_status(), UploadStatus::not_started);
  EXPECT_EQ(saved()->status, UploadStatus::not_started);
  EXPECT_FALSE(saved()->refusal);
}

TEST_F(UploadSessionTest, FolderChoices) {
  auto s = opened(false);
  s->folder_chosen(std::nullopt);
  EXPECT_TRUE(s->options()->folder.empty());
  s->folder_chosen(fs::path(std::string("bad\xff-name")));
  EXPECT_EQ(*s->fields().notice,
            (view::Notice{NoticeTone::error, current_text("folder.path_unusable")}));
  s->folder_chosen(dir_ / "DCP");
  EXPECT_FALSE(s->fields().notice);
  EXPECT_EQ(s->options()->folder, dir_ / "DCP");
  // Once begun, the folder stays.
  s->handle_message(SessionMessage{SessionMessage::Progress{
      TransferEvent{TransferEvent::InventoryReady{{}, 0, 0}}}});
  s->folder_chosen(dir_ / "Other");
  EXPECT_EQ(s->options()->folder, dir_ / "DCP");
}

TEST_F(UploadSessionTest, PauseRaisesTheFlagOncePerRun) {
  auto s = opened();
  s->pause();
  EXPECT_FALSE(s->fields().pausing);
  s->start();
  s->pause();
  s->pause();
  EXPECT_TRUE(s->fields().pausing);
  settle(*s);
  EXPECT_FALSE(s->fields().pausing);
}

TEST_F(UploadSessionTest, ArtworkOfAnOldRequestIsDropped) {
  engine::DeliveryOverview overview;
  overview.company.branding = base::JsonValue::object({{"logo_url", "https://img/brand.png"}});
  overview.context.poster_url = "https://img/poster.png";
  open_answer_ = overview;
  auto s = make();
  s->set_logo_url("https://img/first.png");  // no record yet: stored, nothing fetched
  s->open(kUploadId, std::nullopt);
  ASSERT_TRUE(wakes_.until([&] { s->drain_messages(); },
                           [&] { return s->fields().logo && s->fields().poster; }));
  EXPECT_EQ(s->fields().request_generation, 1u);
  {
    std::lock_guard lock(mutex_);
    std::sort(fetched_.begin(), fetched_.end());
    EXPECT_EQ(fetched_, (std::vector<std::string>{"https://img/first.png", "https://img/poster.png"}));
  }
  // The fake image is no picture: no thumbnail, so nothing for the lists.
  EXPECT_FALSE(s->fields().poster_thumbnail);
  EXPECT_FALSE(s->poster_source(kUploadId));

  const std::uint64_t generation = s->fields().artwork_generation;
  s->set_logo_url("https://img/first.png");  // the same address: nothing
  EXPECT_EQ(s->fields().request_generation, 1u);
  s->set_logo_url(std::nullopt);  // back to the branding's logo
  EXPECT_EQ(s->fields().request_generation, 2u);
  EXPECT_FALSE(s->fields().logo);
  // A late answer of the first request changes nothing.
  s->handle_message(artwork_message("data:image/png;base64,OLD", 1, ArtworkKind::logo));
  EXPECT_FALSE(s->fields().logo);
  EXPECT_EQ(s->fields().artwork_generation, generation + 1);
  // Both fetches of the new request end before the fixture goes.
  ASSERT_TRUE(wakes_.until([&] { s->drain_messages(); }, [&] {
    std::lock_guard lock(mutex_);
    return s->fields().logo.has_value() && fetched_.size() == 4;
  }));
  EXPECT_EQ(std::count(fetched_.begin(), fetched_.end(), "https://img/brand.png"), 1);
}

TEST_F(UploadSessionTest, UpdateChecks) {
  auto s = make();
  s->check_updates();
  EXPECT_EQ(s->fields().update_state, UpdateState::not_configured);
  EXPECT_FALSE(s->fields().update_checking);

  // A feed on a port where nothing answers: the check fails.
  auto checker = std::make_shared<updater::UpdateChecker>(
      updater::UpdaterSettings{"http://127.0.0.1:9/releases", "key", {}}, busy_, true);
  auto with = make(checker);
  with->check_updates();
  EXPECT_EQ(with->fields().update_state, UpdateState::checking);
  with->check_updates();  // a second call while the first runs starts nothing
  with->open(kUploadId, std::nullopt);
  EXPECT_FALSE(with->fields().job_running) << "opened during an update check";
  ASSERT_TRUE(wakes_.until([&] { with->drain_messages(); },
                           [&] { return !with->fields().update_checking; }));
  EXPECT_EQ(with->fields().update_state, UpdateState::unavailable);
  EXPECT_FALSE(with->fields().update_offer);
  EXPECT_EQ(checker->checks(), 1u);
}

TEST_F(UploadSessionTest, EngineOptionsNameTheClientAndLeaveDirectDeliveryUnset) {
  auto plain = make();
  const auto options = plain->upload_options(base(), dir_ / "DCP", std::string(kUploadId));
  EXPECT_EQ(options.client, "desktop 1.1.1");
  EXPECT_EQ(options.state, base());
  EXPECT_EQ(options.invitation_id, kUploadId);
  EXPECT_TRUE(options.receiver.empty());
  EXPECT_TRUE(options.delivery.empty());
  EXPECT_TRUE(options.upload_token.empty());
  EXPECT_FALSE(options.grant);
  EXPECT_FALSE(options.max_dcp_bytes);

  ClientConfig config = test::test_config();
  config.build = "42";
  UploadSession built(dir_.path(), config, wakes_.callback(), busy_, nullptr, environment());
  EXPECT_EQ(built.upload_options(base(), {}, std::nullopt).client, "desktop 1.1.1 build 42");

  // A start hands the engine the session's switch and the delivery's limit.
  auto s = opened();
  s->set_source_check(false);
  s->set_size_limit(text::SizeLimit{4'000'000'000, service::DcpKind::trailer, true});
  run(*s, {});
  EXPECT_FALSE(last_run_->local_validation);
  EXPECT_EQ(last_run_->max_dcp_bytes, 4'000'000'000u);
  EXPECT_EQ(last_open_->invitation_id, kUploadId);
}

}  // namespace
}  // namespace orvanta::session
