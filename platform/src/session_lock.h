// The lock that keeps a second owner away from one transfer's files.
#pragma once

#include <filesystem>

#include "base/src/failure.h"

namespace orvanta::platform {

// An exclusive lock on a lock file, held for as long as the object lives.
// The lock belongs to this open file, not to the process: a second lock of
// the same file fails even in the same process, and the system drops the
// lock when the process ends, however it ends.
class SessionLock {
 public:
  SessionLock(SessionLock&& other) noexcept;
  SessionLock& operator=(SessionLock&& other) noexcept;
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;
  ~SessionLock();

 private:
  friend base::Result<SessionLock> lock_session_file(const std::filesystem::path& base_path);
  explicit SessionLock(int fd) : fd_(fd) {}

  int fd_ = -1;
};

// Locks `base_path` with its extension replaced by "lock" (x.sqlite ->
// x.lock, x.download.sqlite -> x.download.lock), creating the file empty
// with mode 0600 when missing. Fails at once, without waiting, when another
// open file holds the lock; a failure to open or lock is the system's error
// (no path in its text) and leaves nothing open. Callers do not tell the
// causes apart: any failure means the transfer is held elsewhere.
base::Result<SessionLock> lock_session_file(const std::filesystem::path& base_path);

}  // namespace orvanta::platform
