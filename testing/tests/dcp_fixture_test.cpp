#include "testing/src/dcp_fixture.h"

#include <gtest/gtest.h>

#include "testing/src/temp_dir.h"

namespace orvanta::testing {
namespace {

TEST(DcpFixture, WritesThePackageFilesOfEachStandard) {
  struct Case {
    DcpStandard standard;
    std::vector<std::string> files;
    std::string asset_map_namespace;
  };
  const Case cases[] = {
      {DcpStandard::interop,
       {"ASSETMAP", "CPL_fixture.xml", "PKL_1.xml", "VOLINDEX", "picture.mxf", "sound.mxf",
        "subtitle.xml"},
       "xmlns=\"http://www.digicine.com/PROTO-ASDCP-AM-20040311#\""},
      {DcpStandard::smpte,
       {"ASSETMAP.xml", "CPL_fixture.xml", "PKL_1.xml", "VOLINDEX.xml", "picture.mxf", "sound.mxf",
        "subtitle.xml"},
       "xmlns=\"http://www.smpte-ra.org/schemas/429-9/2007/AM\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.standard));
    TempDir dir;
    const DcpPackage dcp = sample_dcp(c.standard);
    dcp.write(dir.path());
    const Inventory inventory = inventory_of(dir.path());
    EXPECT_EQ(inventory.files, c.files);
    EXPECT_NE(read_file(dir / dcp.asset_map_path()).find(c.asset_map_namespace), std::string::npos);
    EXPECT_EQ(inventory.sizes.at("picture.mxf"), 15u);
  }
}

TEST(DcpFixture, DeclaresTrueOrOverriddenSizesAndHashes) {
  TempDir dir;
  DcpPackage dcp;
  dcp.folder = "pkg";
  dcp.add("a.mxf", "abc");
  DcpAsset& big = dcp.add_sized("video/big.mxf", 3 * (1 << 20) + 1, 'z');
  big.declared_size = 7;
  big.declared_hash = "bad";
  dcp.write(dir.path());

  const std::string pkl = read_file(dir / "pkg/PKL_1.xml");
  EXPECT_NE(pkl.find("<Hash>" + sha1_base64("abc") + "</Hash>"), std::string::npos);
  EXPECT_NE(pkl.find("<Size>3</Size>"), std::string::npos);
  EXPECT_NE(pkl.find("<Hash>bad</Hash>"), std::string::npos);
  EXPECT_NE(pkl.find("<Size>7</Size>"), std::string::npos);
  const std::string map = read_file(dir / "pkg/ASSETMAP.xml");
  EXPECT_NE(map.find("<Path>video/big.mxf</Path>"), std::string::npos);
  EXPECT_NE(map.find("<Length>3145729</Length>"), std::string::npos);
  EXPECT_EQ(read_file(dir / "pkg/video/big.mxf"), std::string(3 * (1 << 20) + 1, 'z'));
}

TEST(DcpFixture, SizedAssetsHashLikeTheirContent) {
  TempDir dir;
  DcpPackage dcp;
  dcp.add_sized("big.mxf", 2 * (1 << 20) + 5, 'q');
  dcp.write(dir.path());
  const std::string expected = sha1_base64(std::string(2 * (1 << 20) + 5, 'q'));
  EXPECT_NE(read_file(dir / "PKL_1.xml").find("<Hash>" + expected + "</Hash>"), std::string::npos);
}

}  // namespace
}  // namespace orvanta::testing
