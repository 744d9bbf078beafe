// A summary of the compositions (CPL files) of a DCP folder: content kinds,
// languages, durations, whether it is a complete package or a version file,
// its title, and one record per composition. The upload run emits it as
// `FactsReady`; the desktop stores, posts and shows it, and wherever it is
// written as JSON its keys are the field names below.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inventory.h"

namespace orvanta::dcp {

// OV: the composition finds all its assets in its package; VF: a version
// file, which uses assets that its package does not hold.
enum class DcpVersion { ov, vf };

// "ov" or "vf".
std::string_view version_text(DcpVersion version);

struct CplFacts {
  std::string title;  // ContentTitleText exactly as written (untrimmed); "" when absent
  std::vector<std::string> audio_languages;     // distinct, in order of first appearance
  std::vector<std::string> subtitle_languages;  // subtitle and caption languages, likewise
  std::optional<std::uint64_t> duration;        // whole seconds; absent without a picture duration

  bool operator==(const CplFacts&) const = default;
};

struct DcpFacts {
  std::string kind;  // the package's content-kind code; "" when nothing gives one
  std::vector<std::string> content_kinds;  // distinct ContentKind texts, trimmed, lower-cased
  std::vector<std::string> audio_languages;
  std::vector<std::string> subtitle_languages;
  std::vector<std::uint64_t> durations;  // seconds of each composition that has one (repeats kept)
  std::vector<DcpVersion> versions;      // distinct verdicts in order of first appearance
  std::uint64_t dcp_bytes = 0;           // left 0 here; the upload run fills it in
  std::string title;                     // the longest composition's title (the first on a tie)
  std::vector<CplFacts> cpls;            // one per composition, in composition order

  bool operator==(const DcpFacts&) const = default;
};

// Summarises the package whose files are `files` ('/'-separated paths
// relative to the source folder; their order is the order in which ASSETMAPs
// and compositions are taken), reading them through `locations`.
// `folder_name` is the last component of the source folder's path ("" when
// it has none or it is not valid UTF-8); it is the last place a content-kind
// code is looked for. Never fails and reports nothing: whatever cannot be
// read or is malformed is left out. A composition is a file listed in
// `locations` whose extension is "xml" in any case, that is not an ASSETMAP
// and whose root element is CompositionPlaylist.
DcpFacts read_dcp_facts(std::span<const std::string> files, const InventoryLocations& locations,
                        std::string_view folder_name);

// The trimmed text of the first <AnnotationText> of the ASSETMAP
// `asset_map_path`; nothing when the path is not in `locations`, the file
// cannot be read as an AssetMap, or the text is absent or empty.
std::optional<std::string> read_asset_map_annotation(const InventoryLocations& locations,
                                                     std::string_view asset_map_path);

}  // namespace orvanta::dcp
