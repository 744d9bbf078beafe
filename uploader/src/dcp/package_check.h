// The strict structural check of the DCP (or DCPs) of a folder, made before
// any byte is hashed: every ASSETMAP, VOLINDEX and packing list (PKL) is
// read from the folder inventory, their structure, every asset path and
// every declared size are checked against the inventory, and the SHA-1 that
// the PKLs declare for each asset is gathered for verify_dcp_hashes. Only
// single-volume, unsegmented packages with SHA-1 packing lists pass.
//
// The call keeps no state and only reads the files and the two maps; it
// runs on the caller's thread, and `pause` is its only contact with others.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/src/digest.h"
#include "base/src/failure.h"
#include "inventory.h"

namespace orvanta::dcp {

// The caller's pause point: called with no argument between steps; a
// failure (the engine's pause request) is returned by the checker at once,
// unchanged. Success means go on.
using PauseCheck = std::function<base::Result<void>()>;

// The kind of a check failure that names one file of the inventory, so that
// a caller can act on that file without reading the text (which stays the
// text people see).
struct FileFailure {
  enum class Reason : std::uint8_t {
    missing,        // "Fichier manquant : {path}"
    wrong_size,     // "Taille incorrecte : {path}"
    hash_mismatch,  // "DCP hash mismatch: {path} (...)"
    unreadable,     // "Cannot read {path}", the reading's failure as its causes
  };
  Reason reason = Reason::missing;
  std::string path;  // the inventory key
  std::string summary;
  std::string text() const { return summary; }
};

// The failures of that kind, with their texts.
base::Failure missing_file(const std::string& path);
base::Failure wrong_size(const std::string& path);
// "Cannot read {path}" above `cause`'s texts, keeping its error number
// (base::Failure::os_error).
base::Failure unreadable_file(const std::string& path, const base::Failure& cause);

// Inventory path -> the SHA-1 that a PKL declares for it; nothing when the
// PKL gives no <Hash> or an empty one. Holds every asset that some PKL of
// some package of the folder lists (ASSETMAP, VOLINDEX and PKL files only
// when a PKL lists them).
using PklHashes = std::map<std::string, std::optional<base::Sha1Digest>>;

// Checks every package of the folder: each key of `sizes` that names an
// ASSETMAP is one package, checked in key order. `sizes` and `locations`
// must have the same keys (inventory.h). Returns the PklHashes of all
// packages, or the first failure; nothing is corrected or skipped.
//
// Failure texts (plain messages, no cause unless stated):
//   "Aucun ASSETMAP ou ASSETMAP.xml trouvé."       no ASSETMAP at any depth
//   "Multiple ASSETMAP files in the same package"   two ASSETMAPs in one folder (before any read)
//   "Multi-volume packages are not supported"       <VolumeCount> other than 1
//   "No VOLINDEX next to {K}"                       neither VOLINDEX nor VOLINDEX.xml beside K
//   "Invalid VOLINDEX: {V}"                         V unreadable (cause: the reading's failure)
//   "VOLINDEX must have Index 1"                    <Index> absent, doubled, not a number, not 1
//   "Empty or duplicate ASSETMAP asset ID"
//   "Segmented assets are not supported"            not exactly one <Chunk>
//   "Multi-volume or segmented assets are not supported"  <VolumeIndex> not 1 or <Offset> not 0
//   "Duplicate ASSETMAP asset path"
//   "Fichier manquant : {P}"                        an asset path not in the inventory
//   (FileFailure) "Taille incorrecte : {P}"                       <Length> or PKL <Size> differs
//   from the size
//                                                   (FileFailure)
//   "Invalid PackingList flag"                      not "", "1", "true", "0" or "false"
//   "Invalid ASSETMAP asset count"                  0 or more than 100,000 assets
//   "No PKL declared in ASSETMAP"
//   "Empty or duplicate PKL asset ID"               within one PKL
//   "PKL asset missing from ASSETMAP"               a PKL id the package's ASSETMAP lacks
//   "Unsupported PKL hash algorithm"                <HashAlgorithm> without the SHA-1 Algorithm
//   "Invalid PKL hash"                              not strict Base64 (cause: the decoder's
//                                                   text) or not 20 bytes
//   "Conflicting PKL hashes: {path}"                two different declared hashes for a path
//   "Invalid PKL asset count"                       a PKL with 0 or more than 100,000 assets
//   "ASSETMAP assets are missing from the PKL inventory"
// The failures of read_dcp_xml, the element helpers, parse_declared_number,
// check_dcp_path and `pause` pass through unchanged. Paths in texts are
// inventory keys, never locations.
base::Result<PklHashes> check_dcp_package(const InventorySizes& sizes,
                                          const InventoryLocations& locations,
                                          const PauseCheck& pause);

}  // namespace orvanta::dcp
