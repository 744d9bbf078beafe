// The lock that keeps a second owner away from one transfer's files.
#pragma once

#include <filesystem>
#include <string>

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

// The typed kind of a lock that another open file holds.
struct LockHeldElsewhere {
  std::string text() const { return "The transfer is held elsewhere"; }
};

// Locks `base_path` with its extension replaced by "lock" (x.sqlite ->
// x.lock, x.download.sqlite -> x.download.lock), creating the file empty
// with mode 0600 when missing. A symbolic link in the lock file's place is
// refused (ELOOP), so nothing is ever created outside the data folder.
// Fails at once, without waiting, with LockHeldElsewhere when another open
// file holds the lock; any other failure (the file cannot be opened or
// created: a read-only folder, a link) is the system's error. No path in a
// text; nothing stays open.
base::Result<SessionLock> lock_session_file(const std::filesystem::path& base_path);

}  // namespace orvanta::platform
