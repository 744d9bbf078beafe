// Whole-file replacement that never leaves a half-written target, and the
// private folders the program keeps its files in.
//
// Failures are the system's (base::Failure::os) wrapped in a short text naming the
// step; no text holds a path.
#pragma once

#include <filesystem>
#include <span>
#include <string_view>

#include "base/src/failure.h"
#include "platform/src/read_file.h"

#include <cstdint>

namespace orvanta::platform {

// The name every temporary file of `target` starts with: its extension
// replaced by "json.tmp" ("x.session.json" -> "x.session.json.tmp",
// "x" -> "x.json.tmp"). Each write adds "-" and six random characters.
std::filesystem::path json_temp_sibling(const std::filesystem::path& target);

// Whether a write must be on the disk before it returns.
enum class Durability : std::uint8_t {
  // The temporary file is flushed to the disk before the rename, and the
  // folder after it, so that the new file survives a power cut.
  synced,
  // No flush: a crash may lose the new version (never leave a mix).
  unsynced,
};

// Replaces `target` with `bytes`: writes them to a new temporary file of
// its own (named `temp_prefix` + "-" + six random characters, mode 0600 from
// its creation on), renames it onto `target`, flushing as `durability` says.
// On failure the temporary file is removed and `target` is left as it was.
// `temp_prefix` must name a file in the target's folder. Two writes of one
// target at the same time never share a temporary file: a reader finds the
// old content or one whole new one, and writes in this process take turns,
// so the last call's content stays. Every file written here is read back
// with read_whole_file (read_file.h) and `read_limit` of its reader: more
// bytes than that fail at once (EFBIG) and nothing is written.
base::Result<void> write_file_atomically(const std::filesystem::path& target,
                                         const std::filesystem::path& temp_prefix,
                                         std::string_view bytes, Durability durability,
                                         std::uint64_t read_limit = kLocalFileLimit);

// The same with `json_temp_sibling(target)` as the prefix.
base::Result<void> write_file_atomically(const std::filesystem::path& target,
                                         std::string_view bytes, Durability durability,
                                         std::uint64_t read_limit = kLocalFileLimit);

// Removes the temporary files that writes through these prefixes left
// behind when they were cut short (the program killed mid-write): in each
// prefix's folder, the regular files named exactly as the prefix, "-" and
// six characters of A-Z, a-z and 0-9, nothing else. Only for a caller that
// knows no write through them is under way anywhere (it holds the lock of
// the files they write). Failures are ignored.
void remove_left_temp_files(std::span<const std::filesystem::path> temp_prefixes);

// Creates `folder` and its missing ancestors; every folder created here gets
// mode 0700. An existing folder is left as it is.
base::Result<void> create_private_folder(const std::filesystem::path& folder);

// Creates `path` empty with mode 0600 unless it exists (used before a
// library creates the file with its own default mode).
base::Result<void> create_private_file(const std::filesystem::path& path);

}  // namespace orvanta::platform
