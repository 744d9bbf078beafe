#include "platform/src/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "testing/src/temp_dir.h"

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;

EnvironmentLookup environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    auto it = values.find(std::string(name));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(DataFolder, FollowsXdgDataHomeThenHome) {
  testing::TempDir dir;
  const std::string xdg = (dir / "xdg").string();
  const std::string home = (dir / "home").string();
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    fs::path expected;  // empty: unavailable
  };
  const Case cases[] = {
      {"xdg wins", {{"XDG_DATA_HOME", xdg}, {"HOME", home}}, dir / "xdg" / "Orvanta"},
      {"home", {{"HOME", home}}, dir / "home" / ".local" / "share" / "Orvanta"},
      {"empty xdg",
       {{"XDG_DATA_HOME", ""}, {"HOME", home}},
       dir / "home" / ".local" / "share" / "Orvanta"},
      {"relative xdg",
       {{"XDG_DATA_HOME", "rel"}, {"HOME", home}},
       dir / "home" / ".local" / "share" / "Orvanta"},
      {"nothing", {}, {}},
      {"relative home", {{"HOME", "rel"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = app_data_dir("Orvanta", environment(c.env));
    if (c.expected.empty()) {
      ASSERT_FALSE(folder);
      EXPECT_TRUE(folder.error().is<DataFolderUnavailable>());
      EXPECT_EQ(folder.error().text(), "Application data directory unavailable");
      continue;
    }
    ASSERT_TRUE(folder) << folder.error().full_text();
    EXPECT_EQ(*folder, c.expected);
    EXPECT_TRUE(fs::is_directory(*folder));
    EXPECT_EQ(mode_of(*folder), 0700u);
  }
  // Folders created on the way are private too; an existing one is fine.
  EXPECT_EQ(mode_of(dir / "home" / ".local"), 0700u);
  EXPECT_TRUE(app_data_dir("Orvanta", environment({{"HOME", home}})));
}

TEST(DataFolder, CreationFailureIsTheSystemsError) {
  testing::TempDir dir;
  testing::write_file(dir / "file", "x");
  auto folder = app_data_dir("Orvanta", environment({{"XDG_DATA_HOME", (dir / "file").string()}}));
  ASSERT_FALSE(folder);
  EXPECT_NE(folder.error().os_error(), 0);
  EXPECT_EQ(folder.error().full_text().find(dir.path().string()), std::string::npos);
}

}  // namespace
}  // namespace orvanta::platform
