// A file that grows at its end and is flushed to the disk on request, for
// files that must survive a crash with every byte written before the last
// flush.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/src/failure.h"

namespace orvanta::platform {

class AppendFile {
 public:
  enum class Mode { keep, truncate };

  // Opens `path` for appending, creating it when missing (with the process's
  // default permissions) and emptying it with Mode::truncate. Failures are
  // the system's error, whose text never names the path.
  static base::Result<AppendFile> open(const std::filesystem::path& path, Mode mode = Mode::keep);

  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile();

  // Appends all of `bytes`.
  base::Result<void> append(std::string_view bytes);

  // Asks the system to start writing what was appended so far to the disk,
  // without waiting for it, so that a later flush has little left to do.
  void start_writeback();

  // Returns once every byte appended so far is on the disk.
  base::Result<void> flush_to_disk();

 private:
  explicit AppendFile(int fd, std::uint64_t end) : fd_(fd), end_(end), written_back_(end) {}

  int fd_ = -1;
  std::uint64_t end_ = 0;           // the file's size
  std::uint64_t written_back_ = 0;  // where the last writeback request ended
};

}  // namespace orvanta::platform
