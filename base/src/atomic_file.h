// Whole-file replacement that never leaves a half-written target, and the
// private folders the program keeps its files in.
//
// Failures are the system's (Failure::os) wrapped in a short text naming the
// step; no text holds a path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/src/failure.h"

namespace orvanta::base {

// The temporary sibling used for `target`: its extension replaced by
// "json.tmp" ("x.session.json" -> "x.session.json.tmp", "x" -> "x.json.tmp").
std::filesystem::path json_temp_sibling(const std::filesystem::path& target);

// Whether a replacement reaches the disk before the write returns.
enum class Durability : std::uint8_t {
  // The file is flushed before the rename and the folder after it.
  synced,
  // Neither is flushed: a crash may lose the new version, never both.
  unsynced,
};

// Replaces `target` with `bytes`: writes them to `temp` (created or truncated,
// mode 0600 from its creation on), flushes it to the disk, renames it onto
// `target` and flushes the folder (the flushes only when `synced`). On
// failure the temporary file is removed and `target` is left as it was.
// `temp` must be in the target's folder.
Result<void> write_file_atomically(const std::filesystem::path& target,
                                   const std::filesystem::path& temp, std::string_view bytes,
                                   Durability durability = Durability::synced);

// The same with `json_temp_sibling(target)` as the temporary file.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   Durability durability = Durability::synced);

// Creates `folder` and its missing ancestors; every folder created here gets
// mode 0700. An existing folder is left as it is.
Result<void> create_private_folder(const std::filesystem::path& folder);

// Creates `path` empty with mode 0600 unless it exists (used before a
// library creates the file with its own default mode).
Result<void> create_private_file(const std::filesystem::path& path);

}  // namespace orvanta::base
