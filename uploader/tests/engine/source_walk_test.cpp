#include "uploader/src/engine/upload/source_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/src/temp_dir.h"
#include "uploader/src/engine/lossy_utf8.h"

namespace orvanta::engine {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

base::Result<void> go_on() { return {}; }

TEST(SourceWalk, SystemFileNames) {
  struct Case {
    std::string_view name;
    bool system;
  };
  const Case cases[] = {
      {"Thumbs.db", true},  {"THUMBS.DB", true},   {"desktop.ini", true}, {"Desktop.INI", true},
      {".DS_Store", true},  {"._", true},          {"._reel1.mxf", true}, {"_", false},
      {".ds_store", false}, {"Thumbs.db2", false}, {"reel1.mxf", false},  {".", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_system_file(c.name), c.system);
  }
}

TEST(SourceWalk, KeysAreNfcPathsAndFlagsTellWhatWasFound) {
  TempDir dir;
  write_file(dir / "CPL.xml", "c");
  write_file(dir / "reels/r1.mxf", "r");
  write_file(dir / "Thumbs.db", "t");
  write_file(dir / "System Volume Information", "a file of that name");
  write_file(dir / "sub/System Volume Information/hidden.mxf", "not entered");
  write_file(dir / "sub/.Trashes/x", "not entered");
  write_file(dir / "caf\xC3\xA9.mxf", "precomposed");
  write_file(dir / "cafe\xCC\x81.mxf", "decomposed");
  write_file(dir / "bad\xFF.mxf", "invalid name");
  fs::create_symlink(dir / "CPL.xml", dir / "link.xml");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

  auto scan = walk_source_folder(dir.path(), go_on);
  ASSERT_TRUE(scan) << scan.error().full_text();
  std::vector<std::string> keys;
  for (const auto& [key, entry] : scan->entries) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"CPL.xml", "System Volume Information", "Thumbs.db",
                                      "caf\xC3\xA9.mxf", "link.xml", "pipe", "reels/r1.mxf"}));
  EXPECT_TRUE(scan->entries.at("CPL.xml").is_file);
  EXPECT_EQ(scan->entries.at("reels/r1.mxf").path, dir / "reels/r1.mxf");
  EXPECT_TRUE(scan->entries.at("Thumbs.db").system);
  EXPECT_FALSE(scan->entries.at("CPL.xml").system);
  EXPECT_TRUE(scan->entries.at("caf\xC3\xA9.mxf").collision);
  EXPECT_FALSE(scan->entries.at("CPL.xml").collision);
  EXPECT_FALSE(scan->entries.at("link.xml").is_file);
  EXPECT_FALSE(scan->entries.at("pipe").is_file);
  EXPECT_EQ(scan->ignored, std::vector<std::string>{"bad\xEF\xBF\xBD.mxf"});
}

TEST(SourceWalk, PauseEndsTheWalk) {
  TempDir dir;
  write_file(dir / "a", "a");
  auto scan =
      walk_source_folder(dir.path(), [] { return base::Result<void>(base::fail("paused")); });
  ASSERT_FALSE(scan);
  EXPECT_EQ(scan.error().text(), "paused");
}

TEST(SourceWalk, LossyUtf8ReplacesEachBadByte) {
  EXPECT_EQ(to_utf8_lossy("ok"), "ok");
  EXPECT_EQ(to_utf8_lossy("a\xC3"), "a\xEF\xBF\xBD");
  EXPECT_EQ(to_utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(to_utf8_lossy("\xF0\x9F\x8E\xAC"), "\xF0\x9F\x8E\xAC");
}

}  // namespace
}  // namespace orvanta::engine
