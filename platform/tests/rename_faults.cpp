#include "platform/tests/rename_faults.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace orvanta::platform::rename_faults {
namespace {

std::atomic<bool> no_replace_unsupported{false};

}  // namespace

NoReplaceUnsupported::NoReplaceUnsupported() { no_replace_unsupported = true; }
NoReplaceUnsupported::~NoReplaceUnsupported() { no_replace_unsupported = false; }

}  // namespace orvanta::platform::rename_faults

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned int flags) noexcept {
  if ((flags & RENAME_NOREPLACE) != 0 &&
      orvanta::platform::rename_faults::no_replace_unsupported.load()) {
    errno = EINVAL;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}
