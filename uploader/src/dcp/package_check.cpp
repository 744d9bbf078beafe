#include "package_check.h"

#include <algorithm>
#include <set>
#include <vector>

#include "base/src/base64.h"
#include "base/src/check.h"
#include "path_rule.h"
#include "xml_reader.h"

namespace orvanta::dcp {
namespace {

constexpr std::size_t kMaxAssets = 100'000;
constexpr std::string_view kSha1Algorithm = "http://www.w3.org/2000/09/xmldsig#sha1";

using base::fail;
using base::Failure;
using base::Result;

std::string folder_part(std::string_view key) {
  const std::size_t at = key.rfind('/');
  return std::string(at == std::string_view::npos ? std::string_view() : key.substr(0, at));
}

// A declared number that must have one value when present.
Result<bool> optional_number_is(const XmlElement& node, std::string_view name,
                                std::uint64_t expected) {
  auto text = optional_child_text(node, name);
  if (!text) return fail(std::move(text.error()));
  if (!text->has_value()) return true;
  auto value = parse_declared_number(**text);
  if (!value) return fail(std::move(value.error()));
  return *value == expected;
}

Result<bool> packing_list_flag(const XmlElement& asset) {
  auto text = optional_child_text(asset, "PackingList");
  if (!text) return fail(std::move(text.error()));
  if (!text->has_value()) return false;
  const std::string& flag = **text;
  if (flag.empty() || flag == "1" || flag == "true") return true;
  if (flag == "0" || flag == "false") return false;
  return fail("Invalid PackingList flag");
}

Result<void> check_hash_algorithm(const XmlElement& asset) {
  if (asset.children("HashAlgorithm").empty()) return {};  // SHA-1 is assumed
  auto element = required_child(asset, "HashAlgorithm");
  if (!element) return fail(std::move(element.error()));
  if (element->attribute("Algorithm") != kSha1Algorithm) {
    return fail("Unsupported PKL hash algorithm");
  }
  return {};
}

Result<std::optional<base::Sha1Digest>> declared_hash(const XmlElement& asset) {
  auto text = optional_child_text(asset, "Hash");
  if (!text) return fail(std::move(text.error()));
  if (!text->has_value() || (*text)->empty()) return std::nullopt;
  auto bytes = base::base64_decode(**text);
  if (!bytes) return fail(Failure::message("Invalid PKL hash").caused_by(bytes.error().text()));
  base::Sha1Digest digest;
  if (bytes->size() != digest.size()) return fail("Invalid PKL hash");
  std::copy(bytes->begin(), bytes->end(), reinterpret_cast<char*>(digest.data()));
  return digest;
}

// Checks one package, the ASSETMAP `key`, adding its PKLs' hashes to `hashes`.
class PackageChecker {
 public:
  PackageChecker(const InventorySizes& sizes, const InventoryLocations& locations,
                 const PauseCheck& pause, PklHashes& hashes)
      : sizes_(sizes), locations_(locations), pause_(pause), hashes_(hashes) {}

  Result<void> check(const std::string& key) {
    key_ = key;
    if (auto paused = pause_(); !paused) return paused;
    auto asset_map = read_dcp_xml(location_of(key), "AssetMap");
    if (!asset_map) return fail(std::move(asset_map.error()));
    const XmlElement root = asset_map->document.root();
    if (auto checked = check_volume_count(root); !checked) return checked;
    if (auto paused = pause_(); !paused) return paused;
    if (auto checked = check_volindexes(); !checked) return checked;
    if (auto checked = check_assets(root); !checked) return checked;
    if (pkls_.empty()) return fail("No PKL declared in ASSETMAP");
    covered_.insert(pkls_.begin(), pkls_.end());  // a PKL accounts for itself
    for (const std::string& pkl : pkls_) {
      if (auto checked = check_pkl(pkl); !checked) return checked;
    }
    if (covered_ != paths_) return fail("ASSETMAP assets are missing from the PKL inventory");
    return {};
  }

 private:
  const std::filesystem::path& location_of(const std::string& key) const {
    const auto it = locations_.find(key);
    ORVANTA_CHECK(it != locations_.end());  // the inventory maps share their keys
    return it->second;
  }

  std::uint64_t size_of(const std::string& key) const {
    const auto it = sizes_.find(key);
    ORVANTA_CHECK(it != sizes_.end());
    return it->second;
  }

  static Result<void> check_volume_count(const XmlElement& root) {
    auto single = optional_number_is(root, "VolumeCount", 1);
    if (!single) return fail(std::move(single.error()));
    if (!*single) return fail("Multi-volume packages are not supported");
    return {};
  }

  Result<void> check_volindexes() const {
    std::vector<std::string> found;
    for (const char* name : {"VOLINDEX", "VOLINDEX.xml"}) {
      std::string path = sibling_path(key_, name);
      if (sizes_.contains(path)) found.push_back(std::move(path));
    }
    if (found.empty()) return fail("No VOLINDEX next to " + key_);
    for (const std::string& volindex : found) {
      auto xml = read_dcp_xml(location_of(volindex), "VolumeIndex");
      if (!xml) return fail(std::move(xml.error()).wrap("Invalid VOLINDEX: " + volindex));
      // Whatever is wrong with <Index> gets the one text.
      auto index = required_child_text(xml->document.root(), "Index");
      auto value = index ? parse_declared_number(*index) : Result<std::uint64_t>(0);
      if (!index || !value || *value != 1) return fail("VOLINDEX must have Index 1");
    }
    return {};
  }

  Result<void> check_assets(const XmlElement& root) {
    auto asset_list = required_child(root, "AssetList");
    if (!asset_list) return fail(std::move(asset_list.error()));
    const std::vector<XmlElement> assets = asset_list->children("Asset");
    for (const XmlElement& asset : assets) {
      if (auto checked = check_asset(asset); !checked) return checked;
    }
    if (assets.empty() || assets.size() > kMaxAssets) return fail("Invalid ASSETMAP asset count");
    return {};
  }

  Result<void> check_asset(const XmlElement& asset) {
    if (auto paused = pause_(); !paused) return paused;
    auto id = required_child_text(asset, "Id");
    if (!id) return fail(std::move(id.error()));
    if (id->empty() || asset_paths_.contains(*id)) {
      return fail("Empty or duplicate ASSETMAP asset ID");
    }
    auto chunk = single_chunk(asset);
    if (!chunk) return fail(std::move(chunk.error()));
    auto path = chunk_path(*chunk);
    if (!path) return fail(std::move(path.error()));
    auto packing_list = packing_list_flag(asset);
    if (!packing_list) return fail(std::move(packing_list.error()));
    if (*packing_list) pkls_.push_back(*path);
    asset_paths_.emplace(std::move(*id), std::move(*path));
    return {};
  }

  static Result<XmlElement> single_chunk(const XmlElement& asset) {
    auto chunk_list = required_child(asset, "ChunkList");
    if (!chunk_list) return fail(std::move(chunk_list.error()));
    const std::vector<XmlElement> chunks = chunk_list->children("Chunk");
    if (chunks.size() != 1) return fail("Segmented assets are not supported");
    for (const auto& [name, expected] : {std::pair{"VolumeIndex", 1}, std::pair{"Offset", 0}}) {
      auto as_expected = optional_number_is(chunks.front(), name, expected);
      if (!as_expected) return fail(std::move(as_expected.error()));
      if (!*as_expected) return fail("Multi-volume or segmented assets are not supported");
    }
    return chunks.front();
  }

  // The chunk's inventory path, checked against the inventory.
  Result<std::string> chunk_path(const XmlElement& chunk) {
    auto written = required_child_text(chunk, "Path");
    if (!written) return fail(std::move(written.error()));
    if (auto checked = check_dcp_path(*written); !checked) return fail(checked.error());
    std::string path = sibling_path(key_, *written);
    if (!paths_.insert(path).second) return fail("Duplicate ASSETMAP asset path");
    if (!sizes_.contains(path)) return fail(missing_file(path));
    auto length = optional_child_text(chunk, "Length");
    if (!length) return fail(std::move(length.error()));
    if (length->has_value()) {
      if (auto checked = check_declared_size(**length, path); !checked)
        return fail(checked.error());
    }
    return path;
  }

  Result<void> check_declared_size(std::string_view text, const std::string& path) const {
    auto declared = parse_declared_number(text);
    if (!declared) return fail(std::move(declared.error()));
    if (*declared != size_of(path)) return fail(wrong_size(path));
    return {};
  }

  Result<void> check_pkl(const std::string& pkl) {
    if (auto paused = pause_(); !paused) return paused;
    auto xml = read_dcp_xml(location_of(pkl), "PackingList");
    if (!xml) return fail(std::move(xml.error()));
    auto asset_list = required_child(xml->document.root(), "AssetList");
    if (!asset_list) return fail(std::move(asset_list.error()));
    std::set<std::string> ids;
    for (const XmlElement& asset : asset_list->children("Asset")) {
      if (auto checked = check_pkl_asset(asset, ids); !checked) return checked;
    }
    if (ids.empty() || ids.size() > kMaxAssets) return fail("Invalid PKL asset count");
    return {};
  }

  Result<void> check_pkl_asset(const XmlElement& asset, std::set<std::string>& ids) {
    if (auto paused = pause_(); !paused) return paused;
    auto id = required_child_text(asset, "Id");
    if (!id) return fail(std::move(id.error()));
    if (id->empty() || !ids.insert(*id).second) return fail("Empty or duplicate PKL asset ID");
    // Ids match exactly as written: urn:uuid:ABC and urn:uuid:abc differ.
    const auto found = asset_paths_.find(*id);
    if (found == asset_paths_.end()) return fail("PKL asset missing from ASSETMAP");
    const std::string& path = found->second;
    auto size = required_child_text(asset, "Size");
    if (!size) return fail(std::move(size.error()));
    if (auto checked = check_declared_size(*size, path); !checked) return checked;
    if (auto checked = check_hash_algorithm(asset); !checked) return checked;
    auto hash = declared_hash(asset);
    if (!hash) return fail(std::move(hash.error()));
    if (const auto known = hashes_.find(path); known != hashes_.end() && known->second != *hash) {
      return fail("Conflicting PKL hashes: " + path);
    }
    hashes_[path] = *hash;
    covered_.insert(path);
    return {};
  }

  const InventorySizes& sizes_;
  const InventoryLocations& locations_;
  const PauseCheck& pause_;
  PklHashes& hashes_;

  std::string key_;
  std::map<std::string, std::string> asset_paths_;  // ASSETMAP Id -> inventory path
  std::set<std::string> paths_;
  std::vector<std::string> pkls_;
  std::set<std::string> covered_;
};

// The ASSETMAP keys in key order, refused when two share a folder.
Result<std::vector<std::string>> asset_map_keys(const InventorySizes& sizes) {
  std::vector<std::string> keys;
  std::set<std::string> folders;
  for (const auto& [key, size] : sizes) {
    if (!is_asset_map_name(key)) continue;
    keys.push_back(key);
    if (!folders.insert(folder_part(key)).second) {
      return fail("Multiple ASSETMAP files in the same package");
    }
  }
  if (keys.empty()) return fail(std::string(kNoAssetMapFound));
  return keys;
}

}  // namespace

base::Failure missing_file(const std::string& path) {
  return base::Failure::of(
      FileFailure{FileFailure::Reason::missing, path, "Fichier manquant : " + path});
}

base::Failure wrong_size(const std::string& path) {
  return base::Failure::of(
      FileFailure{FileFailure::Reason::wrong_size, path, "Taille incorrecte : " + path});
}

base::Failure unreadable_file(const std::string& path, const base::Failure& cause) {
  return base::Failure::of(
      FileFailure{FileFailure::Reason::unreadable, path, "Cannot read " + path}, cause);
}

Result<PklHashes> check_dcp_package(const InventorySizes& sizes,
                                    const InventoryLocations& locations, const PauseCheck& pause) {
  auto keys = asset_map_keys(sizes);
  if (!keys) return fail(std::move(keys.error()));
  PklHashes hashes;
  for (const std::string& key : *keys) {
    PackageChecker checker(sizes, locations, pause, hashes);
    if (auto checked = checker.check(key); !checked) return fail(std::move(checked.error()));
  }
  return hashes;
}

}  // namespace orvanta::dcp
