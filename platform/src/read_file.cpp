#include "platform/src/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orvanta::platform {

base::Result<std::string> read_whole_file(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return base::fail(base::Failure::os(errno));
  std::string text;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return base::fail(base::Failure::os(err));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

bool is_missing_file(const base::Failure& failure) {
  // ENOTDIR: a file stands where a folder of the path should be.
  return failure.os_error() == ENOENT || failure.os_error() == ENOTDIR;
}

}  // namespace orvanta::platform
