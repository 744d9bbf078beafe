#include "uploader/src/engine/state_files.h"

#include <system_error>

#include "base/src/sqlite.h"
#include "platform/src/atomic_file.h"
#include "platform/src/read_file.h"

namespace orvanta::engine {
namespace fs = std::filesystem;

fs::path session_file_path(const fs::path& state_path) {
  fs::path file = state_path;
  file.replace_extension("session.json");
  return file;
}

base::Result<std::string> read_session_file(const fs::path& file) {
  return platform::read_whole_file(file, kSessionFileLimit);
}

base::Result<void> write_session_file(const fs::path& file, std::string_view text) {
  return platform::write_file_atomically(file, text, platform::Durability::synced,
                                         kSessionFileLimit);
}

bool is_damaged_database(const base::Failure& failure) {
  if (failure.is<DamagedDatabase>()) return true;
  if (failure.is<platform::FileReadError>()) {
    return platform::file_trouble(failure) == platform::FileTrouble::damaged;
  }
  const auto* sqlite = failure.find<base::SqliteError>();
  if (sqlite == nullptr) return false;
  // Primary codes: SQLITE_CORRUPT (11) and SQLITE_NOTADB (26).
  const int primary = sqlite->code & 0xff;
  return primary == 11 || primary == 26;
}

base::Result<fs::path> set_aside_damaged_database(const fs::path& path) {
  auto aside = platform::set_aside_damaged_file(path);
  if (!aside) return aside;
  for (const char* suffix : {"-wal", "-shm"}) {
    fs::path companion = path;
    companion += suffix;
    fs::path moved = *aside;
    moved += suffix;
    std::error_code error;
    if (fs::exists(fs::symlink_status(companion, error))) fs::rename(companion, moved, error);
  }
  return aside;
}

base::Result<base::Database> open_setting_damage_aside(
    const fs::path& path, const std::function<base::Result<base::Database>()>& open) {
  auto db = open();
  if (db || !is_damaged_database(db.error())) return db;
  if (auto aside = set_aside_damaged_database(path); !aside) return db;
  return open();
}

base::Result<fs::path> absolute_path(const fs::path& path) {
  if (path.is_absolute()) return path;
  std::error_code error;
  const fs::path current = fs::current_path(error);
  if (error) return base::fail(base::Failure::os(error.value()));
  return current / path;
}

bool is_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace orvanta::engine
