#include "dcp_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "base/src/base64.h"
#include "base/src/check.h"
#include "base/src/digest.h"
#include "temp_dir.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kBlock = 1 << 20;

struct Namespaces {
  const char* asset_map;
  const char* volindex;
  const char* pkl;
  const char* cpl;
};

Namespaces namespaces_of(DcpStandard standard) {
  if (standard == DcpStandard::interop) {
    return {"http://www.digicine.com/PROTO-ASDCP-AM-20040311#",
            "http://www.digicine.com/PROTO-ASDCP-VL-20040311#",
            "http://www.digicine.com/PROTO-ASDCP-PKL-20040311#",
            "http://www.digicine.com/PROTO-ASDCP-CPL-20040511#"};
  }
  return {"http://www.smpte-ra.org/schemas/429-9/2007/AM",
          "http://www.smpte-ra.org/schemas/429-9/2007/AM",
          "http://www.smpte-ra.org/schemas/429-8/2007/PKL",
          "http://www.smpte-ra.org/schemas/429-7/2006/CPL"};
}

std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Appends indented lines of XML.
class XmlWriter {
 public:
  void open(std::string_view name, std::string_view attributes = {}) {
    indent();
    out_ += "<" + std::string(name);
    if (!attributes.empty()) out_ += " " + std::string(attributes);
    out_ += ">\n";
    ++depth_;
  }
  void close(std::string_view name) {
    --depth_;
    indent();
    out_ += "</" + std::string(name) + ">\n";
  }
  void element(std::string_view name, std::string_view text) {
    indent();
    out_ += "<" + std::string(name) + ">" + escaped(text) + "</" + std::string(name) + ">\n";
  }
  void element(std::string_view name, std::uint64_t value) { element(name, std::to_string(value)); }
  void raw_line(std::string_view line) {
    indent();
    out_ += std::string(line) + "\n";
  }
  std::string take() { return std::move(out_); }

 private:
  void indent() { out_.append(static_cast<std::size_t>(depth_) * 2, ' '); }

  std::string out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  int depth_ = 0;
};

std::string join(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return std::string(folder) + "/" + std::string(name);
}

// Hands `size` copies of `fill` to `consume` in blocks of at most kBlock.
template <class Consume>
void for_each_fill_block(std::uint64_t size, char fill, Consume consume) {
  const std::string block(kBlock, fill);
  for (std::uint64_t left = size; left > 0;) {
    const std::uint64_t n = std::min(left, kBlock);
    consume(std::string_view(block.data(), n));
    left -= n;
  }
}

std::string hash_of(const DcpAsset& asset) {
  if (!asset.size) return sha1_base64(asset.bytes);
  base::Sha1 sha1;
  for_each_fill_block(*asset.size, asset.fill, [&](std::string_view b) { sha1.update(b); });
  return base::base64_encode(sha1.finish());
}

void write_sized(const fs::path& path, std::uint64_t size, char fill) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for_each_fill_block(size, fill, [&](std::string_view b) {
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
  });
  ORVANTA_CHECK(out.good());
}

// `text` with the first `from` replaced by `to`; aborts when `from` is not there.
std::string replace_first(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  ORVANTA_CHECK(at != std::string::npos);
  return text.replace(at, from.size(), to);
}

std::string pkl_name(int index) { return "PKL_" + std::to_string(index + 1) + ".xml"; }

std::string type_of(std::string_view path) {
  return path.ends_with(".xml") ? "text/xml" : "application/mxf";
}

void write_picture(XmlWriter& xml, const CompositionReel& reel) {
  xml.open("MainPicture");
  xml.element("Id", reel.picture_id);
  if (!reel.edit_rate.empty()) xml.element("EditRate", reel.edit_rate);
  if (reel.intrinsic_duration) xml.element("IntrinsicDuration", *reel.intrinsic_duration);
  if (reel.entry_point) xml.element("EntryPoint", *reel.entry_point);
  if (reel.duration) xml.element("Duration", *reel.duration);
  xml.close("MainPicture");
}

void write_track(XmlWriter& xml, std::string_view name, const std::string& id,
                 const std::string& language) {
  xml.open(name);
  xml.element("Id", id);
  if (!language.empty()) xml.element("Language", language);
  xml.close(name);
}

constexpr std::string_view kIssueDate = "2024-01-01T00:00:00+00:00";
constexpr std::string_view kIssuer = "orvanta tests";

std::string xmlns(std::string_view uri) { return "xmlns=\"" + std::string(uri) + "\""; }

void write_asset_file(const DcpPackage& dcp, const DcpAsset& asset, const fs::path& root) {
  const fs::path path = root / dcp.path_of(asset.path);
  if (asset.size) {
    write_sized(path, *asset.size, asset.fill);
  } else {
    write_file(path, asset.bytes);
  }
}

// Packing list `index`, with `hashes[i]` the true hash of asset i.
std::string packing_list_xml(const DcpPackage& dcp, int index,
                             const std::vector<std::string>& hashes) {
  XmlWriter xml;
  xml.open("PackingList", xmlns(namespaces_of(dcp.standard).pkl));
  xml.element("Id", stable_uuid(dcp.pkl_path(index)));
  xml.element("AnnotationText", "Fixture");
  xml.element("IssueDate", kIssueDate);
  xml.element("Issuer", kIssuer);
  xml.element("Creator", kIssuer);
  xml.open("AssetList");
  for (std::size_t i = 0; i < dcp.assets.size(); ++i) {
    const DcpAsset& asset = dcp.assets[i];
    if (std::find(asset.pkls.begin(), asset.pkls.end(), index) == asset.pkls.end()) continue;
    xml.open("Asset");
    xml.element("Id", asset.id);
    if (!dcp.hash_algorithm.empty()) {
      xml.raw_line("<HashAlgorithm Algorithm=\"" + escaped(dcp.hash_algorithm) + "\"/>");
    }
    if (asset.hash_written) xml.element("Hash", asset.declared_hash.value_or(hashes[i]));
    xml.element("Size", asset.declared_size.value_or(asset.true_size()));
    xml.element("Type", type_of(asset.path));
    xml.close("Asset");
  }
  xml.close("AssetList");
  xml.close("PackingList");
  return xml.take();
}

void write_asset_map_entry(XmlWriter& xml, const std::string& id, const std::string& path,
                           bool packing_list, std::optional<std::uint64_t> length) {
  xml.open("Asset");
  xml.element("Id", id);
  if (packing_list) xml.element("PackingList", "true");
  xml.open("ChunkList");
  xml.open("Chunk");
  xml.element("Path", path);
  xml.element("VolumeIndex", 1);
  xml.element("Offset", 0);
  if (length) xml.element("Length", *length);
  xml.close("Chunk");
  xml.close("ChunkList");
  xml.close("Asset");
}

// The ASSETMAP: the packing lists (of the written sizes) first, then the assets.
std::string asset_map_xml(const DcpPackage& dcp, const std::vector<std::uint64_t>& pkl_sizes) {
  XmlWriter xml;
  xml.open("AssetMap", xmlns(namespaces_of(dcp.standard).asset_map));
  xml.element("Id", stable_uuid(dcp.asset_map_path()));
  if (!dcp.annotation.empty()) xml.element("AnnotationText", dcp.annotation);
  xml.element("Creator", kIssuer);
  xml.element("VolumeCount", 1);
  xml.element("IssueDate", kIssueDate);
  xml.element("Issuer", kIssuer);
  xml.open("AssetList");
  for (int p = 0; p < dcp.pkl_count; ++p) {
    write_asset_map_entry(xml, stable_uuid(dcp.pkl_path(p)), pkl_name(p), true,
                          pkl_sizes[static_cast<std::size_t>(p)]);
  }
  for (const DcpAsset& asset : dcp.assets) {
    std::optional<std::uint64_t> length;
    if (asset.length_written) length = asset.declared_length.value_or(asset.true_size());
    write_asset_map_entry(xml, asset.id, asset.path, false, length);
  }
  xml.close("AssetList");
  xml.close("AssetMap");
  return xml.take();
}

std::string volindex_xml(DcpStandard standard) {
  XmlWriter xml;
  xml.open("VolumeIndex", xmlns(namespaces_of(standard).volindex));
  xml.element("Index", 1);
  xml.close("VolumeIndex");
  return xml.take();
}

}  // namespace

std::string composition_xml(const Composition& composition) {
  XmlWriter xml;
  xml.open("CompositionPlaylist", xmlns(namespaces_of(composition.standard).cpl));
  if (!composition.id.empty()) xml.element("Id", composition.id);
  xml.element("ContentTitleText", composition.title);
  if (!composition.content_kind.empty()) xml.element("ContentKind", composition.content_kind);
  xml.open("ReelList");
  for (std::size_t i = 0; i < composition.reels.size(); ++i) {
    const CompositionReel& reel = composition.reels[i];
    xml.open("Reel");
    xml.element("Id", stable_uuid(composition.id + " reel " + std::to_string(i)));
    xml.open("AssetList");
    if (i == 0 && !composition.metadata_subtitle_languages.empty()) {
      xml.open("CompositionMetadataAsset");
      xml.element("MainSubtitleLanguageList", composition.metadata_subtitle_languages);
      xml.close("CompositionMetadataAsset");
    }
    if (!reel.picture_id.empty()) write_picture(xml, reel);
    if (!reel.sound_id.empty()) write_track(xml, "MainSound", reel.sound_id, reel.sound_language);
    if (!reel.subtitle_id.empty()) {
      write_track(xml, "MainSubtitle", reel.subtitle_id, reel.subtitle_language);
    }
    xml.close("AssetList");
    xml.close("Reel");
  }
  xml.close("ReelList");
  xml.close("CompositionPlaylist");
  return xml.take();
}

DcpAsset& DcpPackage::add(std::string path, std::string bytes) {
  DcpAsset asset;
  asset.id = stable_uuid(path);
  asset.path = std::move(path);
  asset.bytes = std::move(bytes);
  assets.push_back(std::move(asset));
  return assets.back();
}

DcpAsset& DcpPackage::add_sized(std::string path, std::uint64_t size, char fill) {
  DcpAsset& asset = add(std::move(path), {});
  asset.size = size;
  asset.fill = fill;
  return asset;
}

DcpAsset& DcpPackage::add_composition(std::string path, Composition composition) {
  const std::string id = stable_uuid(path);
  if (composition.id.empty()) composition.id = id;
  DcpAsset& asset = add(std::move(path), composition_xml(composition));
  asset.id = composition.id;
  return asset;
}

std::string DcpPackage::path_of(std::string_view relative) const { return join(folder, relative); }

std::string DcpPackage::asset_map_path() const {
  if (!asset_map_name.empty()) return path_of(asset_map_name);
  return path_of(standard == DcpStandard::interop ? "ASSETMAP" : "ASSETMAP.xml");
}

std::string DcpPackage::volindex_path() const {
  if (!volindex_name.empty()) return path_of(volindex_name);
  return path_of(standard == DcpStandard::interop ? "VOLINDEX" : "VOLINDEX.xml");
}

std::string DcpPackage::pkl_path(int index) const { return path_of(pkl_name(index)); }

void DcpPackage::write(const fs::path& root) const {
  std::vector<std::string> hashes;
  for (const DcpAsset& asset : assets) {
    hashes.push_back(hash_of(asset));
    if (asset.file_written) write_asset_file(*this, asset, root);
  }
  std::vector<std::uint64_t> pkl_sizes;
  for (int p = 0; p < pkl_count; ++p) {
    const std::string pkl = packing_list_xml(*this, p, hashes);
    pkl_sizes.push_back(pkl.size());
    write_file(root / pkl_path(p), pkl);
  }
  write_file(root / asset_map_path(), asset_map_xml(*this, pkl_sizes));
  if (volindex_written) write_file(root / volindex_path(), volindex_xml(standard));
}

void DcpPackage::edit_pkl(const fs::path& root, int index, std::string_view from,
                          std::string_view to) const {
  rewrite_pkl(root, index, replace_first(read_file(root / pkl_path(index)), from, to));
}

void DcpPackage::rewrite_pkl(const fs::path& root, int index, std::string_view pkl) const {
  write_file(root / pkl_path(index), pkl);
  const fs::path asset_map = root / asset_map_path();
  std::string text = read_file(asset_map);
  const std::size_t path = text.find("<Path>" + pkl_name(index) + "</Path>");
  ORVANTA_CHECK(path != std::string::npos);
  const std::size_t begin = text.find("<Length>", path) + std::string_view("<Length>").size();
  const std::size_t end = text.find("</Length>", begin);
  ORVANTA_CHECK(end != std::string::npos);
  text.replace(begin, end - begin, std::to_string(pkl.size()));
  write_file(asset_map, text);
}

DcpPackage sample_dcp(DcpStandard standard, std::string_view title) {
  DcpPackage dcp;
  dcp.standard = standard;
  dcp.annotation = title;
  const std::string picture = dcp.add("picture.mxf", "picture essence").id;
  const std::string sound = dcp.add("sound.mxf", "sound essence").id;
  const std::string subtitle = dcp.add("subtitle.xml", "<SubtitleReel/>").id;
  Composition cpl;
  cpl.standard = standard;
  cpl.title = title;
  CompositionReel reel;
  reel.picture_id = picture;
  reel.sound_id = sound;
  reel.sound_language = "fr";
  reel.subtitle_id = subtitle;
  reel.subtitle_language = "en";
  cpl.reels.push_back(reel);
  dcp.add_composition("CPL_fixture.xml", cpl);
  return dcp;
}

std::string stable_uuid(std::string_view seed) {
  const std::string hex = base::to_hex(base::sha1(seed));
  return "urn:uuid:" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

std::string sha1_base64(std::string_view bytes) {
  const base::Sha1Digest digest = base::sha1(bytes);
  return base::base64_encode(digest);
}

Inventory inventory_of(const fs::path& root) {
  Inventory inventory;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string key = entry.path().lexically_relative(root).generic_string();
    inventory.sizes[key] = entry.file_size();
    inventory.locations[key] = entry.path();
  }
  for (const auto& [key, size] : inventory.sizes) inventory.files.push_back(key);
  return inventory;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  ORVANTA_CHECK(in.good());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void replace_in_file(const fs::path& path, std::string_view from, std::string_view to) {
  write_file(path, replace_first(read_file(path), from, to));
}

}  // namespace orvanta::testing
