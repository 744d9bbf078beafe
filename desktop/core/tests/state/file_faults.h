// Faults injected into the system calls of the atomic writer, for tests of
// what a failed replacement leaves behind. The test executable defines
// rename and fsync itself; they behave as the system's unless a fault is
// set here.
#pragma once

#include <atomic>
#include <functional>

namespace orvanta::state::file_faults {

// While alive, every rename fails with `error` (and changes nothing).
class FailingRename {
 public:
  explicit FailingRename(int error);
  ~FailingRename();
  FailingRename(const FailingRename&) = delete;
  FailingRename& operator=(const FailingRename&) = delete;
};

// While alive, `hook` runs once, on the renaming thread, just before the
// next rename is made; that rename and the later ones then go on as usual.
class BeforeRename {
 public:
  explicit BeforeRename(std::function<void()> hook);
  ~BeforeRename();
  BeforeRename(const BeforeRename&) = delete;
  BeforeRename& operator=(const BeforeRename&) = delete;
};

// fsync calls made by this process so far.
int fsync_calls();

}  // namespace orvanta::state::file_faults
