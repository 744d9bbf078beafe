#include "testing/src/reference/arrival_check.h"

#include <expat.h>

#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "base/src/ascii.h"
#include "base/src/base64.h"
#include "base/src/digest.h"

namespace orvanta::testing::reference {

namespace {

constexpr std::uint64_t kMaxXmlBytes = 16 * 1024 * 1024;

// An Asset element of an ASSETMAP or a packing list, with the texts the
// check needs.
struct AssetEntry {
  std::string id, packing_list, path, hash, size;
};

struct XmlDocument {
  std::string root;  // local name of the root element
  std::vector<AssetEntry> assets;
};

struct Reader {
  std::vector<std::string> stack;  // local names of the open elements
  std::string text;
  std::optional<AssetEntry> asset;
  XmlDocument document;
  XML_Parser parser = nullptr;
};

std::string local_name(const XML_Char* name) {
  std::string full = name;
  const std::size_t bar = full.rfind('|');
  return bar == std::string::npos ? full : full.substr(bar + 1);
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char**) {
  auto& reader = *static_cast<Reader*>(data);
  std::string local = local_name(name);
  if (reader.stack.empty()) reader.document.root = local;
  if (local == "Asset" && !reader.stack.empty() && reader.stack.back() == "AssetList") {
    reader.asset.emplace();
  }
  reader.stack.push_back(std::move(local));
  reader.text.clear();
}

void XMLCALL on_end(void* data, const XML_Char*) {
  auto& reader = *static_cast<Reader*>(data);
  const std::string local = reader.stack.back();
  reader.stack.pop_back();
  if (!reader.asset) return;
  const std::string value = trimmed(reader.text);
  const bool direct_child = !reader.stack.empty() && reader.stack.back() == "Asset";
  if (local == "Asset") {
    reader.document.assets.push_back(*reader.asset);
    reader.asset.reset();
  } else if (local == "Id" && direct_child) {
    reader.asset->id = value;
  } else if (local == "PackingList" && direct_child) {
    reader.asset->packing_list = value;
  } else if (local == "Hash" && direct_child) {
    reader.asset->hash = value;
  } else if (local == "Size" && direct_child) {
    reader.asset->size = value;
  } else if (local == "Path" && reader.asset->path.empty()) {
    reader.asset->path = value;
  }
  reader.text.clear();
}

void XMLCALL on_text(void* data, const XML_Char* text, int length) {
  static_cast<Reader*>(data)->text.append(text, static_cast<std::size_t>(length));
}

void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  XML_StopParser(static_cast<Reader*>(data)->parser, XML_FALSE);
}

std::optional<XmlDocument> read_xml(const std::filesystem::path& location) {
  std::ifstream in(location, std::ios::binary);
  std::string bytes;
  std::vector<char> buffer(64 * 1024);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxXmlBytes) return std::nullopt;
  }
  if (!in.eof()) return std::nullopt;
  Reader reader;
  reader.parser = XML_ParserCreateNS("UTF-8", '|');
  XML_SetUserData(reader.parser, &reader);
  XML_SetElementHandler(reader.parser, on_start, on_end);
  XML_SetCharacterDataHandler(reader.parser, on_text);
  XML_SetStartDoctypeDeclHandler(reader.parser, on_doctype);
  const bool parsed = XML_Parse(reader.parser, bytes.data(), static_cast<int>(bytes.size()),
                                XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(reader.parser);
  if (!parsed) return std::nullopt;
  return std::move(reader.document);
}

// "urn:uuid:ABC" and "abc" name the same asset.
std::string asset_key(std::string_view text) {
  std::string id = base::ascii_lower(text);
  constexpr std::string_view urn = "urn:uuid:";
  if (id.compare(0, urn.size(), urn) == 0) id.erase(0, urn.size());
  return id;
}

std::string package_path(std::string path) {
  while (path.compare(0, 2, "./") == 0) path.erase(0, 2);
  return path;
}

ArrivalOutcome failed(std::string error) { return {false, std::move(error)}; }

// Checks one packing list's assets against what arrived.
std::optional<ArrivalOutcome> check_packing_list(
    const XmlDocument& pkl, const std::map<std::string, std::string>& paths_by_id,
    const std::map<std::string, const ArrivedFile*>& arrived) {
  for (const AssetEntry& asset : pkl.assets) {
    auto path = paths_by_id.find(asset_key(asset.id));
    if (path == paths_by_id.end()) return failed("Asset not in ASSETMAP: " + asset.id);
    auto file = arrived.find(path->second);
    if (file == arrived.end()) return failed("Missing file: " + path->second);
    if (asset.size != std::to_string(file->second->size)) {
      return failed("Size mismatch: " + path->second);
    }
    auto digest = sha1_of_file(file->second->location);
    if (!digest) return failed("Cannot read: " + path->second);
    if (base::base64_encode(*digest) != asset.hash) return failed("Hash mismatch: " + path->second);
  }
  return std::nullopt;
}

// The folder part of a '/'-separated path, with its trailing '/'; "" at the top.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool is_asset_map(const std::string& path) {
  const std::string name = path.substr(folder_of(path).size());
  return name == "ASSETMAP" || name == "ASSETMAP.xml";
}

// Checks the package whose ASSETMAP is at `asset_map` (paths in it are
// relative to its folder).
std::optional<ArrivalOutcome> check_package(
    const std::string& asset_map, const std::map<std::string, const ArrivedFile*>& arrived) {
  auto map = read_xml(arrived.at(asset_map)->location);
  if (!map || map->root != "AssetMap") return failed("ASSETMAP unreadable: " + asset_map);
  const std::string folder = folder_of(asset_map);
  std::map<std::string, std::string> paths_by_id;
  std::vector<std::string> packing_lists;
  for (const AssetEntry& asset : map->assets) {
    const std::string path = folder + package_path(asset.path);
    paths_by_id[asset_key(asset.id)] = path;
    if (asset.packing_list == "true" || asset.packing_list == "1") packing_lists.push_back(path);
  }
  if (packing_lists.empty()) return failed("No packing list in " + asset_map);
  for (const std::string& path : packing_lists) {
    auto file = arrived.find(path);
    if (file == arrived.end()) return failed("Missing file: " + path);
    auto pkl = read_xml(file->second->location);
    if (!pkl || pkl->root != "PackingList") return failed("Packing list unreadable: " + path);
    if (auto failure = check_packing_list(*pkl, paths_by_id, arrived)) return failure;
  }
  return std::nullopt;
}

}  // namespace

std::optional<base::Sha1Digest> sha1_of_file(const std::filesystem::path& location) {
  std::ifstream in(location, std::ios::binary);
  if (!in) return std::nullopt;
  base::Sha1 sha1;
  std::vector<char> buffer(8 * 1024 * 1024);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    sha1.update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
  }
  if (!in.eof()) return std::nullopt;
  return sha1.finish();
}

ArrivalOutcome check_arrival(const std::vector<ArrivedFile>& files) {
  std::map<std::string, const ArrivedFile*> arrived;
  for (const ArrivedFile& file : files) arrived[file.path] = &file;
  bool any_package = false;
  for (const auto& [path, file] : arrived) {
    if (!is_asset_map(path)) continue;
    any_package = true;
    if (auto failure = check_package(path, arrived)) return *failure;
  }
  if (!any_package) return failed("ASSETMAP missing");
  return {true, {}};
}

}  // namespace orvanta::testing::reference
