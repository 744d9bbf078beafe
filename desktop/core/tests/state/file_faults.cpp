#include "desktop/core/tests/state/file_faults.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace orvanta::state::file_faults {
namespace {

std::atomic<int> rename_error{0};
std::atomic<int> fsyncs{0};

}  // namespace

FailingRename::FailingRename(int error) { rename_error = error; }
FailingRename::~FailingRename() { rename_error = 0; }

int fsync_calls() { return fsyncs.load(); }

}  // namespace orvanta::state::file_faults

extern "C" int rename(const char* from, const char* to) noexcept {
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
