#include "platform/src/session_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace orvanta::platform {

SessionLock::SessionLock(SessionLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SessionLock& SessionLock::operator=(SessionLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

SessionLock::~SessionLock() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// Opens (creates 0600) the lock file `lock_path`, never through a link.
base::Result<int> open_lock_file(const std::filesystem::path& lock_path) {
  int fd;
  do {
    fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    if (::lstat(lock_path.c_str(), &st) == 0) {
      return base::fail(base::Failure::of(LockFileInTheWay{lock_path}, base::Failure::os(err)));
    }
    return base::fail(base::Failure::os(err));
  }
  return fd;
}

// flock(`fd`, `operation`), tried again when a signal cuts it short: the
// errno of a failure, else 0.
int flock_file(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

}  // namespace

base::Result<SessionLock> lock_session_file(const std::filesystem::path& base_path) {
  std::filesystem::path lock_path = base_path;
  lock_path.replace_extension("lock");
  auto fd = open_lock_file(lock_path);
  if (!fd) return base::fail(std::move(fd.error()));
  SessionLock lock(*fd);
  // flock belongs to the open file description, so a second open of the
  // same file in this process is refused like another process would be.
  if (const int err = flock_file(*fd, LOCK_EX | LOCK_NB); err != 0) {
    if (err == EWOULDBLOCK) {
      return base::fail(base::Failure::of(LockHeldElsewhere{}, base::Failure::os(err)));
    }
    return base::fail(base::Failure::os(err));
  }
  return lock;
}

base::Result<SessionLock> hold_copy_lock(const std::filesystem::path& lock_path,
                                         const std::function<void()>& while_alone) {
  auto fd = open_lock_file(lock_path);
  if (!fd) return base::fail(std::move(fd.error()));
  SessionLock lock(*fd);
  int err = flock_file(*fd, LOCK_EX | LOCK_NB);
  if (err == 0) {
    while_alone();
  } else if (err != EWOULDBLOCK) {
    return base::fail(base::Failure::os(err));
  }
  // Turning the exclusive lock into a shared one may drop it for a moment,
  // and a copy that starts then may take it exclusively: this call then
  // waits, as a copy that finds the lock held does, and nothing of this
  // copy is written before it returns. A shared lock waits only for an
  // exclusive one, which is held for a `while_alone` only.
  err = flock_file(*fd, LOCK_SH);
  if (err != 0) return base::fail(base::Failure::os(err));
  return lock;
}

}  // namespace orvanta::platform
