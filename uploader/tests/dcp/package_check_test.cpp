#include "uploader/src/dcp/package_check.h"

#include <gtest/gtest.h>

#include <functional>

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
using testing::sample_dcp;
using testing::TempDir;
using testing::write_file;

base::Result<void> go_on() { return {}; }

base::Result<PklHashes> check_folder(const fs::path& root) {
  const Inventory inventory = inventory_of(root);
  return check_dcp_package(inventory.sizes, inventory.locations, go_on);
}

struct Case {
  const char* name;
  // Changes the description before it is written.
  std::function<void(DcpPackage&)> change = [](DcpPackage&) {};
  // Changes the written files.
  std::function<void(const DcpPackage&, const fs::path&)> edit = [](const DcpPackage&,
                                                                    const fs::path&) {};
  // The expected failure's outermost text; empty: the check passes.
  std::string failure = {};
  // When set, the expected failure's full text (with its causes).
  std::string full = {};
};

// Edits one text of the package's ASSETMAP, VOLINDEX or first PKL.
auto in_asset_map(std::string from, std::string to) {
  return [=](const DcpPackage& dcp, const fs::path& root) {
    replace_in_file(root / dcp.asset_map_path(), from, to);
  };
}
auto in_volindex(std::string from, std::string to) {
  return [=](const DcpPackage& dcp, const fs::path& root) {
    replace_in_file(root / dcp.volindex_path(), from, to);
  };
}
// Renames the first element `from` of the ASSETMAP to `to`.
auto rename_in_asset_map(std::string from, std::string to) {
  return [=](const DcpPackage& dcp, const fs::path& root) {
    replace_in_file(root / dcp.asset_map_path(), "<" + from + ">", "<" + to + ">");
    replace_in_file(root / dcp.asset_map_path(), "</" + from + ">", "</" + to + ">");
  };
}
auto in_pkl(std::string from, std::string to) {
  return [=](const DcpPackage& dcp, const fs::path& root) { dcp.edit_pkl(root, 0, from, to); };
}

void run(const Case& c, DcpStandard standard = DcpStandard::smpte) {
  SCOPED_TRACE(c.name);
  TempDir dir;
  DcpPackage dcp = sample_dcp(standard);
  dcp.folder = "MOVIE \xC3\xA9";
  c.change(dcp);
  dcp.write(dir.path());
  c.edit(dcp, dir.path());
  auto checked = check_folder(dir.path());
  if (c.failure.empty()) {
    EXPECT_TRUE(checked.has_value()) << checked.error().full_text();
  } else {
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error().text(), c.failure);
    EXPECT_EQ(checked.error().full_text(), c.full.empty() ? c.failure : c.full);
    // A failure that names a file also carries it as a value.
    const auto* named = checked.error().find<FileFailure>();
    const bool names_a_file = c.failure.starts_with("Fichier manquant : ") ||
                              c.failure.starts_with("Taille incorrecte : ");
    ASSERT_EQ(named != nullptr, names_a_file);
    if (named != nullptr) {
      const bool missing = named->reason == FileFailure::Reason::missing;
      EXPECT_EQ((missing ? "Fichier manquant : " : "Taille incorrecte : ") + named->path,
                c.failure);
    }
  }
}

TEST(CheckDcpPackage, GivesTheDeclaredHashOfEveryListedAsset) {
  for (DcpStandard standard : {DcpStandard::interop, DcpStandard::smpte}) {
    SCOPED_TRACE(static_cast<int>(standard));
    TempDir dir;
    DcpPackage dcp = sample_dcp(standard);
    dcp.assets[1].hash_written = false;  // sound.mxf
    dcp.write(dir.path());
    auto hashes = check_folder(dir.path());
    ASSERT_TRUE(hashes.has_value()) << hashes.error().full_text();
    ASSERT_EQ(hashes->size(), 4u);
    EXPECT_EQ(hashes->at("picture.mxf"), base::sha1("picture essence"));
    EXPECT_EQ(hashes->at("CPL_fixture.xml"), base::sha1(dcp.assets[3].bytes));
    EXPECT_EQ(hashes->at("sound.mxf"), std::nullopt);
    EXPECT_FALSE(hashes->contains("PKL_1.xml"));
  }
}

TEST(CheckDcpPackage, RefusesTheFolderOrTheAssetMap) {
  const Case cases[] = {
      {.name = "no ASSETMAP",
       .edit = [](const DcpPackage& dcp,
                  const fs::path& root) { fs::remove(root / dcp.asset_map_path()); },
       .failure = "Aucun ASSETMAP ou ASSETMAP.xml trouv\xC3\xA9."},
      {.name = "only a lower-case assetmap.xml",
       .edit =
           [](const DcpPackage& dcp, const fs::path& root) {
             fs::rename(root / dcp.asset_map_path(), root / dcp.path_of("assetmap.xml"));
           },
       .failure = "Aucun ASSETMAP ou ASSETMAP.xml trouv\xC3\xA9."},
      {.name = "two ASSETMAPs side by side, refused before either is read",
       .edit =
           [](const DcpPackage& dcp, const fs::path& root) {
             write_file(root / dcp.path_of("ASSETMAP"), "not xml");
             write_file(root / dcp.asset_map_path(), "not xml either");
           },
       .failure = "Multiple ASSETMAP files in the same package"},
      {.name = "VolumeCount 2",
       .edit = in_asset_map("<VolumeCount>1<", "<VolumeCount>2<"),
       .failure = "Multi-volume packages are not supported"},
      {.name = "VolumeCount one",
       .edit = in_asset_map("<VolumeCount>1<", "<VolumeCount>one<"),
       .failure = "DCP XML: invalid declared size or chunk number"},
      {.name = "VolumeCount absent", .edit = in_asset_map("<VolumeCount>1</VolumeCount>", "")},
      {.name = "VolumeCount twice",
       .edit = in_asset_map("<VolumeCount>1</VolumeCount>",
                            "<VolumeCount>1</VolumeCount><VolumeCount>1</VolumeCount>"),
       .failure = "DCP XML: duplicate VolumeCount"},
      {.name = "ASSETMAP not UTF-8",
       .edit = in_asset_map("<Creator>", "<Creator>\xE9"),
       .failure = "DCP XML must use UTF-8",
       .full = "DCP XML must use UTF-8: invalid UTF-8 byte sequence"},
      {.name = "ASSETMAP with another root",
       .edit =
           [](const DcpPackage& dcp, const fs::path& root) {
             write_file(root / dcp.asset_map_path(), "<PackingList/>");
           },
       .failure = "Expected AssetMap XML"},
      {.name = "no AssetList",
       .edit = rename_in_asset_map("AssetList", "Assets"),
       .failure = "DCP XML: missing AssetList"},
      {.name = "empty AssetList",
       .edit =
           [](const DcpPackage& dcp, const fs::path& root) {
             const std::string text = testing::read_file(root / dcp.asset_map_path());
             const auto begin = text.find("<AssetList>");
             const auto end = text.find("</AssetList>");
             write_file(root / dcp.asset_map_path(),
                        text.substr(0, begin) + "<AssetList>" + text.substr(end));
           },
       .failure = "Invalid ASSETMAP asset count"},
  };
  for (const Case& c : cases) run(c);
}

TEST(CheckDcpPackage, RefusesAVolumeIndexThatIsNotOne) {
  const Case cases[] = {
      {.name = "no VOLINDEX",
       .change = [](DcpPackage& dcp) { dcp.volindex_written = false; },
       .failure = "No VOLINDEX next to MOVIE \xC3\xA9/ASSETMAP.xml"},
      {.name = "VOLINDEX.xml with another root",
       .edit = [](const DcpPackage& dcp,
                  const fs::path& root) { write_file(root / dcp.volindex_path(), "<AssetMap/>"); },
       .failure = "Invalid VOLINDEX: MOVIE \xC3\xA9/VOLINDEX.xml",
       .full = "Invalid VOLINDEX: MOVIE \xC3\xA9/VOLINDEX.xml: Expected VolumeIndex XML"},
      {.name = "VOLINDEX.xml not XML",
       .edit = in_volindex("<Index>", "<Index"),
       .failure = "Invalid VOLINDEX: MOVIE \xC3\xA9/VOLINDEX.xml",
       .full = "Invalid VOLINDEX: MOVIE \xC3\xA9/VOLINDEX.xml: Invalid DCP XML: not "
               "well-formed (invalid token) at line 3, column 9"},
      {.name = "VOLINDEX with a prefixed root",
       .edit =
           [](const DcpPackage& dcp, const fs::path& root) {
             write_file(root / dcp.volindex_path(),
                        "<v:VolumeIndex xmlns:v=\"urn:v\"><v:Index>1</v:Index></v:VolumeIndex>");
           }},
      {.name = "Index 2",
       .edit = in_volindex("<Index>1<", "<Index>2<"),
       .failure = "VOLINDEX must have Index 1"},
      {.name = "Index absent",
       .edit = in_volindex("<Index>1</Index>", ""),
       .failure = "VOLINDEX must have Index 1"},
      {.name = "Index not a number",
       .edit = in_volindex("<Index>1<", "<Index>x<"),
       .failure = "VOLINDEX must have Index 1"},
      {.name = "Index twice",
       .edit = in_volindex("<Index>1</Index>", "<Index>1</Index><Index>1</Index>"),
       .failure = "VOLINDEX must have Index 1"},
      {.name = "VOLINDEX and VOLINDEX.xml, the second with Index 2",
       .edit =
           [](const DcpPackage& dcp, const fs::path& root) {
             fs::copy_file(root / dcp.volindex_path(), root / dcp.path_of("VOLINDEX"));
             replace_in_file(root / dcp.volindex_path(), "<Index>1<", "<Index>2<");
           },
       .failure = "VOLINDEX must have Index 1"},
      {.name = "VOLINDEX beside an ASSETMAP.xml",
       .change = [](DcpPackage& dcp) { dcp.volindex_name = "VOLINDEX"; }},
  };
  for (const Case& c : cases) run(c);
}

TEST(CheckDcpPackage, RefusesAssetMapAssets) {
  const std::string folder = "MOVIE \xC3\xA9/";
  const Case cases[] = {
      {.name = "empty asset id",
       .edit = in_asset_map("<Id>" + testing::stable_uuid("sound.mxf") + "<", "<Id> <"),
       .failure = "Empty or duplicate ASSETMAP asset ID"},
      {.name = "duplicate asset id",
       .change = [](DcpPackage& dcp) { dcp.assets[1].id = dcp.assets[0].id; },
       .failure = "Empty or duplicate ASSETMAP asset ID"},
      {.name = "asset without Id",
       .edit = in_asset_map("<Id>" + testing::stable_uuid("sound.mxf") + "</Id>", ""),
       .failure = "DCP XML: missing Id"},
      {.name = "no ChunkList",
       .edit = rename_in_asset_map("ChunkList", "Chunks"),
       .failure = "DCP XML: missing ChunkList"},
      {.name = "ChunkList without Chunk",
       .edit = rename_in_asset_map("Chunk", "Other"),
       .failure = "Segmented assets are not supported"},
      {.name = "two chunks",
       .edit = in_asset_map("<ChunkList>", "<ChunkList><Chunk><Path>x</Path></Chunk>"),
       .failure = "Segmented assets are not supported"},
      {.name = "Offset 100",
       .edit = in_asset_map("<Offset>0<", "<Offset>100<"),
       .failure = "Multi-volume or segmented assets are not supported"},
      {.name = "VolumeIndex 2",
       .edit = in_asset_map("<VolumeIndex>1<", "<VolumeIndex>2<"),
       .failure = "Multi-volume or segmented assets are not supported"},
      {.name = "Offset not a number",
       .edit = in_asset_map("<Offset>0<", "<Offset>-0<"),
       .failure = "DCP XML: invalid declared size or chunk number"},
      {.name = "no Offset nor VolumeIndex",
       .edit =
           [](const DcpPackage& dcp, const fs::path& root) {
             replace_in_file(root / dcp.asset_map_path(), "<Offset>0</Offset>", "");
             replace_in_file(root / dcp.asset_map_path(), "<VolumeIndex>1</VolumeIndex>", "");
           }},
      {.name = "unsafe path",
       .edit = in_asset_map("<Path>sound.mxf<", "<Path>../sound.mxf<"),
       .failure = "Unsafe DCP asset path"},
      {.name = "path not in NFC",
       .edit = in_asset_map("<Path>sound.mxf<", "<Path>e\xCC\x81.mxf<"),
       .failure = "DCP paths must use NFC normalization"},
      {.name = "device name",
       .edit = in_asset_map("<Path>sound.mxf<", "<Path>aux.mxf<"),
       .failure = "DCP path is not portable to Windows"},
      {.name = "duplicate path",
       .edit = in_asset_map("<Path>sound.mxf<", "<Path>picture.mxf<"),
       .failure = "Duplicate ASSETMAP asset path"},
      {.name = "missing file",
       .change = [](DcpPackage& dcp) { dcp.assets[1].file_written = false; },
       .failure = "Fichier manquant : " + folder + "sound.mxf"},
      {.name = "Length differs",
       .change = [](DcpPackage& dcp) { dcp.assets[1].declared_length = 12; },
       .failure = "Taille incorrecte : " + folder + "sound.mxf"},
      {.name = "Length not a number",
       .edit = in_asset_map("<Length>13<", "<Length>13.0<"),
       .failure = "DCP XML: invalid declared size or chunk number"},
      {.name = "no Length: the PKL size still counts",
       .change = [](DcpPackage& dcp) { dcp.assets[1].length_written = false; }},
      {.name = "no Length and a wrong PKL size",
       .change =
           [](DcpPackage& dcp) {
             dcp.assets[1].length_written = false;
             dcp.assets[1].declared_size = 99;
           },
       .failure = "Taille incorrecte : " + folder + "sound.mxf"},
      {.name = "PackingList flag True",
       .edit = in_asset_map("<PackingList>true<", "<PackingList>True<"),
       .failure = "Invalid PackingList flag"},
      {.name = "PackingList flag yes",
       .edit = in_asset_map("<PackingList>true<", "<PackingList>yes<"),
       .failure = "Invalid PackingList flag"},
      {.name = "empty PackingList flag",
       .edit = in_asset_map("<PackingList>true</PackingList>", "<PackingList/>")},
      {.name = "PackingList flag 1 with blanks",
       .edit = in_asset_map("<PackingList>true<", "<PackingList> 1 <")},
      {.name = "PackingList flag false",
       .edit = in_asset_map("<PackingList>true<", "<PackingList>false<"),
       .failure = "No PKL declared in ASSETMAP"},
      {.name = "PackingList flag 0 on an essence",
       .edit = in_asset_map(
           "<Id>" + testing::stable_uuid("sound.mxf") + "</Id>",
           "<Id>" + testing::stable_uuid("sound.mxf") + "</Id><PackingList>0</PackingList>")},
      {.name = "two PackingList flags",
       .edit = in_asset_map("<PackingList>true</PackingList>",
                            "<PackingList>true</PackingList><PackingList/>"),
       .failure = "DCP XML: duplicate PackingList"},
      {.name = "no PKL flagged",
       .edit = in_asset_map("<PackingList>true</PackingList>", ""),
       .failure = "No PKL declared in ASSETMAP"},
      {.name = "asset that no PKL lists",
       .change = [](DcpPackage& dcp) { dcp.assets[2].pkls.clear(); },
       .failure = "ASSETMAP assets are missing from the PKL inventory"},
  };
  for (const Case& c : cases) run(c);
}

TEST(CheckDcpPackage, RefusesPackingListAssets) {
  const std::string folder = "MOVIE \xC3\xA9/";
  const std::string sound_id = testing::stable_uuid("sound.mxf");
  const std::string sha1_uri = "http://www.w3.org/2000/09/xmldsig#sha1";
  // The picture is listed by a second packing list as well.
  const auto in_two_pkls = [](DcpPackage& dcp) {
    dcp.pkl_count = 2;
    dcp.assets[0].pkls = {0, 1};
  };
  const Case cases[] = {
      {.name = "PKL with another root",
       .edit = [](const DcpPackage& dcp,
                  const fs::path& root) { dcp.rewrite_pkl(root, 0, "<AssetMap/>"); },
       .failure = "Expected PackingList XML"},
      {.name = "empty PKL file",
       .edit = [](const DcpPackage& dcp, const fs::path& root) { dcp.rewrite_pkl(root, 0, ""); },
       .failure = "Invalid DCP XML",
       .full = "Invalid DCP XML: no element found at line 1, column 0"},
      {.name = "PKL without AssetList",
       .edit =
           [](const DcpPackage& dcp, const fs::path& root) {
             dcp.edit_pkl(root, 0, "<AssetList>", "<Assets>");
             dcp.edit_pkl(root, 0, "</AssetList>", "</Assets>");
           },
       .failure = "DCP XML: missing AssetList"},
      {.name = "PKL listing nothing",
       .change =
           [](DcpPackage& dcp) {
             for (auto& asset : dcp.assets) asset.pkls.clear();
           },
       .failure = "Invalid PKL asset count"},
      {.name = "empty PKL asset id",
       .edit = in_pkl("<Id>" + sound_id + "<", "<Id><"),
       .failure = "Empty or duplicate PKL asset ID"},
      {.name = "duplicate PKL asset id",
       .edit = in_pkl("<Id>" + sound_id + "<", "<Id>" + testing::stable_uuid("picture.mxf") + "<"),
       .failure = "Empty or duplicate PKL asset ID"},
      {.name = "PKL id in another case",
       .edit = in_pkl("<Id>" + sound_id + "<", "<Id>URN:UUID:" + sound_id.substr(9) + "<"),
       .failure = "PKL asset missing from ASSETMAP"},
      {.name = "PKL id the ASSETMAP lacks",
       .edit = in_pkl("<Id>" + sound_id + "<", "<Id>urn:uuid:other<"),
       .failure = "PKL asset missing from ASSETMAP"},
      {.name = "Size differs",
       .change = [](DcpPackage& dcp) { dcp.assets[1].declared_size = 14; },
       .failure = "Taille incorrecte : " + folder + "sound.mxf"},
      {.name = "Size absent",
       .edit = in_pkl("<Size>13</Size>", ""),
       .failure = "DCP XML: missing Size"},
      {.name = "Size too large",
       .edit = in_pkl("<Size>13<", "<Size>18446744073709551616<"),
       .failure = "DCP XML: declared number is too large",
       .full = "DCP XML: declared number is too large: number too large to fit in an "
               "unsigned 64-bit integer"},
      {.name = "SHA-1 algorithm",
       .change = [=](DcpPackage& dcp) { dcp.hash_algorithm = sha1_uri; }},
      {.name = "SHA-1 algorithm as a prefixed attribute",
       .edit = in_pkl("<Hash>", "<HashAlgorithm xmlns:ds=\"urn:ds\" ds:Algorithm=\"" + sha1_uri +
                                    "\"/><Hash>")},
      {.name = "SHA-256 algorithm",
       .change =
           [](DcpPackage& dcp) { dcp.hash_algorithm = "http://www.w3.org/2001/04/xmlenc#sha256"; },
       .failure = "Unsupported PKL hash algorithm"},
      {.name = "SHA-1 algorithm with a blank",
       .change = [=](DcpPackage& dcp) { dcp.hash_algorithm = sha1_uri + " "; },
       .failure = "Unsupported PKL hash algorithm"},
      {.name = "algorithm without its attribute",
       .edit = in_pkl("<Hash>", "<HashAlgorithm/><Hash>"),
       .failure = "Unsupported PKL hash algorithm"},
      {.name = "two algorithms",
       .change = [=](DcpPackage& dcp) { dcp.hash_algorithm = sha1_uri; },
       .edit = in_pkl("<Hash>", "<HashAlgorithm Algorithm=\"" + sha1_uri + "\"/><Hash>"),
       .failure = "DCP XML: duplicate HashAlgorithm"},
      {.name = "empty hash", .change = [](DcpPackage& dcp) { dcp.assets[0].declared_hash = ""; }},
      {.name = "hash of 20 bytes",
       .change =
           [](DcpPackage& dcp) { dcp.assets[0].declared_hash = testing::sha1_base64("other"); }},
      {.name = "hash without padding",
       .change =
           [](DcpPackage& dcp) {
             std::string hash = testing::sha1_base64("x");
             hash.pop_back();
             dcp.assets[0].declared_hash = hash;
           },
       .failure = "Invalid PKL hash",
       .full = "Invalid PKL hash: Base64 length is not a multiple of 4"},
      {.name = "hash of 3 bytes",
       .change = [](DcpPackage& dcp) { dcp.assets[0].declared_hash = "AAAA"; },
       .failure = "Invalid PKL hash"},
      {.name = "hash with a blank inside",
       .change = [](DcpPackage& dcp) { dcp.assets[0].declared_hash = "AAAA AAAA"; },
       .failure = "Invalid PKL hash",
       .full = "Invalid PKL hash: Base64 length is not a multiple of 4"},
      {.name = "two hashes",
       .edit = in_pkl("<Hash>", "<Hash/><Hash>"),
       .failure = "DCP XML: duplicate Hash"},
      {.name = "the same hash in two PKLs", .change = in_two_pkls},
      {.name = "a hash in one PKL and none in the other",
       .change = in_two_pkls,
       .edit =
           [](const DcpPackage& dcp, const fs::path& root) {
             dcp.edit_pkl(root, 1, "<Hash>", "<Unused>");
             dcp.edit_pkl(root, 1, "</Hash>", "</Unused>");
           },
       .failure = "Conflicting PKL hashes: " + folder + "picture.mxf"},
      {.name = "a PKL that lists another PKL",
       .change = in_two_pkls,
       .edit =
           [](const DcpPackage& dcp, const fs::path& root) {
             const std::string entry =
                 "<Asset><Id>" + testing::stable_uuid(dcp.pkl_path(1)) + "</Id><Size>" +
                 std::to_string(fs::file_size(root / dcp.pkl_path(1))) + "</Size></Asset>";
             dcp.edit_pkl(root, 0, "<AssetList>", "<AssetList>" + entry);
           }},
  };
  for (const Case& c : cases) run(c);
}

TEST(CheckDcpPackage, ChecksEveryPackageInKeyOrder) {
  TempDir dir;
  DcpPackage top = sample_dcp(DcpStandard::interop);
  DcpPackage sub = sample_dcp(DcpStandard::smpte);
  sub.folder = "sub";
  top.write(dir.path());
  sub.write(dir.path());

  auto hashes = check_folder(dir.path());
  ASSERT_TRUE(hashes.has_value()) << hashes.error().full_text();
  EXPECT_EQ(hashes->size(), 8u);
  EXPECT_TRUE(hashes->contains("sub/picture.mxf"));

  // ASSETMAP sorts before sub/ASSETMAP.xml: the top package fails first.
  replace_in_file(dir / "sub/ASSETMAP.xml", "<VolumeCount>1<", "<VolumeCount>3<");
  replace_in_file(dir / "ASSETMAP", "<Offset>0<", "<Offset>1<");
  auto both_broken = check_folder(dir.path());
  ASSERT_FALSE(both_broken.has_value());
  EXPECT_EQ(both_broken.error().text(), "Multi-volume or segmented assets are not supported");

  replace_in_file(dir / "ASSETMAP", "<Offset>1<", "<Offset>0<");
  auto sub_broken = check_folder(dir.path());
  ASSERT_FALSE(sub_broken.has_value());
  EXPECT_EQ(sub_broken.error().text(), "Multi-volume packages are not supported");
}

TEST(CheckDcpPackage, RefusesHashesThatConflictAcrossPackages) {
  TempDir dir;
  DcpPackage sub = sample_dcp();
  sub.folder = "sub";
  sub.write(dir.path());
  DcpPackage top;
  top.add("sub/picture.mxf", "picture essence").declared_hash = testing::sha1_base64("x");
  top.write(dir.path());
  auto checked = check_folder(dir.path());
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().full_text(), "Conflicting PKL hashes: sub/picture.mxf");
}

TEST(CheckDcpPackage, ReturnsThePauseFailureUnchanged) {
  struct PauseRequested {
    std::string text() const { return "Paused"; }
  };
  TempDir dir;
  sample_dcp().write(dir.path());
  const Inventory inventory = inventory_of(dir.path());

  // Pause points: before the ASSETMAP, before the VOLINDEX, one per asset,
  // one per PKL and one per PKL asset.
  int calls = 0;
  auto never = [&]() -> base::Result<void> {
    ++calls;
    return {};
  };
  ASSERT_TRUE(check_dcp_package(inventory.sizes, inventory.locations, never).has_value());
  EXPECT_EQ(calls, 2 + 5 + 1 + 4);

  for (int pause_at : {1, 2, 5, 12}) {
    SCOPED_TRACE(pause_at);
    calls = 0;
    auto pause = [&]() -> base::Result<void> {
      if (++calls == pause_at) return base::fail(base::Failure::of(PauseRequested{}));
      return {};
    };
    auto checked = check_dcp_package(inventory.sizes, inventory.locations, pause);
    ASSERT_FALSE(checked.has_value());
    EXPECT_TRUE(checked.error().is<PauseRequested>());
    EXPECT_EQ(checked.error().full_text(), "Paused");
    EXPECT_EQ(calls, pause_at);
  }
}

// A short unique name for asset `i` (three base-62 digits), so that 100,001
// assets fit in an 8 MiB ASSETMAP.
std::string short_name(std::size_t i) {
  static constexpr std::string_view kDigits =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string name;
  for (int n = 0; n < 3; ++n, i /= kDigits.size()) name += kDigits[i % kDigits.size()];
  return name;
}

// An ASSETMAP of `count` assets (the PKL first) and a PKL listing the
// others, with an inventory that holds every file; only the XML is written.
struct LargePackage {
  TempDir dir;
  Inventory inventory;

  explicit LargePackage(std::size_t count) {
    std::string asset_map = "<AssetMap><AssetList>";
    std::string pkl = "<PackingList><AssetList>";
    asset_map +=
        "<Asset><Id>p</Id><PackingList/><ChunkList><Chunk><Path>PKL.xml</Path>"
        "</Chunk></ChunkList></Asset>";
    for (std::size_t i = 1; i < count; ++i) {
      const std::string id = short_name(i);
      const std::string path = "x" + id;
      asset_map += "<Asset><Id>" + id + "</Id><ChunkList><Chunk><Path>" + path +
                   "</Path></Chunk></ChunkList></Asset>";
      pkl += "<Asset><Id>" + id + "</Id><Size>0</Size></Asset>";
      inventory.sizes[path] = 0;
      inventory.locations[path] = dir / path;
    }
    asset_map += "</AssetList></AssetMap>";
    pkl += "</AssetList></PackingList>";
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"ASSETMAP", asset_map},
                                     {"PKL.xml", pkl},
                                     {"VOLINDEX", "<VolumeIndex><Index>1</Index></VolumeIndex>"}}) {
      write_file(dir / name, text);
      inventory.sizes[name] = text.size();
      inventory.locations[name] = dir / name;
    }
  }
};

TEST(CheckDcpPackage, AllowsAHundredThousandAssets) {
  LargePackage largest(100'000);
  auto checked = check_dcp_package(largest.inventory.sizes, largest.inventory.locations, go_on);
  ASSERT_TRUE(checked.has_value()) << checked.error().full_text();
  EXPECT_EQ(checked->size(), 99'999u);

  LargePackage too_large(100'001);
  auto refused = check_dcp_package(too_large.inventory.sizes, too_large.inventory.locations, go_on);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().full_text(), "Invalid ASSETMAP asset count");
}

}  // namespace
}  // namespace orvanta::dcp
