// The download session against a scripted engine: restore, start, events,
// the job's end, the record throttle, the destination choice and the rules
// of folder names, and the classification of engine failures.
#include "desktop/core/src/session/download_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/core/src/text/format.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/session/session_test_support.h"
#include "desktop/core/tests/text/text_test_support.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/reference_service.h"
#include "testing/src/temp_dir.h"
#include "platform/src/read_file.h"
#include "platform/src/session_lock.h"

namespace orvanta::session {
namespace {

namespace fs = std::filesystem;
namespace ev = engine::download_events;
using service::ServiceError;
using state::DownloadStatus;
using test::kDownloadId;
using test::service_refusal;
using text::current_text;
using FK = DownloadFailure::Kind;
using EK = DownloadError::Kind;

engine::DownloadDetails details(std::string name, std::uint64_t total,
                                std::vector<engine::ShareFile> files = {{"f1", "a.mxf", 10, {}, "ready"}}) {
  engine::DownloadDetails d;
  d.storage_name = std::move(name);
  d.total_bytes = total;
  d.files = std::move(files);
  return d;
}

class DownloadSessionTest : public ::testing::Test {
 protected:
  DownloadSessionTest() : language_(text::Language::en) {}

  std::unique_ptr<DownloadSession> make(std::string id = kDownloadId) {
    SessionEnvironment env;
    env.clocks.monotonic = monotonic_.function();
    env.engine.run_download = [this](const engine::DownloadOptions& options,
                                     const std::atomic<bool>&, engine::DownloadCallback cb) {
      std::lock_guard lock(mutex_);
      last_options_ = options;
      for (std::size_t i = 0; i < events_.size(); ++i) {
        cb(events_[i]);
        while (stepwise_ && acknowledged_.load() <= static_cast<int>(i)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      return result_;
    };
    auto s = std::make_unique<DownloadSession>(std::move(id), data_.path(), nullptr, env);
    s->set_handles(busy_, wakes_.callback());
    s->set_token_source([this]() -> service::ServiceResult<std::string> { return token_; });
    s->set_free_space([this](const fs::path&) -> base::Result<std::uint64_t> { return free_; });
    return s;
  }

  fs::path database() const { return data_ / (std::string(kDownloadId) + ".download.sqlite"); }
  fs::path file(std::string_view extension) const {
    fs::path p = database();
    p.replace_extension(extension);
    return p;
  }

  void run(DownloadSession& s) {
    s.start();
    ASSERT_TRUE(s.busy());
    ASSERT_TRUE(wakes_.until([&] { s.drain_events(); }, [&] { return !s.busy(); }));
  }

  std::optional<state::SavedDownload> record() const {
    auto read = state::read_saved_download(database());
    return read && *read ? **read : std::optional<state::SavedDownload>();
  }

  void write_record(DownloadStatus status, std::optional<std::string> reason = {},
                    std::optional<std::uint64_t> missing = {}) {
    state::SavedDownload r;
    r.title = "Film";
    r.destination = dest_ / "Film_FTR";
    r.bytes = 40;
    r.total_bytes = 100;
    r.status = status;
    r.reason = std::move(reason);
    r.missing_bytes = missing;
    ASSERT_TRUE(state::write_saved_download(database(), r));
  }

  text::testing::ScopedLanguage language_;
  testing::TempDir data_;
  testing::TempDir dest_;
  test::Wakes wakes_;
  test::ManualMonotonic monotonic_;
  std::shared_ptr<state::BusyGuard> busy_ = std::make_shared<state::BusyGuard>();
  std::mutex mutex_;
  std::vector<engine::DownloadRunEvent> events_;
  base::Result<void> result_;
  service::ServiceResult<std::string> token_ = std::string("access-token");
  base::Result<std::uint64_t> free_ = std::uint64_t{1} << 40;
  std::optional<engine::DownloadOptions> last_options_;
  std::atomic<bool> stepwise_{false};
  std::atomic<int> acknowledged_{0};
};

TEST_F(DownloadSessionTest, RestoreFollowsTheSavedStatus) {
  struct Case {
    DownloadStatus saved;
    std::optional<std::string> reason;
    DownloadState state;
    std::optional<DownloadFailure> failure;
    bool files_removed;
  };
  const Case cases[] = {
      {DownloadStatus::running, {}, DownloadState::paused, {}, false},
      {DownloadStatus::waiting, {}, DownloadState::paused, {}, false},
      {DownloadStatus::verifying, {}, DownloadState::paused, {}, false},
      {DownloadStatus::import_failed, {}, DownloadState::paused, {}, false},
      {DownloadStatus::paused, {}, DownloadState::paused, {}, false},
      {DownloadStatus::interrupted, "disk_error", DownloadState::interrupted,
       DownloadFailure::of(FK::disk_error), false},
      {DownloadStatus::interrupted, "something", DownloadState::interrupted, {}, false},
      {DownloadStatus::completed, {}, DownloadState::completed, {}, true},
      {DownloadStatus::revoked, {}, DownloadState::revoked, {}, true},
      {DownloadStatus::expired, {}, DownloadState::expired, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(state::download_status_text(c.saved)));
    write_record(c.saved, c.reason, 7);
    testing::write_file(file("session.json"), "{}");
    testing::write_file(file("lock"), "");
    auto s = make();
    EXPECT_EQ(s->state(), c.state);
    EXPECT_EQ(s->failure(), c.failure);
    EXPECT_EQ(s->destination(), dest_ / "Film_FTR");
    EXPECT_EQ(s->title(), "Film");
    EXPECT_EQ(s->bytes(), 40u);
    EXPECT_EQ(s->missing_bytes(),
              c.state == DownloadState::interrupted ? std::optional<std::uint64_t>(7) : std::nullopt);
    EXPECT_EQ(fs::exists(file("session.json")), !c.files_removed);
    EXPECT_EQ(fs::exists(file("lock")), !c.files_removed);
    EXPECT_TRUE(fs::exists(file("json"))) << "the record stays";
  }
  // Unreadable: a fresh session.
  testing::write_file(file("json"), "{not json");
  EXPECT_EQ(make()->state(), DownloadState::ready);
  // An id that is no UUID names no file at all.
  auto bad = make("../" + std::string(kDownloadId));
  EXPECT_TRUE(bad->database_path().empty());
}

// A restored download shows the record's counts as they stand: the folder
// is not read (it may be on a share that no longer answers), and whatever
// else it holds is not counted as received.
TEST_F(DownloadSessionTest, RestoreTakesTheRecordsCountsAsTheyStand) {
  struct Case {
    const char* name;
    DownloadStatus saved;
    std::vector<std::pair<const char*, std::size_t>> files;  // in Film_FTR
  };
  const Case cases[] = {
      {"other files in a reused folder",
       DownloadStatus::paused,
       {{"a.mxf", 20}, {"b.mxf.part", 11}, {"sub/notes.txt", 29}}},
      {"more than the whole", DownloadStatus::running, {{"a.mxf", 150}}},
      {"less than recorded", DownloadStatus::interrupted, {{"a.mxf", 10}}},
      {"no folder", DownloadStatus::paused, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dest_ / "Film_FTR");
    write_record(c.saved);
    for (const auto& [name, size] : c.files) {
      const fs::path path = dest_ / "Film_FTR" / name;
      fs::create_directories(path.parent_path());
      testing::write_file(path, std::string(size, 'x'));
    }
    auto s = make();
    EXPECT_EQ(s->bytes(), 40u);
    EXPECT_EQ(s->total_bytes(), 100u);
  }
}

TEST_F(DownloadSessionTest, StartIsRefusedWhereItMustNotRun) {
  auto none = make();
  none->start();  // no destination
  EXPECT_FALSE(none->busy());

  for (DownloadStatus status : {DownloadStatus::completed, DownloadStatus::revoked}) {
    write_record(status);
    auto s = make();
    s->start();
    EXPECT_FALSE(s->busy());
  }
  write_record(DownloadStatus::expired);
  auto expired = make();
  run(*expired);
  EXPECT_EQ(expired->state(), DownloadState::paused) << "a clean end of a started run";

  // A choice pending.
  auto choosing = make();
  fs::create_directories(dest_ / "Film_FTR");
  ASSERT_TRUE(std::holds_alternative<DestinationOutcome>(
      choosing->prepare_download_folder(dest_.path(), details("Film_FTR", 100))));
  choosing->start();
  EXPECT_FALSE(choosing->busy());
}

TEST_F(DownloadSessionTest, LockHeldByAnotherProcess) {
  write_record(DownloadStatus::paused);
  auto s = make();
  {
    test::LockHolder other(database());
    s->start();
    EXPECT_FALSE(s->busy());
    EXPECT_EQ(s->error_text(), current_text("list.last_held_elsewhere"));
    EXPECT_EQ(s->state(), DownloadState::paused);
    EXPECT_EQ(busy_->holders(), 0u);
  }
  run(*s);
  EXPECT_FALSE(s->error_text());
}

// Every write of the record is made under the download's lock: while
// another copy of the program holds it, that copy keeps the record.
TEST_F(DownloadSessionTest, TheRecordIsWrittenOnlyUnderTheLock) {
  write_record(DownloadStatus::revoked);
  auto s = make();
  {
    test::LockHolder other(database());
    s->set_remote_state("pending");
    EXPECT_EQ(s->state(), DownloadState::paused);
    EXPECT_EQ(record()->status, DownloadStatus::revoked);
  }
  s->mark_unavailable();
  EXPECT_EQ(s->state(), DownloadState::expired);
  EXPECT_EQ(record()->status, DownloadStatus::expired);
}

// A write cut short (the program killed) leaves its temporary file, which
// for the engine's session file holds the storage's token: the next start,
// once it holds the lock, removes those of this download, and only those.
TEST_F(DownloadSessionTest, AStartClearsTheTemporaryFilesOfCutWrites) {
  const std::string id = kDownloadId;
  const std::string left[] = {id + ".download.session.json.tmp-Ab3xY9",
                              id + ".download.json.tmp-000000"};
  const std::string kept[] = {
      id + ".download.session.json.tmp",
      id + ".download.json.tmp-abc",
      id + ".download.json.tmp-abcdefg",
      id + ".download.json.tmp-ab.def",
      id + ".download.json.tmp-ab_def",
      "7c1d2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e50.download.json.tmp-ABCDEF",
      id + ".status.json.tmp-ABCDEF",
      "preferences.json.tmp-ABCDEF",
  };
  write_record(DownloadStatus::paused);
  for (const auto& name : left) testing::write_file(data_ / name, "{\"token\":\"t\"}");
  for (const auto& name : kept) testing::write_file(data_ / name, "{}");
  const fs::path folder = data_ / (id + ".download.json.tmp-FOLDER");
  fs::create_directory(folder);
  auto s = make();
  {
    test::LockHolder other(database());
    s->start();
    ASSERT_FALSE(s->busy());
    for (const auto& name : left) EXPECT_TRUE(fs::exists(data_ / name)) << name;
  }
  run(*s);
  for (const auto& name : left) EXPECT_FALSE(fs::exists(data_ / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(data_ / name)) << name;
  EXPECT_TRUE(fs::is_directory(folder));
}

// A folder or a link in the lock file's place keeps the download from its
// lock: a start and a write of the record both say so, as a data folder that
// cannot be written, and the record stays as it was.
TEST_F(DownloadSessionTest, ALockFileInTheWayIsSaidAsTheDataFolder) {
  fs::path lock = database();
  lock.replace_extension("lock");
  const std::pair<const char*, void (*)(const fs::path&)> cases[] = {
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"link", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }},
  };
  const std::string expected =
      current_text("session.data_folder_unwritable", {{"folder", data_.path().string()}});
  write_record(DownloadStatus::paused);
  for (const auto& [name, put] : cases) {
    SCOPED_TRACE(name);
    fs::remove(lock);
    put(lock);
    auto s = make();
    s->start();
    EXPECT_FALSE(s->busy());
    EXPECT_EQ(s->error_text(), expected);

    auto unlisted = make();
    unlisted->mark_unavailable();
    EXPECT_EQ(unlisted->state(), DownloadState::expired);
    EXPECT_EQ(record()->status, DownloadStatus::paused);
    EXPECT_EQ(unlisted->error_text(), expected);
  }
}

// A preparation of this program holds the download's lock while it runs
// (here a lock of the test's own stands for it): what the service's listing
// changes meanwhile is written once the preparation has ended, and the
// session files stay until then.
TEST_F(DownloadSessionTest, WritesWaitForThisProgramsPreparation) {
  struct Case {
    const char* name;
    DownloadStatus saved;
    void (*change)(DownloadSession&);
    DownloadStatus written;
    bool files_removed;
  } cases[] = {
      {"listed again", DownloadStatus::revoked,
       [](DownloadSession& s) { s.set_remote_state("pending"); }, DownloadStatus::paused, false},
      {"no longer offered", DownloadStatus::paused,
       [](DownloadSession& s) { s.mark_unavailable(); }, DownloadStatus::expired, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_record(c.saved);
    auto s = make();
    testing::write_file(file("session.json"), "{}");
    {
      auto preparation = platform::lock_session_file(database());
      ASSERT_TRUE(preparation);
      s->set_preparing(true);
      c.change(*s);
      EXPECT_EQ(record()->status, c.saved);
      EXPECT_TRUE(fs::exists(file("session.json")));
      EXPECT_TRUE(fs::exists(file("lock")));
      EXPECT_FALSE(s->error_text());
    }
    s->set_preparing(false);
    EXPECT_EQ(record()->status, c.written);
    EXPECT_EQ(fs::exists(file("session.json")), !c.files_removed);
  }
}

// A record that exists but cannot be read (a link to a file whose read fails
// with EIO) may be the download's only trace: nothing replaces it, and the
// person is told; a damaged one is set aside.
TEST_F(DownloadSessionTest, AnUnreadableRecordIsNeverWrittenOverAndADamagedOneIsSetAside) {
  fs::create_symlink("/proc/self/mem", file("json"));
  auto s = make();
  EXPECT_EQ(s->error_text(), current_text("session.unreadable"));
  ASSERT_FALSE(std::holds_alternative<DownloadError>(
      s->prepare_download_folder(dest_.path(), details("Film_FTR", 100))));
  run(*s);
  EXPECT_TRUE(fs::is_symlink(file("json")));

  fs::remove(file("json"));
  testing::write_file(file("json"), "{\"title\":");
  auto damaged = make();
  EXPECT_EQ(damaged->error_text(), current_text("session.download_damaged"));
  EXPECT_EQ(testing::read_file(fs::path(file("json")) += ".damaged"), "{\"title\":");
}

// Only a state database that reads and names another destination is removed
// before a start: one that is damaged is the run's to set aside, one that
// cannot be read stays as it is.
TEST_F(DownloadSessionTest, AStateDatabaseThatDoesNotReadIsNeverRemovedAsForeign) {
  const std::pair<const char*, void (*)(const fs::path&)> cases[] = {
      {"garbage", [](const fs::path& p) { testing::write_file(p, "not a database"); }},
      {"empty folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"link", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }},
  };
  for (const auto& [name, put] : cases) {
    SCOPED_TRACE(name);
    fs::remove(database());
    put(database());
    write_record(DownloadStatus::paused);
    auto s = make();
    run(*s);
    EXPECT_TRUE(fs::exists(fs::symlink_status(database())));
  }
}

TEST_F(DownloadSessionTest, EventsOfARun) {
  write_record(DownloadStatus::paused);
  auto s = make();
  events_ = {ev::Waiting{0, 1},
             ev::Progress{"a.mxf", 5, 100, 0, 2, 5, 10},
             ev::ChecksumRetry{"a.mxf"},
             ev::FileDownloaded{"extra.xml"},
             ev::Verifying{9, 4},
             ev::NetworkWaiting{3, 0, engine::NetworkIssue::Offline}};
  s->start();
  ASSERT_TRUE(wakes_.until([&] { s->drain_events(); }, [&] { return !s->busy(); }));
  // The engine's last word was a network wait, then a clean return: paused.
  EXPECT_EQ(s->state(), DownloadState::paused);
  EXPECT_FALSE(s->waiting_cause());
  EXPECT_EQ(s->files(), (std::vector<DownloadFile>{{"a.mxf", 10, 0, false, true},
                                                  {"extra.xml", 0, 0, true, true}}));
  EXPECT_EQ(s->verification(), (std::pair<std::uint64_t, std::uint64_t>{4, 4}));
  EXPECT_EQ(s->bytes(), 5u);
  EXPECT_EQ(last_options_->access_token, "access-token");
  EXPECT_EQ(last_options_->download_id, kDownloadId);
  EXPECT_EQ(last_options_->state_path, database());
  EXPECT_FALSE(s->holds_lock());
  EXPECT_EQ(record()->status, DownloadStatus::paused);

  // After completion nothing changes any more, nor is written.
  events_ = {ev::Progress{"a.mxf", 10, 10, 1, 1, 10, 10}, ev::Completed{},
             ev::Progress{"a.mxf", 3, 10, 1, 1, 3, 10}};
  run(*s);
  EXPECT_EQ(s->state(), DownloadState::completed);
  EXPECT_EQ(s->bytes(), 10u);
  EXPECT_EQ(record()->status, DownloadStatus::completed);
  EXPECT_FALSE(fs::exists(file("lock")));
}

// How a run ends: the state before the end, and what the job reports.
TEST_F(DownloadSessionTest, WorkerEnds) {
  struct Case {
    std::string name;
    std::vector<engine::DownloadRunEvent> events;
    base::Result<void> result;
    std::optional<std::string> remote;
    DownloadState state;
    std::optional<DownloadFailure> failure;
  };
  const auto fail_with = [](base::Failure f) -> base::Result<void> { return base::fail(f); };
  const auto gone = base::Failure::of(engine::HttpError{410, "download_expired"});
  // The engine's session file there but unreadable, as the one reader says it.
  const auto unreadable = platform::read_whole_file("/proc/self/mem").error();
  const Case cases[] = {
      {"clean after import failure", {ev::ImportFailed{}}, {}, {}, DownloadState::paused, {}},
      {"clean after pause", {ev::Paused{}}, {}, {}, DownloadState::paused, {}},
      {"clean after revocation", {ev::Revoked{}}, {}, {}, DownloadState::revoked, {}},
      {"gone with the service saying revoked", {}, fail_with(gone), "revoked",
       DownloadState::revoked, {}},
      {"gone otherwise", {}, fail_with(gone), "downloading", DownloadState::expired, {}},
      {"gone without a remote state", {}, fail_with(gone), {}, DownloadState::expired, {}},
      {"disk full keeps its state", {ev::NotEnoughSpace{99}}, fail_with(base::Failure::os(28)), {},
       DownloadState::interrupted, {}},
      {"a failure", {}, fail_with(base::Failure::os(5)), {}, DownloadState::interrupted,
       DownloadFailure::of(FK::disk_error)},
      {"a saved file that cannot be read", {}, fail_with(unreadable), {},
       DownloadState::interrupted, DownloadFailure::of(FK::unreadable)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_record(DownloadStatus::paused);
    auto s = make();
    if (c.remote) s->set_remote_state(*c.remote);
    events_ = c.events;
    result_ = c.result;
    run(*s);
    EXPECT_EQ(s->state(), c.state);
    EXPECT_EQ(s->failure(), c.failure);
    EXPECT_EQ(busy_->holders(), 0u);
    EXPECT_FALSE(s->stopping());
  }
  // An interrupted download keeps its first failure.
  write_record(DownloadStatus::paused);
  auto s = make();
  result_ = base::fail(base::Failure::of(engine::ChecksumMismatch{"a.mxf"}));
  run(*s);
  ASSERT_EQ(s->failure(), DownloadFailure::of(FK::checksum_mismatch));
  events_ = {ev::NotEnoughSpace{5}};
  result_ = base::fail(base::Failure::os(5));
  run(*s);
  EXPECT_EQ(s->state(), DownloadState::interrupted);
  EXPECT_EQ(s->missing_bytes(), 5u);
  EXPECT_EQ(s->failure(), std::nullopt) << "a start clears the old failure";
  EXPECT_EQ(record()->missing_bytes, 5u);

  // No token: the engine is never called.
  token_ = std::unexpected(ServiceError::of(ServiceError::Kind::Unauthorized));
  last_options_.reset();
  run(*s);
  EXPECT_FALSE(last_options_);
  EXPECT_EQ(busy_->holders(), 0u) << "a run without a token gives its holding back";
  EXPECT_EQ(s->failure(), DownloadFailure::service_error(ServiceError::of(ServiceError::Kind::Unauthorized)));
  EXPECT_EQ(s->error_text(), text::service_error_text(ServiceError::of(ServiceError::Kind::Unauthorized)));
}

TEST_F(DownloadSessionTest, RecordThrottle) {
  write_record(DownloadStatus::paused);
  auto s = make();
  // Each event waits until the test has looked at the record.
  stepwise_ = true;
  // A status change always writes; within the minute, byte counts only
  // every 1 % of the total (100 of 10,000 bytes); after it, any change; a
  // pause, whatever came before it.
  events_ = {ev::Waiting{0, 1},
             ev::Progress{"a.mxf", 100, 10'000, 0, 1, 100, 10'000},
             ev::Progress{"a.mxf", 150, 10'000, 0, 1, 150, 10'000},
             ev::Progress{"a.mxf", 200, 10'000, 0, 1, 200, 10'000},
             ev::Progress{"a.mxf", 201, 10'000, 0, 1, 201, 10'000},
             ev::Progress{"a.mxf", 202, 10'000, 0, 1, 202, 10'000},
             ev::Progress{"a.mxf", 203, 10'000, 0, 1, 203, 10'000},
             ev::Paused{}};
  const std::uint64_t shown[] = {40, 100, 150, 200, 201, 202, 203, 203};
  const std::uint64_t written[] = {40, 100, 100, 200, 200, 202, 202, 203};
  const auto state_after = [](std::size_t i) {
    if (i == 0) return DownloadState::waiting;
    return i == 7 ? DownloadState::paused : DownloadState::downloading;
  };
  s->start();
  for (std::size_t i = 0; i < std::size(written); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(
        wakes_.until([&] { s->drain_events(); },
                     [&] { return s->bytes() == shown[i] && s->state() == state_after(i); }));
    EXPECT_EQ(record()->bytes, written[i]);
    if (i == 4) monotonic_.advance(std::chrono::seconds(60));
    ++acknowledged_;
  }
  ASSERT_TRUE(wakes_.until([&] { s->drain_events(); }, [&] { return !s->busy(); }));
  EXPECT_EQ(record()->status, DownloadStatus::paused);
}

TEST_F(DownloadSessionTest, ServiceListingReopensOrEndsTheDownload) {
  write_record(DownloadStatus::revoked);
  auto s = make();
  s->set_remote_state("pending");
  EXPECT_EQ(s->state(), DownloadState::paused);
  EXPECT_EQ(record()->status, DownloadStatus::paused);

  s->set_remote_state("revoked");
  s->mark_unavailable();
  EXPECT_EQ(s->state(), DownloadState::revoked);
  EXPECT_EQ(record()->status, DownloadStatus::revoked);

  // Without a destination the download goes back to ready, its failure gone.
  fs::remove(file("json"));
  auto fresh = make();
  fresh->mark_unavailable();
  EXPECT_EQ(fresh->state(), DownloadState::expired);
  fresh->set_remote_state("downloading");
  EXPECT_EQ(fresh->state(), DownloadState::ready);
  EXPECT_FALSE(fresh->error_text());
}

TEST_F(DownloadSessionTest, FolderNames) {
  struct Case {
    std::string name;
    bool usable;
  };
  const Case cases[] = {
      {"Film_FTR_F_EN-XX_51_2K_20240101_SMPTE_OV", true},
      {"con.dcp", false},
      {"Lpt9", false},
      {"AUX", false},
      {"nul", false},
      {"COM0", true},
      {"COMX", true},
      {"CONSOLE", true},
      {"LPT10", true},
      {"COM", true},
      {std::string(200, 'a'), true},
      {std::string(201, 'a'), false},
      {"", false},
      {".", false},
      {"..", false},
      {"name.", false},
      {"name ", false},
      {"a\tb", false},
      {"a\xc2\x85" "b", false},
      {"a\x7f" "b", false},
      {"caf\xc3\xa9", true},
      {"a/b", false},
      {"a\\b", false},
      {"a:b", false},
      {"a*b", false},
      {"a?b", false},
      {"a\"b", false},
      {"a<b", false},
      {"a>b", false},
      {"a|b", false},
      {"bad\xff", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_usable_folder_name(c.name), c.usable);
  }
}

TEST_F(DownloadSessionTest, SpaceNeeded) {
  EXPECT_EQ(space_needed(0), 0u);
  EXPECT_EQ(space_needed(100'000'000'000), 101'000'000'000u);
  EXPECT_EQ(space_needed(std::numeric_limits<std::uint64_t>::max() - 5),
            std::numeric_limits<std::uint64_t>::max());
}

TEST_F(DownloadSessionTest, DestinationChoices) {
  auto s = make();
  // Refusals, in their order: a share listing no file is still being
  // prepared even with a bad name.
  auto refusal = [&](const engine::DownloadDetails& d) {
    auto outcome = s->prepare_download_folder(dest_.path(), d);
    return std::holds_alternative<DownloadError>(outcome) ? std::get<DownloadError>(outcome).kind
                                                          : EK::no_choice;
  };
  EXPECT_EQ(refusal(details("CON", 10, {})), EK::preparing);
  EXPECT_EQ(refusal(details("CON", 10)), EK::invalid_name);
  // A folder whose path is not UTF-8 could never be kept in the record.
  const fs::path not_utf8 = dest_ / std::string("bad\xff");
  fs::create_directories(not_utf8);
  auto unusable = s->prepare_download_folder(not_utf8, details("Film", 10));
  ASSERT_TRUE(std::holds_alternative<DownloadError>(unusable));
  EXPECT_EQ(std::get<DownloadError>(unusable).kind, EK::path_unusable);
  EXPECT_EQ(download_error_text(std::get<DownloadError>(unusable)),
            current_text("folder.path_unusable"));
  EXPECT_FALSE(fs::exists(not_utf8 / "Film"));
  free_ = 100;
  auto space = s->prepare_download_folder(dest_.path(), details("Film", 1000));
  ASSERT_TRUE(std::holds_alternative<DownloadError>(space));
  EXPECT_EQ(std::get<DownloadError>(space), DownloadError::not_enough_space(910));
  EXPECT_EQ(download_error_text(std::get<DownloadError>(space)),
            current_text("download.not_enough_space", {{"missing", text::format_size(910)}}));
  EXPECT_TRUE(s->files().empty()) << "a refusal changes nothing";

  // A drive that cannot tell its free space does not stop the download.
  free_ = base::fail("no answer");
  auto created = s->prepare_download_folder(dest_.path(), details("Film", 1000));
  ASSERT_TRUE(std::holds_alternative<DestinationOutcome>(created));
  EXPECT_TRUE(fs::is_directory(dest_ / "Film"));
  EXPECT_EQ(s->destination(), dest_ / "Film");
  EXPECT_EQ(s->total_bytes(), 1000u);
  EXPECT_EQ(s->files().size(), 1u);

  // The same folder again: it exists, and it is this download's own.
  free_ = 0;  // no space check for an existing folder
  auto again = s->prepare_download_folder(dest_.path(), details("Film", 1000));
  ASSERT_TRUE(std::holds_alternative<DestinationOutcome>(again));
  const auto& exists = std::get<DestinationExists>(std::get<DestinationOutcome>(again));
  EXPECT_TRUE(exists.own);
  EXPECT_EQ(s->state(), DownloadState::choosing_destination);
  EXPECT_EQ(s->existing_target(), (std::pair{dest_ / "Film", true}));
  s->cancel_choice();
  EXPECT_EQ(s->state(), DownloadState::ready);
  EXPECT_FALSE(s->existing_target());

  // Resume: needs the space less what the record says is there.
  ASSERT_TRUE(std::holds_alternative<DestinationOutcome>(
      s->prepare_download_folder(dest_.path(), details("Film", 100'000'000'000))));
  free_ = 1;
  auto resumed = s->resume_existing();
  ASSERT_TRUE(std::holds_alternative<DownloadError>(resumed));
  EXPECT_EQ(std::get<DownloadError>(resumed), DownloadError::not_enough_space(101'000'000'000 - 1));
  free_ = std::uint64_t{1} << 40;
  resumed = s->resume_existing();
  ASSERT_TRUE(std::holds_alternative<fs::path>(resumed));
  EXPECT_EQ(s->destination(), dest_ / "Film");
  EXPECT_EQ(s->state(), DownloadState::ready);
  EXPECT_EQ(std::get<DownloadError>(s->resume_existing()).kind, EK::no_choice);
  EXPECT_EQ(std::get<DownloadError>(s->write_beside()).kind, EK::no_choice);

  // Another download's folder: only writing beside it, as "(4)" when 2 and 3 exist.
  fs::create_directories(dest_ / "Other");
  fs::create_directories(dest_ / "Other (2)");
  fs::create_directories(dest_ / "Other (3)");
  auto other = s->prepare_download_folder(dest_.path(), details("Other", 10));
  ASSERT_FALSE(std::get<DestinationExists>(std::get<DestinationOutcome>(other)).own);
  EXPECT_EQ(std::get<DownloadError>(s->resume_existing()).kind, EK::not_own_destination);
  auto beside = s->write_beside();
  ASSERT_TRUE(std::holds_alternative<fs::path>(beside));
  EXPECT_EQ(std::get<fs::path>(beside), dest_ / "Other (4)");
  EXPECT_TRUE(fs::is_directory(dest_ / "Other (4)"));
  EXPECT_EQ(s->destination(), dest_ / "Other (4)");
}

TEST_F(DownloadSessionTest, ResumeNeedsWhatIsNotThereYet) {
  // 40 of 100 GB recorded for that folder: 101 - 40 = 61 GB needed.
  state::SavedDownload r;
  r.destination = dest_ / "Film";
  r.bytes = 40'000'000'000;
  r.total_bytes = 100'000'000'000;
  r.status = DownloadStatus::paused;
  ASSERT_TRUE(state::write_saved_download(database(), r));
  fs::create_directories(dest_ / "Film");
  auto s = make();
  ASSERT_TRUE(std::holds_alternative<DestinationOutcome>(
      s->prepare_download_folder(dest_.path(), details("Film", 100'000'000'000))));
  free_ = 60'000'000'000;
  EXPECT_EQ(std::get<DownloadError>(s->resume_existing()),
            DownloadError::not_enough_space(1'000'000'000));
}

TEST_F(DownloadSessionTest, FailuresOfTheEngineAreClassified) {
  const auto no_access = orvanta::testing::error_body_forms("no_access");
  struct Case {
    base::Failure failure;
    DownloadFailure expected;
  };
  const Case cases[] = {
      {base::Failure::of(engine::NetworkError{engine::NetworkIssue::Blocked, "proxy"}),
       DownloadFailure::service_error(ServiceError::network(engine::NetworkIssue::Blocked))},
      {base::Failure::of(engine::ChecksumMismatch{"a.mxf"}).wrap("Download failed"),
       DownloadFailure::of(FK::checksum_mismatch)},
      {base::Failure::of(engine::VerificationFailed{"bad"}), DownloadFailure::of(FK::verification_failed)},
      {base::Failure::of(engine::HttpError{410, "download_revoked"}), DownloadFailure::of(FK::gone)},
      {base::Failure::os(28).wrap("Cannot write"), DownloadFailure::of(FK::disk_error)},
      // A saved file that cannot be read is no full disk, though it has an errno.
      {platform::damaged_file(base::Failure::os(EIO)), DownloadFailure::of(FK::disk_error)},
      {base::Failure::of(platform::FileReadError{platform::FileTrouble::unreadable},
                         base::Failure::os(EIO))
           .wrap("Cannot take up the session"),
       DownloadFailure::of(FK::unreadable)},
      {base::Failure::of(engine::HttpError{401, ""}),
       DownloadFailure::service_error(ServiceError::of(ServiceError::Kind::Unauthorized))},
      {base::Failure::of(engine::HttpError{429, ""}),
       DownloadFailure::service_error(ServiceError::of(ServiceError::Kind::TooManyRequests))},
      {service_refusal(403, no_access[0]),
       DownloadFailure::service_error(ServiceError::of(ServiceError::Kind::NoAccess))},
      {service_refusal(403, no_access[1]),
       DownloadFailure::service_error(ServiceError::of(ServiceError::Kind::NoAccess))},
      {service_refusal(401, no_access[2]),
       DownloadFailure::service_error(ServiceError::of(ServiceError::Kind::NoAccess))},
      {service_refusal(409, R"({"detail":{"code":"node_unavailable"}})"),
       DownloadFailure::service_error(ServiceError::of(ServiceError::Kind::NodeUnavailable))},
      {service_refusal(410, R"({"detail":{"detail":"download_revoked"}})"),
       DownloadFailure::of(FK::gone)},
      {service_refusal(404, R"({"detail":{"code":"delivery_unavailable"}})"),
       DownloadFailure::of(FK::interrupted)},
      {base::Failure::of(engine::HttpError{500, ""}), DownloadFailure::of(FK::interrupted)},
      {base::Failure::message("odd"), DownloadFailure::of(FK::interrupted)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure.full_text());
    EXPECT_EQ(classify_download_error(c.failure), c.expected);
  }
  // Said as for an upload whose saved state cannot be read, and saved as an
  // interruption (the record keeps its known reasons).
  EXPECT_EQ(download_failure_text(DownloadFailure::of(FK::unreadable)),
            current_text("session.unreadable"));
  EXPECT_EQ(failure_reason(DownloadFailure::of(FK::unreadable)), "interrupted");
}

TEST_F(DownloadSessionTest, RecordBuildersKeepOrderAndStates) {
  const std::vector<engine::ShareFile> listing = {{"1", "b/x.mxf", 5, {}, "ready"},
                                                  {"2", "a.xml", 0, {}, "Ready"},
                                                  {"3", "c", 1, {}, " ready"},
                                                  {"4", "c", 2, {}, ""}};
  EXPECT_EQ(download_file_records(listing),
            (std::vector<DownloadFile>{{"b/x.mxf", 5, 0, false, true},
                                       {"a.xml", 0, 0, false, false},
                                       {"c", 1, 0, false, false},
                                       {"c", 2, 0, false, false}}));
  constexpr std::string_view suffixes[] = {"", "-wal", "-shm"};
  EXPECT_EQ(database_file_paths(database(), suffixes),
            (std::vector<fs::path>{database(), data_ / (std::string(kDownloadId) + ".download.sqlite-wal"),
                                   data_ / (std::string(kDownloadId) + ".download.sqlite-shm")}));
}

}  // namespace
}  // namespace orvanta::session
