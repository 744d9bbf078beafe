// A download killed in the middle of a range, then run again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "download_test_support.h"
#include "testing/src/child_process.h"
#include "uploader/src/engine/download/file_fetch.h"

namespace orvanta::engine::download_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildVariable = "ORVANTA_DOWNLOAD_CHILD";

// The child's side: runs the download that the parent describes in the
// environment, with real time, until it is killed.
TEST(DownloadChild, RunsTheDownloadOfItsParent) {
  const char* central = std::getenv(kChildVariable);
  if (central == nullptr) GTEST_SKIP() << "runs only when started by DownloadRun.KilledRun...";
  DownloadOptions options;
  options.central_url = central;
  options.access_token = "access-token";
  options.download_id = "download-1";
  options.dcp_folder = std::getenv("ORVANTA_DOWNLOAD_CHILD_FOLDER");
  options.state_path = std::getenv("ORVANTA_DOWNLOAD_CHILD_STATE");
  options.allow_http = true;
  DownloadTuning tuning;
  tuning.range_size = kRange;
  tuning.free_space = [](const fs::path&) -> base::Result<std::uint64_t> { return 1ull << 40; };
  std::atomic<bool> pause{false};
  (void)run_download(options, pause, {}, tuning);
}

pid_t start_child(const DownloadOptions& options) {
  return testing::start_test_child("DownloadChild.RunsTheDownloadOfItsParent",
                                   {std::string(kChildVariable) + "=" + options.central_url,
                                    "ORVANTA_DOWNLOAD_CHILD_FOLDER=" + options.dcp_folder.string(),
                                    "ORVANTA_DOWNLOAD_CHILD_STATE=" + options.state_path.string()});
}

TEST(DownloadRun, KilledRunContinuesThePartialFile) {
  ShareFixture share;
  // The big file's first range is served; the second stops after 16 KiB
  // and hangs there until the child is killed.
  share.service().add_fault(
      testing::Endpoint::get_file,
      testing::Fault::stall(std::chrono::milliseconds(0)).on_path(share.storage_path(kBig)));
  share.service().add_fault(
      testing::Endpoint::get_file,
      testing::Fault::stall(std::chrono::seconds(60), 16 * 1024).on_path(share.storage_path(kBig)));

  const pid_t child = start_child(share.options());
  ASSERT_GT(child, 0);
  const fs::path partial = part_path(share.destination() / kBig);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool first_range_stored = false;
  while (!first_range_stored && std::chrono::steady_clock::now() < deadline) {
    first_range_stored = existing_size(partial) == kRange;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Let the second range start and hang in the middle of its body.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(first_range_stored) << "the child never stored its first range";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(existing_size(partial), kRange);

  share.service().clear_faults();
  share.service().clear_requests();
  ASSERT_TRUE(share.run());
  share.expect_identical_copy();
  EXPECT_EQ(share.ranges_of(kBig),
            (std::vector<std::string>{"bytes=262144-524287", "bytes=524288-716799"}));
}

}  // namespace
}  // namespace orvanta::engine::download_test
