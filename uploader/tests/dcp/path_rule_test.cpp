#include "uploader/src/dcp/path_rule.h"

#include <gtest/gtest.h>

namespace orvanta::dcp {
namespace {

constexpr const char* kNfc = "DCP paths must use NFC normalization";
constexpr const char* kUnsafe = "Unsafe DCP asset path";
constexpr const char* kWindows = "DCP path is not portable to Windows";

TEST(CheckDcpPath, JudgesEveryPathByTheFirstFailingTest) {
  struct Case {
    std::string path;
    const char* failure;  // nullptr: acceptable
  };
  const std::string decomposed_e = "e\xCC\x81";  // e + U+0301
  const Case cases[] = {
      {"reel1.mxf", nullptr},
      {"video/reel1.mxf", nullptr},
      {"\xC3\xA9.mxf", nullptr},  // precomposed é
      {std::string(1024, 'a'), nullptr},
      {"a\x7F.mxf", nullptr},
      {"\xF0\x9F\x8E\xAC/x.mxf", nullptr},
      {decomposed_e + ".mxf", kNfc},
      {decomposed_e + std::string(1100, 'a'), kNfc},  // NFC comes before the length
      {"", kUnsafe},
      {std::string(1025, 'a'), kUnsafe},
      {"a\\b.mxf", kUnsafe},
      {"C:/x.mxf", kUnsafe},
      {"a?.mxf", kUnsafe},
      {"a*.mxf", kUnsafe},
      {"a\".mxf", kUnsafe},
      {"a<b>.mxf", kUnsafe},
      {"a|b.mxf", kUnsafe},
      {"a\tb.mxf", kUnsafe},
      {std::string("a\0b.mxf", 7), kUnsafe},
      {"caf\xE9.mxf", kUnsafe},  // not UTF-8
      {"/x.mxf", kUnsafe},
      {"x.mxf/", kUnsafe},
      {"a//b.mxf", kUnsafe},
      {"./x.mxf", kUnsafe},
      {"a/../b.mxf", kUnsafe},
      {"..", kUnsafe},
      {"x.mxf ", kUnsafe},
      {"x.", kUnsafe},
      {"dir./x.mxf", kUnsafe},
      {"nul.txt", kWindows},
      {"Con", kWindows},
      {"aux.mxf", kWindows},
      {"com1.mxf", kWindows},
      {"lpt9", kWindows},
      {"dir/prn.xml/x", kWindows},
      {"COM0.mxf", nullptr},
      {"LPT10.mxf", nullptr},
      {"CONIN.mxf", nullptr},
      {"console.mxf", nullptr},
      {"con .mxf", nullptr},
      {"CON ", kUnsafe},
      {"NUL./x.mxf", kWindows},  // within a component the device test comes first
      {"./NUL", kUnsafe},        // across components the first one decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.size() > 80 ? c.path.substr(0, 80) + "..." : c.path);
    auto checked = check_dcp_path(c.path);
    if (c.failure == nullptr) {
      EXPECT_TRUE(checked.has_value()) << checked.error().text();
    } else {
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error().full_text(), c.failure);
    }
  }
}

TEST(PathHelpers, SiblingPath) {
  EXPECT_EQ(sibling_path("MOVIE_A/ASSETMAP.xml", "VOLINDEX.xml"), "MOVIE_A/VOLINDEX.xml");
  EXPECT_EQ(sibling_path("ASSETMAP", "video/reel1.mxf"), "video/reel1.mxf");
  EXPECT_EQ(sibling_path("a\\b\\ASSETMAP", "VOLINDEX"), "a/b/VOLINDEX");
  EXPECT_EQ(sibling_path("a/b/ASSETMAP", "c/x.mxf"), "a/b/c/x.mxf");
}

TEST(PathHelpers, AssetMapNamesAndParentFolders) {
  EXPECT_TRUE(is_asset_map_name("ASSETMAP"));
  EXPECT_TRUE(is_asset_map_name("x/ASSETMAP"));
  EXPECT_TRUE(is_asset_map_name("x/y/ASSETMAP.xml"));
  EXPECT_FALSE(is_asset_map_name("x/ASSETMAP.XML"));
  EXPECT_FALSE(is_asset_map_name("assetmap.xml"));
  EXPECT_FALSE(is_asset_map_name("ASSETMAP/x"));
  EXPECT_EQ(parent_folder_name("MOVIE_A/CPL_x.xml"), "MOVIE_A");
  EXPECT_EQ(parent_folder_name("a/MOVIE_B/CPL_x.xml"), "MOVIE_B");
  EXPECT_EQ(parent_folder_name("CPL_x.xml"), std::nullopt);
}

TEST(PathHelpers, PushUniqueKeepsTheFirstOccurrence) {
  std::vector<std::string> list;
  for (const char* text : {"fr", "en", "fr", "de", "en"}) push_unique(list, text);
  EXPECT_EQ(list, (std::vector<std::string>{"fr", "en", "de"}));
}

}  // namespace
}  // namespace orvanta::dcp
