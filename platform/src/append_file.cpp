#include "append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace orvanta::platform {

base::Result<AppendFile> AppendFile::open(const std::filesystem::path& path, Mode mode) {
  const int flags =
      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (mode == Mode::truncate ? O_TRUNC : 0);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return base::fail(base::Failure::os(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int err = errno;
    ::close(fd);
    return base::fail(base::Failure::os(err));
  }
  return AppendFile(fd, static_cast<std::uint64_t>(info.st_size));
}

AppendFile::AppendFile(AppendFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), end_(other.end_), written_back_(other.written_back_) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    end_ = other.end_;
    written_back_ = other.written_back_;
  }
  return *this;
}

AppendFile::~AppendFile() {
  if (fd_ >= 0) ::close(fd_);
}

base::Result<void> AppendFile::append(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(base::Failure::os(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    end_ += static_cast<std::uint64_t>(n);
  }
  return {};
}

void AppendFile::start_writeback() {
  if (end_ <= written_back_) return;
  // Only a hint: a failure here shows again at the flush.
  (void)::sync_file_range(fd_, static_cast<off_t>(written_back_),
                          static_cast<off_t>(end_ - written_back_), SYNC_FILE_RANGE_WRITE);
  written_back_ = end_;
}

base::Result<void> AppendFile::flush_to_disk() {
  while (::fdatasync(fd_) != 0) {
    if (errno != EINTR) return base::fail(base::Failure::os(errno));
  }
  return {};
}

}  // namespace orvanta::platform
