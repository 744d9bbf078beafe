// The walk of an upload's source folder: every entry below the folder, keyed
// by its relative path in Unicode normal form C, without following links.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/failure.h"

namespace orvanta::engine {

// One walked entry that is not a directory.
struct ScanEntry {
  std::filesystem::path path;  // where the walk found it
  bool is_file = false;        // a regular file (not a link, folder, pipe or device)
  bool collision = false;      // a later entry gave the same key
  bool system = false;         // a file the operating system leaves behind (see is_system_file)
};

// Keys are '/'-joined relative paths, each component in NFC; ordered by bytes.
using ScanMap = std::map<std::string, ScanEntry>;

struct FolderScan {
  ScanMap entries;
  // Entries whose relative path is not valid Unicode: their path with U+FFFD
  // in place of the bad bytes. Never upload candidates.
  std::vector<std::string> ignored;
};

// True for ".Trashes", ".fseventsd", "$RECYCLE.BIN", ".Spotlight-V100",
// ".TemporaryItems" and "System Volume Information", compared exactly.
bool is_skipped_directory(std::string_view name);

// True for names of at least 2 bytes that begin with "._", are ".DS_Store",
// or are "Thumbs.db" or "desktop.ini" in any ASCII case.
bool is_system_file(std::string_view name);

// Walks `folder` (an absolute, canonical directory) in the order the file
// system lists it, without entering skipped directories or following links.
// `pause` is called before each entry; its failure ends the walk unchanged.
// A walk error fails with the system's error; no text names a location.
base::Result<FolderScan> walk_source_folder(const std::filesystem::path& folder,
                                            const std::function<base::Result<void>()>& pause);

}  // namespace orvanta::engine
