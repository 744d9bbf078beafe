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

base::Result<SessionLock> lock_session_file(const std::filesystem::path& base_path) {
  std::filesystem::path lock_path = base_path;
  lock_path.replace_extension("lock");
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
  // flock belongs to the open file description, so a second open of the
  // same file in this process is refused like another process would be.
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      return base::fail(base::Failure::of(LockHeldElsewhere{}, base::Failure::os(err)));
    }
    return base::fail(base::Failure::os(err));
  }
  return SessionLock(fd);
}

}  // namespace orvanta::platform
