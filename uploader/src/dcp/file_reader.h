// Sequential reading of one file, with the operating system's error as the
// failure (its strerror text, never the path).
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <span>

#include "base/src/failure.h"

namespace orvanta::dcp {

class FileReader {
 public:
  // Opens `location` for reading; fails with Failure::os(errno).
  static base::Result<FileReader> open(const std::filesystem::path& location);

  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&& other) noexcept;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  // Reads up to `buffer.size()` bytes; 0 at the end of the file. A read
  // interrupted before it transferred anything is retried; any other
  // failure gives Failure::os(errno).
  base::Result<std::size_t> read(std::span<std::byte> buffer);

 private:
  explicit FileReader(std::FILE* file) : file_(file) {}

  std::FILE* file_ = nullptr;
};

}  // namespace orvanta::dcp
