#include "facts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "base/src/ascii.h"
#include "base/src/unicode.h"
#include "content_kind.h"
#include "path_rule.h"
#include "xml_reader.h"

namespace orvanta::dcp {
namespace {

// What one composition contributes, besides its CplFacts.
struct CompositionFacts {
  CplFacts cpl;
  std::optional<std::string> content_kind;  // trimmed, lower-cased
  std::vector<std::string> asset_ids;       // normalised, document order, repeats kept
};

// An ASSETMAP that could be read, with the package's ids and chunk paths.
using Packages = std::vector<PackageAssets>;

bool is_subtitle_asset(std::string_view name) {
  return name == "MainSubtitle" || name == "MainCaption" || name == "MainOpenCaption" ||
         name == "MainClosedCaption" || name == "ClosedCaption";
}

bool is_picture_asset(std::string_view name) {
  return name == "MainPicture" || name == "MainStereoscopicPicture";
}

// The words of `text`, split at White_Space characters.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  const auto characters = base::decode_utf8(text);
  if (!characters) return words;
  std::u32string word;
  for (char32_t c : *characters) {
    if (!base::is_white_space(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(base::encode_utf8(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(base::encode_utf8(word));
  return words;
}

// A declared number of a child, when the child is there once and valid.
std::optional<std::uint64_t> child_number(const XmlElement& node, std::string_view name) {
  auto text = optional_child_text(node, name);
  if (!text || !text->has_value()) return std::nullopt;
  auto value = parse_declared_number(**text);
  if (!value) return std::nullopt;
  return *value;
}

std::optional<std::uint64_t> picture_frames(const XmlElement& picture) {
  if (auto duration = child_number(picture, "Duration")) return duration;
  const auto intrinsic = child_number(picture, "IntrinsicDuration");
  if (!intrinsic) return std::nullopt;
  const std::uint64_t entry_point = child_number(picture, "EntryPoint").value_or(0);
  return entry_point > *intrinsic ? 0 : *intrinsic - entry_point;
}

// An edit-rate term: ASCII digits with an optional leading '+', non-zero.
std::optional<std::uint64_t> rate_term(std::string_view word) {
  if (word.starts_with('+')) word.remove_prefix(1);
  if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || value == 0) return std::nullopt;
  return value;
}

struct EditRate {
  std::uint64_t numerator;
  std::uint64_t denominator;
};

std::optional<EditRate> edit_rate(const XmlElement& picture) {
  auto text = optional_child_text(picture, "EditRate");
  if (!text || !text->has_value()) return std::nullopt;
  const std::vector<std::string> words = words_of(**text);
  if (words.size() != 2) return std::nullopt;
  const auto numerator = rate_term(words[0]);
  const auto denominator = rate_term(words[1]);
  if (!numerator || !denominator) return std::nullopt;
  return EditRate{*numerator, *denominator};
}

// The seconds of one picture asset. The terms go to double before they are
// multiplied: a 64-bit product of frames and denominator can overflow.
std::optional<double> picture_seconds(const XmlElement& picture) {
  const auto frames = picture_frames(picture);
  const auto rate = edit_rate(picture);
  if (!frames || !rate) return std::nullopt;
  return static_cast<double>(*frames) * static_cast<double>(rate->denominator) /
         static_cast<double>(rate->numerator);
}

// The nearest whole number (halves away from zero), saturated to 64 bits.
std::uint64_t whole_seconds(double seconds) {
  const double rounded = std::round(seconds);
  // 2^64 is exactly representable; everything from there on saturates.
  if (rounded >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(rounded);
}

class CompositionReader {
 public:
  CompositionFacts read(const XmlElement& root) {
    facts_.cpl.title = title_of(root);
    facts_.content_kind = content_kind_of(root);
    for (const XmlElement& reel_list : root.children("ReelList")) {
      for (const XmlElement& reel : reel_list.children("Reel")) read_reel(reel);
    }
    if (any_duration_) facts_.cpl.duration = whole_seconds(seconds_);
    return std::move(facts_);
  }

 private:
  static std::string title_of(const XmlElement& root) {
    const std::vector<XmlElement> titles = root.children("ContentTitleText");
    if (titles.empty()) return {};
    return std::string(titles.front().leading_text());
  }

  static std::optional<std::string> content_kind_of(const XmlElement& root) {
    auto text = required_child_text(root, "ContentKind");
    if (!text || text->empty()) return std::nullopt;
    return base::to_lower_full(*text);
  }

  void read_reel(const XmlElement& reel) {
    auto asset_list = required_child(reel, "AssetList");
    if (!asset_list) return;
    bool picture_seen = false;
    for (const XmlElement& asset : asset_list->children()) {
      const std::string_view name = asset.local_name();
      if (name == "MainMarkers") continue;
      if (name == "CompositionMetadataAsset") {
        read_metadata(asset);
        continue;
      }
      read_asset_id(asset);
      const std::optional<std::string> language = language_of(asset);
      if (name == "MainSound" && language) {
        push_unique(facts_.cpl.audio_languages, *language);
      } else if (is_subtitle_asset(name) && language) {
        push_unique(facts_.cpl.subtitle_languages, *language);
      } else if (is_picture_asset(name) && !picture_seen) {
        picture_seen = true;
        if (const auto seconds = picture_seconds(asset)) {
          seconds_ += *seconds;
          any_duration_ = true;
        }
      }
    }
  }

  void read_metadata(const XmlElement& metadata) {
    for (const XmlElement& list : metadata.descendants("MainSubtitleLanguageList")) {
      for (const std::string& word : words_of(list.text())) {
        if (auto code = normalize_language(word)) {
          push_unique(facts_.cpl.subtitle_languages, std::move(*code));
        }
      }
    }
  }

  void read_asset_id(const XmlElement& asset) {
    auto id = optional_child_text(asset, "Id");
    if (id && id->has_value() && !(*id)->empty()) {
      facts_.asset_ids.push_back(normalize_asset_id(**id));
    }
  }

  static std::optional<std::string> language_of(const XmlElement& asset) {
    auto text = optional_child_text(asset, "Language");
    if (!text || !text->has_value()) return std::nullopt;
    return normalize_language(**text);
  }

  CompositionFacts facts_;
  double seconds_ = 0;
  bool any_duration_ = false;
};

bool has_xml_extension(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;  // ".xml" has no extension
  return base::ascii_iequals(name.substr(dot + 1), "xml");
}

std::optional<CompositionFacts> read_composition(const std::string& path,
                                                 const InventoryLocations& locations) {
  const auto location = locations.find(path);
  if (location == locations.end() || !has_xml_extension(path) || is_asset_map_name(path)) {
    return std::nullopt;
  }
  auto xml = read_dcp_xml(location->second, "CompositionPlaylist");
  if (!xml) return std::nullopt;
  return CompositionReader().read(xml->document.root());
}

// The version verdict of a composition, from the ids of the package that
// holds its file (else of all packages); nothing when those ids are unknown.
std::optional<DcpVersion> version_of(const CompositionFacts& composition, const std::string& path,
                                     const Packages& packages,
                                     const std::set<std::string>& all_ids) {
  const std::set<std::string>* ids = &all_ids;
  const auto holder = std::find_if(packages.begin(), packages.end(),
                                   [&](const PackageAssets& p) { return p.paths.contains(path); });
  if (holder != packages.end()) ids = &holder->ids;
  if (ids->empty()) return std::nullopt;
  const bool complete = std::all_of(composition.asset_ids.begin(), composition.asset_ids.end(),
                                    [&](const std::string& id) { return ids->contains(id); });
  return complete ? DcpVersion::ov : DcpVersion::vf;
}

// Adds one composition's facts to the package record.
class FactsCollector {
 public:
  FactsCollector(const Packages& packages, const std::set<std::string>& all_ids)
      : packages_(packages), all_ids_(all_ids) {}

  void add(CompositionFacts composition, const std::string& path) {
    if (composition.content_kind) push_unique(facts.content_kinds, *composition.content_kind);
    titles.push_back(composition.cpl.title);
    const std::uint64_t duration = composition.cpl.duration.value_or(0);
    if (facts.cpls.empty() || duration > longest_) {
      facts.title = composition.cpl.title;
      longest_ = duration;
    }
    for (const std::string& code : composition.cpl.audio_languages) {
      push_unique(facts.audio_languages, code);
    }
    for (const std::string& code : composition.cpl.subtitle_languages) {
      push_unique(facts.subtitle_languages, code);
    }
    if (composition.cpl.duration) facts.durations.push_back(*composition.cpl.duration);
    if (const auto version = version_of(composition, path, packages_, all_ids_)) {
      push_unique(facts.versions, *version);
    }
    facts.cpls.push_back(std::move(composition.cpl));
  }

  DcpFacts facts;
  std::vector<std::string> titles;  // composition titles, in order

 private:
  const Packages& packages_;
  const std::set<std::string>& all_ids_;
  std::uint64_t longest_ = 0;
};

std::optional<std::string> first_code_in(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (auto code = content_kind_from_name(name)) return code;
  }
  return std::nullopt;
}

// The package's code: from the names (annotations, then composition titles,
// then folder names), else from the first content kind.
std::string package_kind(const std::vector<std::vector<std::string>>& name_lists,
                         const std::vector<std::string>& content_kinds) {
  for (const std::vector<std::string>& names : name_lists) {
    if (auto code = first_code_in(names)) return *code;
  }
  if (!content_kinds.empty()) return content_kind_code(content_kinds.front());
  return {};
}

}  // namespace

std::string_view version_text(DcpVersion version) {
  return version == DcpVersion::ov ? "ov" : "vf";
}

std::optional<std::string> read_asset_map_annotation(const InventoryLocations& locations,
                                                     std::string_view asset_map_path) {
  const auto location = locations.find(std::string(asset_map_path));
  if (location == locations.end()) return std::nullopt;
  auto xml = read_dcp_xml(location->second, "AssetMap");
  if (!xml) return std::nullopt;
  const std::vector<XmlElement> annotations = xml->document.root().children("AnnotationText");
  if (annotations.empty() || annotations.front().text().empty()) return std::nullopt;
  return std::string(annotations.front().text());
}

DcpFacts read_dcp_facts(std::span<const std::string> files, const InventoryLocations& locations,
                        std::string_view folder_name) {
  std::vector<std::string> annotations;
  std::vector<std::string> folder_names;
  Packages packages;
  std::set<std::string> all_ids;
  for (const std::string& path : files) {
    if (!is_asset_map_name(path)) continue;
    if (auto annotation = read_asset_map_annotation(locations, path)) {
      annotations.push_back(std::move(*annotation));
    }
    if (auto folder = parent_folder_name(path); folder && base::is_valid_utf8(*folder)) {
      folder_names.push_back(std::move(*folder));
    }
    if (auto assets = package_assets(path, locations)) {
      all_ids.insert(assets->ids.begin(), assets->ids.end());
      packages.push_back(std::move(*assets));
    }
  }
  folder_names.emplace_back(folder_name);

  FactsCollector collector(packages, all_ids);
  for (const std::string& path : files) {
    if (auto composition = read_composition(path, locations)) {
      collector.add(std::move(*composition), path);
    }
  }
  DcpFacts facts = std::move(collector.facts);
  facts.kind = package_kind({annotations, collector.titles, folder_names}, facts.content_kinds);
  return facts;
}

}  // namespace orvanta::dcp
