#include "desktop/core/src/state/session_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "desktop/core/tests/state/file_faults.h"
#include "testing/src/temp_dir.h"

namespace orvanta::state {
namespace {

namespace fs = std::filesystem;

constexpr const char* kId = "0b6c4d7e-1111-4222-8333-944455556666";

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(SessionFiles, CompanionsReplaceTheBaseExtension) {
  const fs::path data = "/data/Orvanta";
  EXPECT_EQ(companion_path(data / "u.sqlite", "status.json"), data / "u.status.json");
  EXPECT_EQ(companion_path(data / "u.sqlite", "lock"), data / "u.lock");
  EXPECT_EQ(companion_path(data / "u.download.sqlite", "lock"), data / "u.download.lock");
  EXPECT_EQ(companion_path(data / "u.download.sqlite", "json"), data / "u.download.json");
}

TEST(SessionFiles, SourceFolderIsSavedWholeAndReadLeniently) {
  testing::TempDir dir;
  const fs::path base = dir / (std::string(kId) + ".sqlite");
  const fs::path file = dir / (std::string(kId) + ".folder");
  EXPECT_EQ(read_session_folder(base), fs::path());

  ASSERT_TRUE(write_session_folder(base, "/films/Été 2026/DCP"));
  EXPECT_EQ(contents(file), "/films/Été 2026/DCP");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(read_session_folder(base), fs::path("/films/Été 2026/DCP"));

  // A failed save keeps the previous choice.
  {
    file_faults::FailingRename failing(EIO);
    EXPECT_FALSE(write_session_folder(base, "/other"));
  }
  EXPECT_EQ(read_session_folder(base), fs::path("/films/Été 2026/DCP"));

  testing::write_file(file, "/films/\xC3\x28");
  EXPECT_EQ(read_session_folder(base), fs::path());
}

TEST(SessionFiles, StartedMarker) {
  testing::TempDir dir;
  const fs::path base = dir / (std::string(kId) + ".sqlite");
  EXPECT_FALSE(session_started(base));
  ASSERT_TRUE(write_session_started(base));
  EXPECT_TRUE(session_started(base));
  EXPECT_EQ(contents(dir / (std::string(kId) + ".started")), "");
  EXPECT_TRUE(write_session_started(base));
  EXPECT_FALSE(write_session_started(dir / "missing" / "x.sqlite"));
}

TEST(SessionFiles, LastSessionPointer) {
  testing::TempDir dir;
  const std::string other = "11111111-2222-4333-8444-555555555555";
  ASSERT_TRUE(write_last_session_pointer(dir.path(), kId));
  EXPECT_EQ(contents(dir / "last-session"), kId);
  EXPECT_FALSE(fs::exists(dir / (std::string(kId) + ".pointer.tmp")));

  clear_last_session_pointer(dir.path(), other);
  EXPECT_TRUE(fs::exists(dir / "last-session"));
  clear_last_session_pointer(dir.path(), std::string(kId) + "\n");
  EXPECT_TRUE(fs::exists(dir / "last-session"));
  clear_last_session_pointer(dir.path(), kId);
  EXPECT_FALSE(fs::exists(dir / "last-session"));
  clear_last_session_pointer(dir.path(), kId);  // nothing to clear: no failure

  ASSERT_TRUE(write_last_session_pointer(dir.path(), other));
  ASSERT_TRUE(write_last_session_pointer(dir.path(), kId));
  EXPECT_EQ(contents(dir / "last-session"), kId);
}

}  // namespace
}  // namespace orvanta::state
