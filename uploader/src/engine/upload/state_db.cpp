#include "uploader/src/engine/upload/state_db.h"

#include <chrono>
#include <system_error>
#include <vector>

#include "base/src/base64.h"
#include "base/src/digest.h"
#include "platform/src/atomic_file.h"
#include "platform/src/private_database.h"
#include "uploader/src/engine/lossy_utf8.h"
#include "uploader/src/engine/state_files.h"

namespace orvanta::engine {
namespace fs = std::filesystem;
using base::Database;
using base::fail;
using base::Failure;
using base::Result;

namespace {

constexpr std::string_view kConfigTable =
    "CREATE TABLE IF NOT EXISTS config (key TEXT PRIMARY KEY, value TEXT NOT NULL);";
constexpr std::string_view kTables =
    "CREATE TABLE IF NOT EXISTS files (path TEXT PRIMARY KEY, size INTEGER NOT NULL, "
    "modified TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS parts (file_id TEXT NOT NULL, number INTEGER NOT NULL, "
    "etag TEXT NOT NULL, PRIMARY KEY(file_id, number));";

// Fails as DamagedDatabase unless every table has the columns this program
// reads (a table of the same name from elsewhere would fail every run).
Result<void> check_columns(Database& db, bool with_tables) {
  std::vector<std::string_view> queries = {"SELECT key, value FROM config LIMIT 0"};
  if (with_tables) {
    queries.push_back("SELECT path, size, modified FROM files LIMIT 0");
    queries.push_back("SELECT file_id, number, etag FROM parts LIMIT 0");
  }
  for (std::string_view sql : queries) {
    if (auto statement = db.prepare(sql); !statement) {
      return fail(Failure::of(DamagedDatabase{}, statement.error()));
    }
  }
  return {};
}

// Opens the database (its missing folders 0700, a new file 0600) in WAL mode
// with full syncs, and makes the config table, plus the upload's own tables
// when asked.
Result<Database> open_tables(const fs::path& path, bool with_tables) {
  if (path.has_parent_path()) {
    if (auto folders = platform::create_private_folder(path.parent_path()); !folders) {
      return fail(std::move(folders.error()));
    }
  }
  auto db = platform::open_private_database(
      path, {.busy_timeout = std::chrono::milliseconds(5000), .wal_full_sync = true});
  if (!db) return fail(std::move(db.error()));
  if (auto made = db->execute(kConfigTable); !made) return fail(std::move(made.error()));
  if (with_tables) {
    if (auto made = db->execute(kTables); !made) return fail(std::move(made.error()));
  }
  if (auto checked = check_columns(*db, with_tables); !checked) {
    return fail(std::move(checked.error()));
  }
  return db;
}

// open_tables; a damaged database (not one, or of a foreign schema) is set
// aside under a new name and a new one made: the run then goes on from what
// the receiver and the files verify.
Result<Database> open_database(const fs::path& path, bool with_tables) {
  return open_setting_damage_aside(path, [&] { return open_tables(path, with_tables); });
}

// Files of an older version may still have a `sha256` column; it goes.
Result<void> drop_old_hash_column(Database& db) {
  bool present = false;
  {
    auto query =
        db.prepare("SELECT EXISTS(SELECT 1 FROM pragma_table_info('files') WHERE name = 'sha256')");
    if (!query) return fail(std::move(query.error()));
    auto row = query->step();
    if (!row) return fail(std::move(row.error()));
    present = *row && query->column_int64(0) != 0;
  }
  if (!present) return {};
  return db.execute("ALTER TABLE files DROP COLUMN sha256;");
}

// A state of a version that kept no begun record: a part that storage
// accepted is the evidence that the upload had begun. It is written down at
// once, because the run forgets a file's stored parts while it reads them
// back from the receiver.
Result<void> record_begun_of_older_state(Database& db) {
  return db.execute(
      "INSERT OR IGNORE INTO config (key, value) SELECT 'begun', '1' "
      "WHERE EXISTS(SELECT 1 FROM parts);");
}

// The first column of the first row of `sql` with `key` bound, or nothing.
Result<std::optional<std::string>> first_text(Database& db, std::string_view sql,
                                              std::string_view key) {
  auto statement = db.prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  if (auto bound = statement->bind(1, key); !bound) return fail(std::move(bound.error()));
  auto row = statement->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(statement->column_text(0));
}

// Drops the scan recorded from another folder than `folder` while no folder
// is bound: nothing of it went to the receiver, and none of it describes
// `folder` (a copy with the same sizes and times would pass the verified
// fingerprint without its hashes being read).
Result<void> forget_other_scan(Database& db, std::string_view folder) {
  auto scanned = config_value(db, "scanned_folder");
  if (!scanned) return fail(std::move(scanned.error()));
  if (!*scanned || **scanned == folder) return {};
  auto transaction = DeferredTransaction::begin(db);
  if (!transaction) return fail(std::move(transaction.error()));
  if (auto dropped = db.execute("DELETE FROM files; DELETE FROM parts; DELETE FROM config WHERE "
                                "key IN ('scanned_folder', 'source_hashed');");
      !dropped) {
    return dropped;
  }
  return transaction->commit();
}

}  // namespace

std::string folder_binding(const fs::path& folder) { return to_utf8_lossy(folder.native()); }

bool binding_takes_folder(const std::optional<std::string>& bound, std::string_view folder) {
  return !bound || *bound == folder;
}

Result<UploadState> UploadState::open(const fs::path& path, std::string_view receiver,
                                      std::string_view delivery, std::string_view folder) {
  auto db = open_database(path, true);
  if (!db) return fail(std::move(db.error()));

  if (auto dropped = drop_old_hash_column(*db); !dropped) return fail(std::move(dropped.error()));
  if (auto begun = record_begun_of_older_state(*db); !begun) return fail(std::move(begun.error()));

  if (auto bound = bind_config(*db, "receiver", receiver,
                               "State belongs to a different receiver; use a separate state file");
      !bound) {
    return fail(std::move(bound.error()));
  }
  if (auto bound = bind_config(*db, "delivery", delivery,
                               "State belongs to a different delivery; use a separate state file");
      !bound) {
    return fail(std::move(bound.error()));
  }
  auto bound_folder = config_value(*db, "folder");
  if (!bound_folder) return fail(std::move(bound_folder.error()));
  if (!binding_takes_folder(*bound_folder, folder)) {
    return fail("State belongs to a different folder; use a separate state file");
  }
  if (!*bound_folder) {
    if (auto forgotten = forget_other_scan(*db, folder); !forgotten) {
      return fail(std::move(forgotten.error()));
    }
  }
  return UploadState(std::move(*db));
}

Result<std::optional<std::string>> UploadState::refusing_folder(const fs::path& path,
                                                                const fs::path& folder) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (status.type() == fs::file_type::not_found) return std::optional<std::string>();
  if (error) return fail(Failure::os(error.value()));
  auto db = open_database(path, false);
  if (!db) return fail(std::move(db.error()));
  auto bound = config_value(*db, "folder");
  if (!bound) return fail(std::move(bound.error()));
  const fs::path resolved = fs::canonical(folder, error);
  if (!error && binding_takes_folder(*bound, folder_binding(resolved))) {
    return std::optional<std::string>();
  }
  return std::move(*bound);
}

Result<void> UploadState::bind_session(const fs::path& path, std::string_view central,
                                       std::string_view invitation_id) {
  auto db = open_database(path, false);
  if (!db) return fail(std::move(db.error()));
  if (auto bound = bind_config(*db, "central", central, "State belongs to a different central");
      !bound) {
    return bound;
  }
  return bind_config(*db, "invitation_id", invitation_id,
                     "State belongs to a different invitation_id");
}

Result<std::vector<std::string>> UploadState::stored_paths() {
  auto select = db_.prepare("SELECT path FROM files");
  if (!select) return fail(std::move(select.error()));
  std::vector<std::string> paths;
  while (true) {
    auto row = select->step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return paths;
    paths.push_back(select->column_text(0));
  }
}

Result<std::optional<FileStamp>> UploadState::stored_stamp(std::string_view key) {
  auto select = db_.prepare("SELECT size, modified FROM files WHERE path = ?1");
  if (!select) return fail(std::move(select.error()));
  if (auto bound = select->bind(1, key); !bound) return fail(std::move(bound.error()));
  auto row = select->step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return std::optional<FileStamp>();
  return FileStamp{static_cast<std::uint64_t>(select->column_int64(0)), select->column_text(1)};
}

Result<void> UploadState::insert_file(std::string_view key, const FileStamp& stamp) {
  return db_.run("INSERT INTO files (path, size, modified) VALUES (?1, ?2, ?3)", key, stamp.size,
                 stamp.modified);
}

Result<std::string> UploadState::stored_modified(std::string_view key) {
  auto modified = first_text(db_, "SELECT modified FROM files WHERE path = ?1", key);
  if (!modified) return fail(std::move(modified.error()));
  if (!*modified) return fail("Query returned no rows");
  return std::move(**modified);
}

Result<std::optional<std::string>> UploadState::stored_fingerprint() {
  return config_value(db_, "source_hashed");
}

Result<void> UploadState::store_fingerprint(std::string_view fingerprint) {
  return db_.run("INSERT OR REPLACE INTO config (key, value) VALUES ('source_hashed', ?1)",
                 fingerprint);
}

Result<void> UploadState::record_scanned_folder(std::string_view folder) {
  return db_.run("INSERT OR REPLACE INTO config (key, value) VALUES ('scanned_folder', ?1)",
                 folder);
}

Result<void> UploadState::bind_folder(std::string_view folder) {
  return db_.run("INSERT OR IGNORE INTO config (key, value) VALUES ('folder', ?1)", folder);
}

Result<void> UploadState::free_folder() {
  return db_.run("DELETE FROM config WHERE key = 'folder'");
}

Result<void> UploadState::record_begun() {
  // Asked before every part: one write per upload, not one sync per part.
  if (begun_) return {};
  if (auto recorded =
          db_.execute("INSERT OR IGNORE INTO config (key, value) VALUES ('begun', '1');");
      !recorded) {
    return recorded;
  }
  begun_ = true;
  return {};
}

Result<bool> UploadState::has_begun() {
  auto begun = config_value(db_, "begun");
  if (!begun) return fail(std::move(begun.error()));
  return begun->has_value();
}

Result<void> UploadState::forget_parts(std::string_view file_id) {
  return db_.run("DELETE FROM parts WHERE file_id = ?1", file_id);
}

Result<void> UploadState::remember_part(std::string_view file_id, std::uint64_t number,
                                        std::string_view etag) {
  return db_.run("INSERT INTO parts (file_id, number, etag) VALUES (?1, ?2, ?3)", file_id, number,
                 etag);
}

Result<std::string> UploadState::inventory_fingerprint(
    const std::vector<std::pair<std::string, std::uint64_t>>& inventory) {
  base::Sha1 digest;
  for (const auto& [path, size] : inventory) {
    auto modified = stored_modified(path);
    if (!modified) return fail(std::move(modified.error()));
    std::string line = path;
    line += '\0';
    line += std::to_string(size);
    line += '\0';
    line += *modified;
    line += '\n';
    digest.update(line);
  }
  const base::Sha1Digest bytes = digest.finish();
  return base::base64_encode(bytes);
}

Result<DeferredTransaction> UploadState::begin() { return DeferredTransaction::begin(db_); }

Result<FileStamp> file_stamp(const fs::path& location, std::string_view key) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(location, error);
  if (error) return fail(Failure::os(error.value()).wrap("Cannot read " + std::string(key)));
  if (fs::is_directory(status) || fs::is_symlink(status)) {
    return fail("Source must remain a regular file: " + std::string(key));
  }
  const std::uintmax_t size = fs::file_size(location, error);
  if (error) return fail(Failure::os(error.value()).wrap("Cannot read " + std::string(key)));
  const fs::file_time_type written = fs::last_write_time(location, error);
  if (error) return fail(Failure::os(error.value()).wrap("Cannot read " + std::string(key)));
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::file_clock::to_sys(written).time_since_epoch());
  if (since_epoch.count() < 0) return fail("File time is before 1970: " + std::string(key));
  return FileStamp{size, std::to_string(since_epoch.count())};
}

Result<void> ensure_unchanged(const fs::path& location, std::string_view key,
                              const FileStamp& expected) {
  auto stamp = file_stamp(location, key);
  if (!stamp) return fail(std::move(stamp.error()));
  if (*stamp != expected) return fail("Source changed during transfer: " + std::string(key));
  return {};
}

}  // namespace orvanta::engine
