// A small DCP builder for tests.
//
// A test describes a good package (ASSETMAP, VOLINDEX, packing lists and
// asset files, in the Interop or the SMPTE namespaces), writes it into its
// own TempDir, and then changes one thing: a field of the description (a
// declared size or hash, a missing file, an asset that no packing list
// names) or one detail of a written file with `replace_in_file`. The
// XML is written in a fixed form, documented below, so that such a
// replacement can name the exact text it changes.
//
// Typical use:
//
//   TempDir dir;
//   DcpPackage dcp = sample_dcp(DcpStandard::smpte);
//   dcp.add("reel2.mxf", "more essence").declared_hash = sha1_base64("other");
//   dcp.write(dir.path());
//   Inventory inventory = inventory_of(dir.path());
//   ... check_dcp_package(inventory.sizes, inventory.locations, ...)
//
// Everything aborts (ORVANTA_CHECK) on a file-system failure: a fixture that
// cannot be written is a broken test machine, not a test result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uploader/src/dcp/inventory.h"

namespace orvanta::testing {

// Which namespaces (and default file names) the XML files use.
//   interop: "ASSETMAP", "VOLINDEX", namespaces http://www.digicine.com/PROTO-ASDCP-*
//   smpte:   "ASSETMAP.xml", "VOLINDEX.xml", namespaces http://www.smpte-ra.org/schemas/429-*
enum class DcpStandard { interop, smpte };

// One asset of a package: a file that the ASSETMAP names and that, by
// default, the (first) packing list lists with its true size and SHA-1.
struct DcpAsset {
  // Chunk Path, relative to the package's folder ("reel1.mxf", "video/r1.mxf").
  std::string path;
  // The file's content, unless `size` is set.
  std::string bytes;
  // When set, the file holds `size` copies of `fill` (for large files; it is
  // written and hashed in blocks, never held in memory).
  std::optional<std::uint64_t> size;
  char fill = 'x';
  // Id in the ASSETMAP and the packing list. `DcpPackage::add` sets a stable
  // "urn:uuid:..." derived from the path.
  std::string id;

  // What the XML declares where it should differ from the truth:
  std::optional<std::uint64_t> declared_size;    // the PKL's <Size>
  std::optional<std::uint64_t> declared_length;  // the ASSETMAP chunk's <Length>
  std::optional<std::string> declared_hash;      // the PKL's <Hash> text ("" writes <Hash></Hash>)
  bool hash_written = true;                      // false: the PKL entry has no <Hash>
  bool length_written = true;                    // false: the chunk has no <Length>
  // Indexes (0-based) of the packing lists that list this asset; empty: none.
  std::vector<int> pkls = {0};
  // false: the ASSETMAP names the asset but no file is written.
  bool file_written = true;

  std::uint64_t true_size() const { return size ? *size : bytes.size(); }
};

// One reel of a composition written by `composition_xml`. Empty ids leave
// the asset out.
struct CompositionReel {
  std::string picture_id;                           // <MainPicture>
  std::optional<std::uint64_t> duration = 2400;     // <Duration>
  std::optional<std::uint64_t> intrinsic_duration;  // <IntrinsicDuration>
  std::optional<std::uint64_t> entry_point;         // <EntryPoint>
  std::string edit_rate = "24 1";                   // <EditRate>; empty: none
  std::string sound_id;                             // <MainSound>
  std::string sound_language;                       // its <Language>; empty: none
  std::string subtitle_id;                          // <MainSubtitle>
  std::string subtitle_language;                    // its <Language>; empty: none
};

// A composition playlist.
struct Composition {
  DcpStandard standard = DcpStandard::smpte;
  std::string id;                        // <Id>; empty: none written
  std::string title = "Fixture";         // <ContentTitleText>
  std::string content_kind = "feature";  // <ContentKind>; empty: none written
  std::vector<CompositionReel> reels;
  // Written as <CompositionMetadataAsset><MainSubtitleLanguageList> in the
  // first reel when not empty.
  std::string metadata_subtitle_languages;
};

// The text of a composition playlist:
//   <CompositionPlaylist xmlns="..."> <Id> <ContentTitleText> <ContentKind>
//   <ReelList> <Reel> <Id> <AssetList> <MainPicture>|<MainSound>|<MainSubtitle>
//   each with <Id>, <EditRate>, <IntrinsicDuration>, <EntryPoint>,
//   <Duration>, <Language> where given, one element per line.
std::string composition_xml(const Composition& composition);

// A package: the files are written as
//   {folder}/{asset_map_name}   <AssetMap> with <Id>, <AnnotationText>, <Creator>,
//                               <VolumeCount>1</VolumeCount>, <IssueDate>, <Issuer>, <AssetList>;
//                               each <Asset> has <Id>, <PackingList>true</PackingList> for
//                               a packing list, and <ChunkList><Chunk> with <Path>,
//                               <VolumeIndex>1</VolumeIndex>, <Offset>0</Offset>, <Length>
//   {folder}/{volindex_name}    <VolumeIndex> with <Index>1</Index>
//   {folder}/PKL_{n}.xml        <PackingList> with <Id>, <AnnotationText>, <IssueDate>,
//                               <Issuer>, <Creator>, <AssetList>; each <Asset> has
//                               <Id>, [<HashAlgorithm Algorithm="..."/>], <Hash>,
//                               <Size>, <Type>
//   {folder}/{asset path}       every asset with `file_written`
// Elements sit on lines of their own, indented by two blanks per level, so a
// test can replace e.g. "<VolumeCount>1</VolumeCount>" or "<Index>1</Index>".
// The packing lists are assets of the ASSETMAP (listed by no PKL).
struct DcpPackage {
  DcpStandard standard = DcpStandard::smpte;
  // The package's folder inside the written folder, '/'-separated; empty: the top.
  std::string folder;
  // Empty: the standard's default ("ASSETMAP" / "ASSETMAP.xml").
  std::string asset_map_name;
  // Empty: the standard's default ("VOLINDEX" / "VOLINDEX.xml").
  std::string volindex_name;
  bool volindex_written = true;
  // The ASSETMAP's <AnnotationText>; empty: none written.
  std::string annotation = "Fixture";
  // How many packing lists are written (PKL_1.xml ... ); asset `pkls` index into them.
  int pkl_count = 1;
  // When not empty, every PKL asset gets <HashAlgorithm Algorithm="{hash_algorithm}"/>.
  std::string hash_algorithm;
  std::vector<DcpAsset> assets;

  // Adds an asset with the given content and a stable id; the reference is
  // valid until the next change of `assets`.
  DcpAsset& add(std::string path, std::string bytes);
  // Adds an asset of `size` bytes of `fill`.
  DcpAsset& add_sized(std::string path, std::uint64_t size, char fill = 'x');
  // Adds a composition playlist as an asset; an empty `composition.id` is
  // replaced by the asset's id.
  DcpAsset& add_composition(std::string path, Composition composition);

  // Paths relative to the written folder (with `folder` in front).
  std::string path_of(std::string_view relative) const;
  std::string asset_map_path() const;
  std::string volindex_path() const;
  std::string pkl_path(int index) const;  // index 0 is PKL_1.xml

  // Writes every file under `root`, creating folders; files already there
  // are replaced.
  void write(const std::filesystem::path& root) const;

  // Replaces `from` with `to` in the written PKL `index` and declares its new
  // size in the ASSETMAP, so that only the intended change is seen.
  void edit_pkl(const std::filesystem::path& root, int index, std::string_view from,
                std::string_view to) const;
  // Replaces the written PKL `index` with `text`, declaring its new size in the ASSETMAP.
  void rewrite_pkl(const std::filesystem::path& root, int index, std::string_view text) const;
};

// A good package: a composition ("CPL_fixture.xml", title "Fixture", one reel
// of 2400 frames at 24 fps, sound "fr", subtitle "en") and its three
// essence files "picture.mxf", "sound.mxf" and "subtitle.xml". `title`
// replaces the composition's title and the ASSETMAP's annotation.
DcpPackage sample_dcp(DcpStandard standard = DcpStandard::smpte,
                      std::string_view title = "Fixture");

// A stable asset id ("urn:uuid:" and 36 lower-case characters) derived from `seed`.
std::string stable_uuid(std::string_view seed);

// Standard Base64 of the SHA-1 of `bytes`, as a PKL's <Hash> holds it.
std::string sha1_base64(std::string_view bytes);

// The folder inventory of every regular file under `root` (keys are
// '/'-separated relative paths), as the engine would describe it.
struct Inventory {
  dcp::InventorySizes sizes;
  dcp::InventoryLocations locations;
  std::vector<std::string> files;  // the keys, in key order
};
Inventory inventory_of(const std::filesystem::path& root);

// Reads a whole file.
std::string read_file(const std::filesystem::path& path);
// Replaces the first occurrence of `from` in the file with `to`; aborts when
// `from` is not there, so a fixture that changed shape cannot pass silently.
void replace_in_file(const std::filesystem::path& path, std::string_view from, std::string_view to);

}  // namespace orvanta::testing
