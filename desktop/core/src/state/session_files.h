// The files of one transfer in the data folder, and the last-session
// pointer.
//
// An upload's base path is <data folder>/<id>.sqlite (its state database);
// a download's is <data folder>/<id>.download.sqlite. Every other file of a
// transfer is named by replacing the base path's extension: <id>.folder (the
// chosen source folder), <id>.started (the upload has begun once),
// <id>.status.json, <id>.lock, and so on. The lock itself is
// platform::lock_session_file.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/src/failure.h"

namespace orvanta::state {

// `base_path` with its extension "sqlite" replaced by `extension`
// ("x.sqlite", "status.json" -> "x.status.json").
std::filesystem::path companion_path(const std::filesystem::path& base_path,
                                     std::string_view extension);

// The source folder saved in <id>.folder; empty when there is none or it
// cannot be read as UTF-8 text.
std::filesystem::path read_session_folder(const std::filesystem::path& base_path);

// Saves `folder` (UTF-8 text) as <id>.folder, whole or not at all. A file
// there that cannot be read is not written over (its read failure comes
// back); one that is not a small regular file (a folder) is set aside under
// a new name first.
base::Result<void> write_session_folder(const std::filesystem::path& base_path,
                                        std::string_view folder);

// True when <id>.started exists.
bool session_started(const std::filesystem::path& base_path);

// Creates the empty <id>.started (an existing one is kept).
base::Result<void> write_session_started(const std::filesystem::path& base_path);

// Removes the temporary files that writes of a transfer's own files left
// in the data folder when the program was killed mid-write (the atomic
// writer's names only): for an upload (`base_path` <id>.sqlite) those of
// <id>.session.json, <id>.status.json, <id>.folder and of the last-session
// pointer written for it; for a download (<id>.download.sqlite) those of
// <id>.download.session.json and <id>.download.json. Call only while
// holding the transfer's lock: every write of these files is made under it.
void remove_upload_temp_files(const std::filesystem::path& base_path);
void remove_download_temp_files(const std::filesystem::path& database_path);

// Points <data folder>/last-session (no extension) at `id`, through
// <data folder>/<id>.pointer.tmp and a rename. Callers ignore a failure.
base::Result<void> write_last_session_pointer(const std::filesystem::path& data_folder,
                                              std::string_view id);

// Removes <data folder>/last-session when it holds exactly `id`; any
// failure is ignored.
void clear_last_session_pointer(const std::filesystem::path& data_folder, std::string_view id);

}  // namespace orvanta::state
