#include "desktop/core/tests/state/file_faults.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

namespace orvanta::state::file_faults {
namespace {

std::atomic<int> rename_error{0};
std::atomic<int> fsyncs{0};
std::mutex hook_mutex;
std::function<void()> rename_hook;

// The hook to run before this rename, taken so that it runs once.
std::function<void()> take_rename_hook() {
  std::lock_guard lock(hook_mutex);
  return std::exchange(rename_hook, nullptr);
}

}  // namespace

FailingRename::FailingRename(int error) { rename_error = error; }
FailingRename::~FailingRename() { rename_error = 0; }

BeforeRename::BeforeRename(std::function<void()> hook) {
  std::lock_guard lock(hook_mutex);
  rename_hook = std::move(hook);
}
BeforeRename::~BeforeRename() {
  std::lock_guard lock(hook_mutex);
  rename_hook = nullptr;
}

int fsync_calls() { return fsyncs.load(); }

}  // namespace orvanta::state::file_faults

extern "C" int rename(const char* from, const char* to) noexcept {
  if (auto hook = orvanta::state::file_faults::take_rename_hook()) hook();
  if (const int error = orvanta::state::file_faults::rename_error.load(); error != 0) {
    errno = error;
    return -1;
  }
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" int fsync(int fd) {
  ++orvanta::state::file_faults::fsyncs;
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
