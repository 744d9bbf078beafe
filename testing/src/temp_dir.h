// A temporary folder for one test, removed with everything in it when the
// object goes away. Its name holds a space and a non-ASCII letter, so that
// every test also covers such paths.
#pragma once

#include <filesystem>
#include <string_view>

namespace orvanta::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` to `path`, creating its parent folders.
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace orvanta::testing
