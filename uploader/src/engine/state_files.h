// Where a transfer keeps its state: the state database at the path the
// caller chooses, the session file beside it (which holds the receiver's
// token: written 0600, never printed or journaled), and the rule that the
// state stays outside the folder being transferred.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/src/failure.h"
#include "base/src/http_client.h"
#include "base/src/sqlite.h"

namespace orvanta::engine {

// The session file of a state database: its extension replaced by
// "session.json" (x.sqlite -> x.session.json).
std::filesystem::path session_file_path(const std::filesystem::path& state_path);

// The largest session file: an upload's holds the grant's company and the
// receiver's business context, each from an answer of at most
// base::kDefaultAnswerLimit bytes and written back no longer than it came,
// besides a few addresses and identifiers.
inline constexpr std::uint64_t kSessionFileLimit = 2 * base::kDefaultAnswerLimit + 1024 * 1024;

// The whole text of a session file, read with platform::read_whole_file up
// to kSessionFileLimit: its failure carries the platform::FileTrouble
// (missing, unreadable, damaged: a folder, FIFO or over-large file where the
// file should be).
base::Result<std::string> read_session_file(const std::filesystem::path& file);

// Replaces the session file `file` with `text` (0600, synced, atomically).
// A text over kSessionFileLimit, which read_session_file would refuse, fails
// (EFBIG) before anything is written.
base::Result<void> write_session_file(const std::filesystem::path& file, std::string_view text);

// True when `failure` (of opening or first using a SQLite database) says
// that the file is no database or a damaged one, that something else than a
// regular file stands in its place (platform::FileTrouble::damaged), or
// that its tables are not the ones this program makes (DamagedDatabase).
bool is_damaged_database(const base::Failure& failure);

// The typed kind for a database whose tables are foreign to this program.
struct DamagedDatabase {
  std::string text() const { return "The database is damaged"; }
};

// Sets the damaged database `path` aside with platform::set_aside_damaged_file,
// its "-wal" and "-shm" files beside it under the same new name; nothing is
// deleted. Gives the new name.
base::Result<std::filesystem::path> set_aside_damaged_database(const std::filesystem::path& path);

// Runs `open` on the database at `path`; when it fails because that database
// is damaged (is_damaged_database), sets it aside and runs `open` once more on
// a new one. When it cannot be set aside, the first failure is returned. A
// database that cannot be read (platform::FileTrouble::unreadable) is left
// as it is, and its failure returned.
base::Result<base::Database> open_setting_damage_aside(
    const std::filesystem::path& path, const std::function<base::Result<base::Database>()>& open);

// `path` made absolute against the current folder; fails with the system's
// error.
base::Result<std::filesystem::path> absolute_path(const std::filesystem::path& path);

// True when `inner` is `outer` or lies inside it, component by component
// (both already canonical).
bool is_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace orvanta::engine
