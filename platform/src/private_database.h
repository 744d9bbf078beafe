// State databases that only this user may read.
#pragma once

#include <filesystem>

#include "base/src/sqlite.h"

namespace orvanta::platform {

// Opens the database at `path` like base::Database::open; a missing file is
// first created empty with mode 0600, so that SQLite and its companion files
// (-wal, -shm, journal) take that mode. The folder must exist. What stands
// at `path` is checked first with check_local_file, whose FileReadError a
// failure then carries: a symbolic link there is unreadable and never
// followed (nothing outside the folder is written through it), a folder or
// FIFO damaged. Links among the folders of `path` are followed.
base::Result<base::Database> open_private_database(const std::filesystem::path& path,
                                                   base::DatabaseOptions options = {});

}  // namespace orvanta::platform
