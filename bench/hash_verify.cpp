// The hash verification of a DCP, for bench/hash_verify.sh.
//
//   orvanta_bench_hash_verify write <folder> <file list>
//       writes a DCP of several reels, at least 2 GB in all, into <folder>
//       and the locations of the files that its packing list lists (one a
//       line) into <file list>;
//   orvanta_bench_hash_verify verify <folder>
//       checks the package and verifies every hash, as a source check does.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "testing/src/dcp_fixture.h"
#include "uploader/src/dcp/hash_verify.h"
#include "uploader/src/dcp/package_check.h"

namespace {

namespace fs = std::filesystem;
using namespace orvanta;

constexpr std::uint64_t kMiB = 1024 * 1024;

int write_package(const fs::path& folder, const fs::path& file_list) {
  testing::DcpPackage dcp;
  testing::Composition cpl;
  for (int reel = 1; reel <= 4; ++reel) {
    const std::string n = std::to_string(reel);
    testing::CompositionReel r;
    r.picture_id = dcp.add_sized("reel" + n + "_picture.mxf", 460 * kMiB + 17 * reel, 'p').id;
    r.sound_id = dcp.add_sized("reel" + n + "_sound.mxf", 60 * kMiB + 5 * reel, 's').id;
    r.sound_language = "fr";
    cpl.reels.push_back(r);
  }
  dcp.add_composition("CPL_bench.xml", cpl);
  dcp.write(folder);
  std::ofstream list(file_list);
  for (const testing::DcpAsset& asset : dcp.assets) list << (folder / asset.path).string() << '\n';
  return list.good() ? 0 : 1;
}

int verify_package(const fs::path& folder) {
  const testing::Inventory inventory = testing::inventory_of(folder);
  const dcp::PauseCheck go_on = []() -> base::Result<void> { return {}; };
  auto hashes = dcp::check_dcp_package(inventory.sizes, inventory.locations, go_on);
  if (!hashes) {
    std::fprintf(stderr, "%s\n", hashes.error().full_text().c_str());
    return 1;
  }
  auto verified = dcp::verify_dcp_hashes(*hashes, inventory.sizes, inventory.locations, go_on,
                                         [](std::string_view, std::uint64_t, std::uint64_t) {});
  if (!verified) {
    std::fprintf(stderr, "%s\n", verified.error().full_text().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc == 4) return write_package(argv[2], argv[3]);
  if (mode == "verify" && argc == 3) return verify_package(argv[2]);
  std::fprintf(stderr, "usage: %s write <folder> <file list> | verify <folder>\n", argv[0]);
  return 2;
}
