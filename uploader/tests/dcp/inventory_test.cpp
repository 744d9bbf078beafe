#include "uploader/src/dcp/inventory.h"

#include <gtest/gtest.h>

#include "testing/src/dcp_fixture.h"
#include "testing/src/temp_dir.h"

namespace orvanta::dcp {
namespace {

namespace fs = std::filesystem;
using testing::DcpPackage;
using testing::DcpStandard;
using testing::Inventory;
using testing::inventory_of;
using testing::replace_in_file;
using testing::TempDir;
using testing::write_file;

using Listed = std::set<std::string>;

TEST(ListAssetMapFiles, ListsWhatTheAssetMapsAccountFor) {
  TempDir dir;
  DcpPackage dcp;
  dcp.standard = DcpStandard::interop;  // "ASSETMAP"
  dcp.volindex_name = "VOLINDEX.xml";
  dcp.add("reel.mxf", "essence");
  dcp.add("video/gone.mxf", "never written").file_written = false;
  dcp.write(dir.path());
  write_file(dir / "notes.txt", "not in the package");

  DcpPackage other;
  other.folder = "A";
  other.add("video/reel.mxf", "essence");
  other.write(dir.path());

  auto listed = list_asset_map_files(inventory_of(dir.path()).locations);
  ASSERT_TRUE(listed.has_value()) << listed.error().full_text();
  EXPECT_EQ(*listed,
            (Listed{"A/ASSETMAP.xml", "A/PKL_1.xml", "A/VOLINDEX.xml", "A/video/reel.mxf",
                    "ASSETMAP", "PKL_1.xml", "VOLINDEX.xml", "reel.mxf", "video/gone.mxf"}));
}

TEST(ListAssetMapFiles, ReadsTwoAssetMapsOfOneFolder) {
  TempDir dir;
  DcpPackage interop;
  interop.standard = DcpStandard::interop;
  interop.add("a.mxf", "a");
  interop.write(dir.path());
  DcpPackage smpte;
  smpte.add("b.mxf", "b");
  smpte.write(dir.path());  // its PKL_1.xml replaces the first one: both name it

  auto listed = list_asset_map_files(inventory_of(dir.path()).locations);
  ASSERT_TRUE(listed.has_value()) << listed.error().full_text();
  EXPECT_EQ(*listed, (Listed{"ASSETMAP", "ASSETMAP.xml", "PKL_1.xml", "VOLINDEX", "VOLINDEX.xml",
                             "a.mxf", "b.mxf"}));
}

TEST(ListAssetMapFiles, NamesTheFirstAssetMapThatCannotBeRead) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& asset_map)> edit;
    std::string failure;
  };
  const std::string unreadable = "ASSETMAP illisible : A/ASSETMAP.xml (";
  const Case cases[] = {
      {"unsafe chunk path",
       [](const fs::path& p) { replace_in_file(p, "<Path>reel.mxf<", "<Path>../x.mxf<"); },
       unreadable + "Unsafe DCP asset path)"},
      {"no AssetList",
       [](const fs::path& p) {
         replace_in_file(p, "<AssetList>", "<List>");
         replace_in_file(p, "</AssetList>", "</List>");
       },
       unreadable + "DCP XML: missing AssetList)"},
      {"not UTF-8", [](const fs::path& p) { replace_in_file(p, "<Creator>", "<Creator>\xFF"); },
       unreadable + "DCP XML must use UTF-8)"},
      {"chunk without Path",
       [](const fs::path& p) { replace_in_file(p, "<Path>reel.mxf</Path>", ""); },
       unreadable + "DCP XML: missing Path)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const char* folder : {"A", "B"}) {
      DcpPackage dcp;
      dcp.folder = folder;
      dcp.add("reel.mxf", "essence");
      dcp.write(dir.path());
      c.edit(dir / dcp.asset_map_path());  // B is broken too, but never read
    }
    auto listed = list_asset_map_files(inventory_of(dir.path()).locations);
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error().full_text(), c.failure);
  }
}

TEST(ListAssetMapFiles, NeedsAnAssetMapNamedExactly) {
  TempDir dir;
  write_file(dir / "sub/assetmap.xml", "<AssetMap/>");
  write_file(dir / "ASSETMAP.XML", "<AssetMap/>");
  auto listed = list_asset_map_files(inventory_of(dir.path()).locations);
  ASSERT_FALSE(listed.has_value());
  EXPECT_EQ(listed.error().full_text(), "Aucun ASSETMAP ou ASSETMAP.xml trouv\xC3\xA9.");
}

base::Result<std::vector<AssetMapEntry>> entries_of(const TempDir& dir, std::string_view key,
                                                    std::string_view asset_list) {
  write_file(dir / "map.xml", "<am:AssetMap xmlns:am=\"urn:am\"><am:AssetList>" +
                                  std::string(asset_list) + "</am:AssetList></am:AssetMap>");
  return read_asset_map_entries(key, dir / "map.xml");
}

TEST(ReadAssetMapEntries, ReadsIdsAndPathsLeniently) {
  TempDir dir;
  auto entries =
      entries_of(dir, "pkg/ASSETMAP",
                 "<Asset><ChunkList><Chunk><Path>a.mxf</Path></Chunk></ChunkList></Asset>"
                 "<Note/>"
                 "<Asset><Id> URN:UUID:ABC </Id><ChunkList/></Asset>"
                 "<Asset><Id>x</Id><Id>y</Id><ChunkList/></Asset>");
  ASSERT_FALSE(entries.has_value());
  EXPECT_EQ(entries.error().full_text(), "DCP XML: duplicate Id");

  entries = entries_of(dir, "pkg/ASSETMAP",
                       "<Asset><ChunkList><Chunk><Path>a.mxf</Path></Chunk><Chunk><Path>v/"
                       "b.mxf</Path></Chunk></ChunkList></Asset>"
                       "<Note/>"
                       "<Asset><Id> URN:UUID:ABC </Id><ChunkList/></Asset>"
                       "<Asset><Id>dup</Id><ChunkList><Chunk><Path>a.mxf</Path></Chunk>"
                       "</ChunkList></Asset>");
  ASSERT_TRUE(entries.has_value()) << entries.error().full_text();
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].id, "");
  EXPECT_EQ((*entries)[0].paths, (std::vector<std::string>{"pkg/a.mxf", "pkg/v/b.mxf"}));
  EXPECT_EQ((*entries)[1].id, "abc");
  EXPECT_TRUE((*entries)[1].paths.empty());
  EXPECT_EQ((*entries)[2].paths, (std::vector<std::string>{"pkg/a.mxf"}));

  entries = entries_of(dir, "ASSETMAP", "");
  ASSERT_TRUE(entries.has_value());
  EXPECT_TRUE(entries->empty());
}

TEST(ReadAssetMapEntries, RefusesMissingElements) {
  const std::pair<std::string, std::string> cases[] = {
      {"<Asset><Id>a</Id></Asset>", "DCP XML: missing ChunkList"},
      {"<Asset><ChunkList/><ChunkList/></Asset>", "DCP XML: duplicate ChunkList"},
      {"<Asset><ChunkList><Chunk/></ChunkList></Asset>", "DCP XML: missing Path"},
      {"<Asset><ChunkList><Chunk><Path>CON</Path></Chunk></ChunkList></Asset>",
       "DCP path is not portable to Windows"},
  };
  TempDir dir;
  for (const auto& [asset_list, failure] : cases) {
    SCOPED_TRACE(asset_list);
    auto entries = entries_of(dir, "ASSETMAP", asset_list);
    ASSERT_FALSE(entries.has_value());
    EXPECT_EQ(entries.error().full_text(), failure);
  }
}

TEST(ReadAssetMapEntries, AllowsAHundredThousandChunkPaths) {
  // Spread over two assets: the limit counts paths over the whole ASSETMAP.
  auto two_assets = [](std::size_t paths) {
    std::string first = "<Asset><ChunkList>";
    std::string second = "<Asset><ChunkList>";
    for (std::size_t i = 0; i < paths; ++i) {
      (i % 2 == 0 ? first : second) += "<Chunk><Path>" + std::to_string(i) + "</Path></Chunk>";
    }
    return first + "</ChunkList></Asset>" + second + "</ChunkList></Asset>";
  };
  TempDir dir;
  auto entries = entries_of(dir, "ASSETMAP", two_assets(100'000));
  ASSERT_TRUE(entries.has_value()) << entries.error().full_text();
  EXPECT_EQ((*entries)[0].paths.size() + (*entries)[1].paths.size(), 100'000u);

  entries = entries_of(dir, "ASSETMAP", two_assets(100'001));
  ASSERT_FALSE(entries.has_value());
  EXPECT_EQ(entries.error().full_text(), "Invalid ASSETMAP asset count");
}

TEST(PackageAssets, GivesIdsAndPathsOfAReadableAssetMap) {
  TempDir dir;
  DcpPackage dcp;
  dcp.folder = "A";
  dcp.add("reel.mxf", "essence").id = "URN:UUID:Reel";
  dcp.write(dir.path());
  const Inventory inventory = inventory_of(dir.path());

  const auto assets = package_assets("A/ASSETMAP.xml", inventory.locations);
  ASSERT_TRUE(assets.has_value());
  EXPECT_TRUE(assets->ids.contains("reel"));
  EXPECT_EQ(assets->ids.size(), 2u);  // with the PKL's
  EXPECT_EQ(assets->paths, (std::set<std::string>{"A/PKL_1.xml", "A/reel.mxf"}));

  EXPECT_EQ(package_assets("B/ASSETMAP.xml", inventory.locations), std::nullopt);
  replace_in_file(dir / "A/ASSETMAP.xml", "<Path>reel.mxf<", "<Path>a:b<");
  EXPECT_EQ(package_assets("A/ASSETMAP.xml", inventory.locations), std::nullopt);
}

}  // namespace
}  // namespace orvanta::dcp
