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
#include <string>

namespace orvanta::dcp {

// Relative path -> size in bytes.
using InventorySizes = std::map<std::string, std::uint64_t>;
// Relative path -> location on disk.
using InventoryLocations = std::map<std::string, std::filesystem::path>;

}  // namespace orvanta::dcp
