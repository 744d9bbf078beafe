// A process killed while it replaces its files leaves each of them whole:
// the old version or the new one, never a mix. A child process rewrites
// every kind of file the client replaces, over and over, and is killed with
// SIGKILL at a different point in each run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "desktop/core/src/state/saved_download.h"
#include "desktop/core/src/state/saved_status.h"
#include "desktop/core/src/state/session_files.h"
#include "platform/src/atomic_file.h"
#include "platform/src/read_file.h"
#include "testing/src/child_process.h"
#include "testing/src/temp_dir.h"
#include "uploader/src/engine/state_files.h"
#include "uploader/src/engine/upload/session_resolution.h"

namespace orvanta::state {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildVariable = "ORVANTA_ATOMIC_WRITE_CHILD";
constexpr const char* kId = "0b6c4d7e-1111-4222-8333-944455556666";

// One kind of replaced file: where it lies in a folder, and how version
// 0 or 1 of it is written there.
struct FileKind {
  const char* name;
  std::function<fs::path(const fs::path& folder)> path;
  std::function<void(const fs::path& folder, int version)> write;
};

fs::path upload_base(const fs::path& folder) { return folder / (std::string(kId) + ".sqlite"); }
fs::path download_base(const fs::path& folder) {
  return folder / (std::string(kId) + ".download.sqlite");
}

// Versions differ in length and content; each is large enough for a kill to
// land inside its write now and then.
std::string filler(int version) { return std::string(version == 0 ? 60'000 : 90'000, "ab"[version]); }

const std::vector<FileKind>& file_kinds() {
  static const std::vector<FileKind> kinds = {
      {"status file, synced or not", [](const fs::path& f) { return status_file_path(upload_base(f)); },
       [](const fs::path& f, int version) {
         SavedStatus status;
         status.film = filler(version);
         status.recipient = "Cinema";
         status.total_bytes = 1000;
         status.completed_bytes = version == 0 ? 10 : 1000;
         status.status = version == 0 ? UploadStatus::running : UploadStatus::received;
         (void)write_saved_status(upload_base(f), status);
       }},
      {"download record", [](const fs::path& f) {
         fs::path record = download_base(f);
         return record.replace_extension("json");
       },
       [](const fs::path& f, int version) {
         SavedDownload record;
         record.title = filler(version);
         record.destination = "/films/Film";
         record.status = version == 0 ? DownloadStatus::paused : DownloadStatus::completed;
         (void)write_saved_download(download_base(f), record);
       }},
      {"engine session file", [](const fs::path& f) {
         return engine::session_file_path(upload_base(f));
       },
       [](const fs::path& f, int version) {
         engine::SavedSession saved;
         saved.central_url = "http://127.0.0.1:9";
         saved.receiver_url = "http://127.0.0.1:9";
         saved.delivery_id = kId;
         saved.upload_token = filler(version);
         saved.invitation_id = "invitation-1";
         saved.company.name = "Cinema";
         (void)platform::write_file_atomically(engine::session_file_path(upload_base(f)),
                                               engine::saved_session_json(saved),
                                               platform::Durability::synced);
       }},
      {"account file", [](const fs::path& f) { return f / "account.json"; },
       [](const fs::path& f, int version) {
         (void)platform::write_file_atomically(
             f / "account.json", "{\"email\":\"" + filler(version) + "\",\"locale\":null}",
             platform::Durability::unsynced);
       }},
      {"session folder", [](const fs::path& f) { return companion_path(upload_base(f), "folder"); },
       [](const fs::path& f, int version) {
         (void)write_session_folder(upload_base(f), "/films/" + filler(version).substr(0, 200));
       }},
      {"last-session pointer", [](const fs::path& f) { return f / "last-session"; },
       [](const fs::path& f, int version) {
         (void)write_last_session_pointer(f, version == 0 ? kId : filler(1));
       }},
  };
  return kinds;
}

// The child's side: writes both versions of every kind in turn, marks the
// end of its first round, and goes on until it is killed (or a minute
// passed, should its parent be gone).
TEST(AtomicWriteChild, RewritesEveryKindUntilKilled) {
  const char* folder_text = std::getenv(kChildVariable);
  if (folder_text == nullptr) GTEST_SKIP() << "runs only when started by AtomicWrite.KilledWriter...";
  const fs::path folder = folder_text;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
    for (const FileKind& kind : file_kinds()) kind.write(folder, round % 2 == 0 ? 1 : 0);
    if (round == 0) std::ofstream(folder / "round-done") << "";
  }
}

// Waits until `path` exists; false after `limit`.
bool appears(const fs::path& path, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(AtomicWrite, KilledWriterLeavesEveryFileOldOrNewNeverTorn) {
  // The two versions of every kind, as the writers make them.
  testing::TempDir reference;
  std::vector<std::array<std::string, 2>> versions;
  for (const FileKind& kind : file_kinds()) {
    std::array<std::string, 2> both;
    for (int version = 0; version < 2; ++version) {
      kind.write(reference.path(), version);
      both[version] = platform::read_whole_file(kind.path(reference.path())).value();
    }
    versions.push_back(both);
  }

  std::mt19937 random(25);  // the same kill points in every run of the test
  std::uniform_int_distribution<int> delay_us(0, 3000);
  constexpr int kRuns = 60;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    testing::TempDir folder;
    // Version 0 of everything is in place before the child starts.
    for (const FileKind& kind : file_kinds()) kind.write(folder.path(), 0);
    const pid_t child = testing::start_test_child(
        "AtomicWriteChild.RewritesEveryKindUntilKilled",
        {std::string(kChildVariable) + "=" + folder.path().string()});
    ASSERT_GT(child, 0);
    const bool started = appears(folder / "round-done", std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(started) << "the child never finished a round";
    ASSERT_TRUE(WIFSIGNALED(status));
    for (std::size_t i = 0; i < file_kinds().size(); ++i) {
      SCOPED_TRACE(file_kinds()[i].name);
      auto bytes = platform::read_whole_file(file_kinds()[i].path(folder.path()));
      ASSERT_TRUE(bytes) << bytes.error().full_text();
      EXPECT_TRUE(*bytes == versions[i][0] || *bytes == versions[i][1])
          << "torn: " << bytes->size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace orvanta::state
