#include "platform/src/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace orvanta::platform {
namespace {

base::Failure read_failure(FileTrouble trouble, int err) {
  return base::Failure::of(FileReadError{trouble}, base::Failure::os(err));
}

FileTrouble trouble_of(int err) {
  // ENOTDIR: a file stands where a folder of the path should be.
  return err == ENOENT || err == ENOTDIR ? FileTrouble::missing : FileTrouble::unreadable;
}

// Closes the descriptor when the read ends, whichever way.
struct OpenFile {
  int fd;
  ~OpenFile() { ::close(fd); }
};

base::Result<std::string> read_open_file(int fd, std::uint64_t limit) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return base::fail(read_failure(trouble_of(errno), errno));
  // A folder, FIFO, socket or device where a record should be is not one.
  if (!S_ISREG(st.st_mode)) return base::fail(read_failure(FileTrouble::damaged, EINVAL));
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    return base::fail(read_failure(FileTrouble::damaged, EFBIG));
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(read_failure(FileTrouble::unreadable, errno));
    }
    if (n == 0) break;
    // The file may grow after the size was taken.
    if (text.size() + static_cast<std::size_t>(n) > limit) {
      return base::fail(read_failure(FileTrouble::damaged, EFBIG));
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

base::Result<int> open_local_file(const std::filesystem::path& path) {
  int fd;
  do {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer; regular files ignore the flag.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    return base::fail(read_failure(trouble_of(err), err));
  }
  return fd;
}

// The fallback of set_aside_damaged_file where the file system has no
// RENAME_NOREPLACE: 0, or the errno (EEXIST when `aside` is taken).
int move_aside_without_noreplace(const std::filesystem::path& path,
                                 const std::filesystem::path& aside) {
  // link() never replaces, and a link in the file's place is linked itself.
  if (::link(path.c_str(), aside.c_str()) == 0) {
    if (::unlink(path.c_str()) == 0) return 0;
    const int err = errno;
    ::unlink(aside.c_str());
    return err;
  }
  if (errno == EEXIST) return EEXIST;
  // A folder, or a file system without hard links.
  struct stat st {};
  if (::lstat(aside.c_str(), &st) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(path.c_str(), aside.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string FileReadError::text() const {
  switch (trouble) {
    case FileTrouble::missing: return "The file does not exist";
    case FileTrouble::unreadable: return "The file cannot be read";
    case FileTrouble::damaged: return "The file is damaged";
  }
  return "The file cannot be read";
}

base::Result<std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t limit) {
  auto fd = open_local_file(path);
  if (!fd) return base::fail(std::move(fd.error()));
  OpenFile file{*fd};
  return read_open_file(file.fd, limit);
}

base::Result<void> check_local_file(const std::filesystem::path& path) {
  auto fd = open_local_file(path);
  if (!fd) return base::fail(std::move(fd.error()));
  OpenFile file{*fd};
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return base::fail(read_failure(trouble_of(errno), errno));
  if (!S_ISREG(st.st_mode)) return base::fail(read_failure(FileTrouble::damaged, EINVAL));
  char byte;
  ssize_t n;
  do {
    n = ::pread(file.fd, &byte, 1, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return base::fail(read_failure(FileTrouble::unreadable, errno));
  return {};
}

FileTrouble file_trouble(const base::Failure& failure) {
  if (const auto* error = failure.find<FileReadError>()) return error->trouble;
  return FileTrouble::unreadable;
}

bool is_unreadable_file(const base::Failure& failure) {
  const auto* error = failure.find<FileReadError>();
  return error != nullptr && error->trouble == FileTrouble::unreadable;
}

base::Failure damaged_file(const base::Failure& cause) {
  return base::Failure::of(FileReadError{FileTrouble::damaged}, cause);
}

bool is_missing_file(const base::Failure& failure) {
  if (const auto* error = failure.find<FileReadError>()) {
    return error->trouble == FileTrouble::missing;
  }
  return trouble_of(failure.os_error()) == FileTrouble::missing && failure.os_error() != 0;
}

base::Result<std::filesystem::path> set_aside_damaged_file(const std::filesystem::path& path) {
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = path;
    aside += n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n);
    // RENAME_NOREPLACE: an earlier damaged copy is never replaced.
    int err = 0;
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
      err = errno == EINVAL ? move_aside_without_noreplace(path, aside) : errno;
    }
    if (err == 0) return aside;
    if (err != EEXIST) return base::fail(base::Failure::os(err).wrap("Cannot set the file aside"));
  }
  return base::fail(base::Failure::os(EEXIST).wrap("Cannot set the file aside"));
}

}  // namespace orvanta::platform
