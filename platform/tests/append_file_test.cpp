#include "platform/src/append_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AppendFile, AppendsKeepsOrTruncates) {
  const fs::path path =
      fs::temp_directory_path() / ("orvanta append " + std::to_string(::getpid()));
  {
    auto file = AppendFile::open(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->append("hello "));
    file->start_writeback();
    ASSERT_TRUE(file->flush_to_disk());
  }
  {
    auto file = AppendFile::open(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->append("world"));
    file->start_writeback();
    ASSERT_TRUE(file->flush_to_disk());
  }
  EXPECT_EQ(contents(path), "hello world");
  ASSERT_TRUE(AppendFile::open(path, AppendFile::Mode::truncate));
  EXPECT_EQ(contents(path), "");
  fs::remove(path);
}

TEST(AppendFile, MissingFolderIsTheSystemsError) {
  auto file = AppendFile::open(fs::temp_directory_path() / "orvanta no such folder" / "x");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().os_error(), ENOENT);
}

}  // namespace
}  // namespace orvanta::platform
