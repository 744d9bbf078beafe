#include "inventory.h"

#include "content_kind.h"
#include "path_rule.h"
#include "xml_reader.h"

namespace orvanta::dcp {
namespace {

constexpr std::size_t kMaxAssetMapPaths = 100'000;

// Appends the checked chunk paths of one <Asset> to `entry`.
base::Result<void> read_chunk_paths(std::string_view asset_map_key, const XmlElement& asset,
                                    AssetMapEntry& entry) {
  auto chunk_list = required_child(asset, "ChunkList");
  if (!chunk_list) return base::fail(std::move(chunk_list.error()));
  for (const XmlElement& chunk : chunk_list->children("Chunk")) {
    auto path = required_child_text(chunk, "Path");
    if (!path) return base::fail(std::move(path.error()));
    if (auto checked = check_dcp_path(*path); !checked) return base::fail(checked.error());
    entry.paths.push_back(sibling_path(asset_map_key, *path));
  }
  return {};
}

}  // namespace

base::Result<std::vector<AssetMapEntry>> read_asset_map_entries(
    std::string_view asset_map_key, const std::filesystem::path& location) {
  auto xml = read_dcp_xml(location, "AssetMap");
  if (!xml) return base::fail(std::move(xml.error()));
  auto asset_list = required_child(xml->document.root(), "AssetList");
  if (!asset_list) return base::fail(std::move(asset_list.error()));

  std::vector<AssetMapEntry> entries;
  std::size_t path_count = 0;
  for (const XmlElement& asset : asset_list->children("Asset")) {
    AssetMapEntry entry;
    if (auto read = read_chunk_paths(asset_map_key, asset, entry); !read) {
      return base::fail(std::move(read.error()));
    }
    path_count += entry.paths.size();
    if (path_count > kMaxAssetMapPaths) return base::fail("Invalid ASSETMAP asset count");
    auto id = optional_child_text(asset, "Id");
    if (!id) return base::fail(std::move(id.error()));
    entry.id = normalize_asset_id(id->value_or(""));
    entries.push_back(std::move(entry));
  }
  return entries;
}

base::Result<std::set<std::string>> list_asset_map_files(const InventoryLocations& locations) {
  std::set<std::string> listed;
  bool found = false;
  for (const auto& [key, location] : locations) {
    if (!is_asset_map_name(key)) continue;
    found = true;
    listed.insert(key);
    for (const char* name : {"VOLINDEX", "VOLINDEX.xml"}) {
      std::string volindex = sibling_path(key, name);
      if (locations.contains(volindex)) listed.insert(std::move(volindex));
    }
    auto entries = read_asset_map_entries(key, location);
    if (!entries) {
      return base::fail("ASSETMAP illisible : " + key + " (" + entries.error().text() + ")");
    }
    for (AssetMapEntry& entry : *entries) {
      for (std::string& path : entry.paths) listed.insert(std::move(path));
    }
  }
  if (!found) return base::fail(std::string(kNoAssetMapFound));
  return listed;
}

std::optional<PackageAssets> package_assets(std::string_view asset_map_key,
                                            const InventoryLocations& locations) {
  const auto location = locations.find(std::string(asset_map_key));
  if (location == locations.end()) return std::nullopt;
  auto entries = read_asset_map_entries(asset_map_key, location->second);
  if (!entries) return std::nullopt;
  PackageAssets assets;
  for (AssetMapEntry& entry : *entries) {
    assets.ids.insert(std::move(entry.id));
    for (std::string& path : entry.paths) assets.paths.insert(std::move(path));
  }
  return assets;
}

}  // namespace orvanta::dcp
