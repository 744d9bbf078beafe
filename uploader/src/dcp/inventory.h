// The folder inventory that every operation of the checker works from, and
// the lenient reading of ASSETMAPs.
//
// The checker never walks a folder: the caller (the engine's source scan or
// download run) describes the folder once as two ordered maps with the same
// keys. A key is a DCP path (see path_rule.h): relative to the folder, its
// components separated by "/". Keys are compared and ordered byte for byte,
// so every walk over them runs in ascending byte order ("A/ASSETMAP" before
// "B/ASSETMAP.xml", "A.mxf" before "a.mxf").
//
// Contract for callers:
//   - InventorySizes and InventoryLocations hold exactly the same keys; the
//     checker looks a key found in one map up in the other and stops the
//     program (ORVANTA_CHECK) when it is missing.
//   - They hold regular files only, never folders or links to folders.
//   - A location is the file's place on disk; it is opened for reading and
//     never appears in any text of the checker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/failure.h"

namespace orvanta::dcp {

// Relative path -> size in bytes.
using InventorySizes = std::map<std::string, std::uint64_t>;
// Relative path -> location on disk.
using InventoryLocations = std::map<std::string, std::filesystem::path>;

// The failure text when a folder holds no ASSETMAP at any depth.
inline constexpr std::string_view kNoAssetMapFound = "Aucun ASSETMAP ou ASSETMAP.xml trouvé.";

// One <Asset> of an ASSETMAP as the lenient reading sees it.
struct AssetMapEntry {
  std::string id;                  // normalize_asset_id of <Id>; "" when absent
  std::vector<std::string> paths;  // inventory paths of its chunks, in document order
};

// The lenient reading of the ASSETMAP whose inventory key is
// `asset_map_key`, lying at `location`: every <Asset> of <AssetList> with
// the paths of its <Chunk>s, each checked with check_dcp_path and taken
// relative to the ASSETMAP's own folder. Nothing checks that the paths exist
// or that ids are present or unique. Fails with the errors of read_dcp_xml,
// the element helpers and check_dcp_path unchanged, or with "Invalid
// ASSETMAP asset count" once more than 100,000 chunk paths were collected.
base::Result<std::vector<AssetMapEntry>> read_asset_map_entries(
    std::string_view asset_map_key, const std::filesystem::path& location);

// The files that the ASSETMAPs of the folder account for: every ASSETMAP
// (in key order), the VOLINDEX and VOLINDEX.xml beside it when they are in
// the inventory, and every chunk path it names (even one that the inventory
// lacks). Fails with "Aucun ASSETMAP ou ASSETMAP.xml trouvé." when no key is
// an ASSETMAP, and with "ASSETMAP illisible : {key} ({reason})" (no cause;
// the reason is the reading's outermost text) at the first ASSETMAP that
// cannot be read.
base::Result<std::set<std::string>> list_asset_map_files(const InventoryLocations& locations);

// The ids and the chunk paths of one readable ASSETMAP.
struct PackageAssets {
  std::set<std::string> ids;    // normalised ids of its entries
  std::set<std::string> paths;  // chunk paths of all its entries
};

// The PackageAssets of the ASSETMAP `asset_map_key`; nothing when the key
// is not in `locations` or the ASSETMAP cannot be read (the error is dropped).
std::optional<PackageAssets> package_assets(std::string_view asset_map_key,
                                            const InventoryLocations& locations);

}  // namespace orvanta::dcp
