// An upload whose process is killed in the middle of a part, then run again.
//
// The child is this test program itself, started with the variables below:
// it runs one upload and exits before any test runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "uploader/src/engine/upload/session_resolution.h"
#include "uploader/tests/engine/upload_harness.h"

extern char** environ;

namespace orvanta::engine::test {
namespace {

namespace fs = std::filesystem;
using orvanta::testing::Endpoint;
using orvanta::testing::Fault;

constexpr const char* kChildFolder = "ORVANTA_UPLOAD_CHILD_FOLDER";
constexpr const char* kChildState = "ORVANTA_UPLOAD_CHILD_STATE";

// In the child: one upload over the saved session, then exit.
bool run_child_if_asked() {
  const char* folder = std::getenv(kChildFolder);
  const char* state = std::getenv(kChildState);
  if (folder == nullptr || state == nullptr) return false;
  UploadOptions options;
  options.folder = folder;
  options.state = state;
  options.client = "Orvanta Test 1.0";
  options.allow_http = true;
  options.local_validation = false;
  const std::atomic<bool> pause{false};
  // The real console: standard output is a pipe nobody reads (start_child).
  auto result = run_upload(options, pause, [](TransferEvent) {});
  std::_Exit(result ? 0 : 1);
}

[[maybe_unused]] const bool kIsChild = run_child_if_asked();

pid_t start_child(UploadHarness& h) {
  const std::string folder = std::string(kChildFolder) + "=" + h.folder().string();
  const std::string state = std::string(kChildState) + "=" + h.state().string();
  const std::string central = "ORVANTA_CENTRAL_URL=" + h.options().central_url;
  std::vector<char*> env = {const_cast<char*>(folder.c_str()), const_cast<char*>(state.c_str()),
                            const_cast<char*>(central.c_str())};
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(nullptr);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), nullptr};
  // The child's standard output is a pipe without a reader, and SIGPIPE has
  // its default action there (this process may ignore it): its console lines
  // must neither end it nor fail its upload.
  int out[2] = {-1, -1};
  EXPECT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t default_signals;
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, self.c_str(), &actions, &attributes, argv, env.data()), 0);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[0]);
  ::close(out[1]);
  return pid;
}

bool part_two_signed(UploadHarness& h) {
  for (const auto& request : h.service().requests_to(Endpoint::sign_part)) {
    if (request.path.ends_with("/parts/2/url") && request.status == 200) return true;
  }
  return false;
}

TEST(UploadKill, AProcessKilledInTheMiddleOfAPartResumesWithoutResending) {
  UploadHarness h;
  ASSERT_TRUE(fetch_delivery_state(
      h.options(), Console{.out = [](std::string_view) {}, .err = [](std::string_view) {}}));
  // reel1.mxf's second part hangs at the storage until the child is gone.
  h.service().add_fault(Endpoint::put_part, Fault::stall(std::chrono::seconds(20)).on_path("/2"));
  const pid_t child = start_child(h);
  ASSERT_GT(child, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (!part_two_signed(h) && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the child ended early: " << status;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(part_two_signed(h));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(first_value(h.state(), "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(h.service().stored_parts(h.delivery().delivery_id, "reel1.mxf"),
            std::vector<std::uint64_t>{1});

  h.service().clear_faults();
  h.service().clear_requests();
  h.options().local_validation = false;
  auto result = h.run();
  ASSERT_TRUE(result) << result.error().full_text();
  EXPECT_EQ(h.stored_puts(), 5u);  // reel1.mxf parts 2 and 3, reel2, sound, subtitle
  for (const auto& request : h.service().requests_to(Endpoint::sign_part)) {
    EXPECT_FALSE(request.path.ends_with("/parts/1/url") &&
                 request.path.find("/files/file-6/") != std::string::npos)
        << request.path;
  }
  EXPECT_TRUE(h.printed("Resumed reel1.mxf part 1/3\n"));
  EXPECT_TRUE(h.assembled_matches_source());
  EXPECT_EQ(first_value(h.state(), "PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace orvanta::engine::test
