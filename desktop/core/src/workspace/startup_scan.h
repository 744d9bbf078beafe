// The transfers saved in the data folder, found by their file names at
// start-up, and the two start-up orders of the lists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::workspace {

struct FoundTransfer {
  enum class Kind : std::uint8_t { upload, download };
  Kind kind = Kind::upload;
  std::string id;
  // Upload only: the last change of its saved session file, Unix seconds (0
  // before 1970).
  std::uint64_t modified = 0;
};

// What a data-folder entry's name stands for: "<id>.download.json" (50
// bytes) is a saved download, "<id>.session.json" (49 bytes) a saved
// upload, where <id> is a lowercase UUID; anything else (including the
// engine's own "<id>.download.session.json") is none.
std::optional<FoundTransfer> classify_data_folder_name(std::string_view name);

// The saved transfers of `data_dir` in the order the file system lists them.
// Entries that cannot be read and names that are not UTF-8 are skipped; a
// folder that cannot be listed gives nothing.
std::vector<FoundTransfer> scan_data_folder(const std::filesystem::path& data_dir);

}  // namespace orvanta::workspace
