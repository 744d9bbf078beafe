#include "file_reader.h"

#include <cerrno>
#include <utility>

namespace orvanta::dcp {

base::Result<FileReader> FileReader::open(const std::filesystem::path& location) {
  errno = 0;
  std::FILE* file = std::fopen(location.c_str(), "rbe");  // "e": close on exec
  if (file == nullptr) return base::fail(base::Failure::os(errno != 0 ? errno : EIO));
  // Reads go straight into the caller's buffer: no second copy through a
  // stdio buffer.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return FileReader(file);
}

FileReader::FileReader(FileReader&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = std::exchange(other.file_, nullptr);
  }
  return *this;
}

FileReader::~FileReader() {
  if (file_ != nullptr) std::fclose(file_);
}

base::Result<std::size_t> FileReader::read(std::span<std::byte> buffer) {
  std::size_t total = 0;
  while (total < buffer.size()) {
    errno = 0;
    total += std::fread(buffer.data() + total, 1, buffer.size() - total, file_);
    if (total == buffer.size() || std::ferror(file_) == 0) break;  // full, or the end
    const int err = errno != 0 ? errno : EIO;
    std::clearerr(file_);
    if (err != EINTR) return base::fail(base::Failure::os(err));
    if (total > 0) break;  // interrupted after some bytes: hand those over first
  }
  return total;
}

}  // namespace orvanta::dcp
