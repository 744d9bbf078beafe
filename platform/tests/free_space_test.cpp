#include "platform/src/free_space.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <filesystem>

namespace orvanta::platform {
namespace {

TEST(FreeSpace, GivesTheAvailableBytesOfTheFolderVolume) {
  const auto folder = std::filesystem::temp_directory_path();
  auto space = free_space(folder);
  ASSERT_TRUE(space.has_value()) << space.error().full_text();
  struct statvfs info {};
  ASSERT_EQ(::statvfs(folder.c_str(), &info), 0);
  // Other processes write meanwhile: the two readings agree within 64 MiB.
  const auto expected = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  const auto difference = *space > expected ? *space - expected : expected - *space;
  EXPECT_LT(difference, 64u << 20);
}

TEST(FreeSpace, MissingFolderIsTheSystemsErrorWithoutItsPath) {
  const auto missing = std::filesystem::temp_directory_path() / "orvanta no such folder" / "x";
  auto space = free_space(missing);
  ASSERT_FALSE(space.has_value());
  EXPECT_EQ(space.error().os_error(), ENOENT);
  EXPECT_EQ(space.error().full_text().find("orvanta no such folder"), std::string::npos);
}

}  // namespace
}  // namespace orvanta::platform
