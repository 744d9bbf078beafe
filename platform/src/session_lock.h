// The locks on lock files: the one that keeps a second owner away from one
// transfer's files, and the one that every running copy of the program
// holds on its data folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/src/failure.h"

namespace orvanta::platform {

// A lock on a lock file, held for as long as the object lives: exclusive
// (lock_session_file) or shared (hold_copy_lock). The lock belongs to this
// open file, not to the process: a second lock of the same file meets it
// even in the same process, and the system drops the lock when the process
// ends, however it ends. The file is never inherited by a program this
// process starts.
class SessionLock {
 public:
  SessionLock(SessionLock&& other) noexcept;
  SessionLock& operator=(SessionLock&& other) noexcept;
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;
  ~SessionLock();

 private:
  friend base::Result<SessionLock> lock_session_file(const std::filesystem::path& base_path);
  friend base::Result<SessionLock> hold_copy_lock(const std::filesystem::path& lock_path,
                                                  const std::function<void()>& while_alone);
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

// The lock that a running copy of the program holds on `lock_path` for its
// whole life, shared with the other running copies, so that a copy can tell
// whether it is the only one. The file is created and refused as
// lock_session_file's.
//
// When no other open file holds the lock, it is taken exclusively and
// `while_alone` runs under it: no other copy holds the lock meanwhile, and
// one that starts then waits. Then the lock is made shared. Otherwise it is
// taken shared and `while_alone` does not run, waiting first while another
// holds it exclusively (that copy's `while_alone`, which must be short).
// So a copy that writes its files only while it holds the lock has no write
// under way while another copy's `while_alone` runs.
//
// Failures: LockFileInTheWay and the system's errors as lock_session_file's
// (never LockHeldElsewhere); nothing stays held then.
base::Result<SessionLock> hold_copy_lock(const std::filesystem::path& lock_path,
                                         const std::function<void()>& while_alone);

}  // namespace orvanta::platform
