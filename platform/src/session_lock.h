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

// The typed kind of a lock file that is there but cannot be opened (a
// folder, a symbolic link, a file this user may not open): it is in the
// way, the folder is not at fault. `path` names it for the person; the text
// does not.
struct LockFileInTheWay {
  std::filesystem::path path;
  std::string text() const { return "The lock file cannot be opened"; }
};

// Locks `base_path` with its extension replaced by "lock" (x.sqlite ->
// x.lock, x.download.sqlite -> x.download.lock), creating the file empty
// with mode 0600 when missing. A symbolic link in the lock file's place is
// refused (ELOOP), so nothing is ever created outside the data folder.
// Fails at once, without waiting, with LockHeldElsewhere when another open
// file holds the lock; with LockFileInTheWay (above the system's error)
// when something named like the lock file is there but cannot be opened;
// any other failure (the file cannot be created: a read-only or missing
// folder) is the system's error. No path in a text; nothing stays open.
base::Result<SessionLock> lock_session_file(const std::filesystem::path& base_path);

}  // namespace orvanta::platform
