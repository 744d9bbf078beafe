// Where a transfer keeps its state: the state database at the path the
// caller chooses, the session file beside it (which holds the receiver's
// token: written 0600, never printed or journaled), and the rule that the
// state stays outside the folder being transferred.
#pragma once

#include <filesystem>
#include <string>

#include "base/src/failure.h"

namespace orvanta::engine {

// The session file of a state database: its extension replaced by
// "session.json" (x.sqlite -> x.session.json).
std::filesystem::path session_file_path(const std::filesystem::path& state_path);

// The whole text of a session file; fails with the system's error.
base::Result<std::string> read_session_file(const std::filesystem::path& file);

// `path` made absolute against the current folder; fails with the system's
// error.
base::Result<std::filesystem::path> absolute_path(const std::filesystem::path& path);

// True when `inner` is `outer` or lies inside it, component by component
// (both already canonical).
bool is_within(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace orvanta::engine
