#include "uploader/src/engine/upload/state_db.h"

#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <system_error>

#include "base/src/base64.h"
#include "base/src/digest.h"

namespace orvanta::engine {
namespace fs = std::filesystem;
using base::fail;
using base::Failure;
using base::Result;

namespace {

constexpr std::string_view kSetup =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS config (key TEXT PRIMARY KEY, value TEXT NOT NULL);";
constexpr std::string_view kTables =
    "CREATE TABLE IF NOT EXISTS files (path TEXT PRIMARY KEY, size INTEGER NOT NULL, "
    "modified TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS parts (file_id TEXT NOT NULL, number INTEGER NOT NULL, "
    "etag TEXT NOT NULL, PRIMARY KEY(file_id, number));";

Failure sqlite_failure(sqlite3* db) { return Failure::message(sqlite3_errmsg(db)); }

}  // namespace

struct UploadState::Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close_v2(db); }
};

namespace {

// One prepared statement with its bound values.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) : db_(db) {
    status_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(std::string_view text) {
    if (status_ == SQLITE_OK) {
      status_ = sqlite3_bind_text(stmt_, ++index_, text.data(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
    }
    return *this;
  }
  Statement& bind(std::uint64_t number) {
    if (status_ == SQLITE_OK) {
      status_ = sqlite3_bind_int64(stmt_, ++index_, static_cast<sqlite3_int64>(number));
    }
    return *this;
  }

  // true: a row is ready; false: done.
  Result<bool> step() {
    if (status_ != SQLITE_OK) return fail(sqlite_failure(db_));
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail(sqlite_failure(db_));
  }
  Result<void> run() {
    auto row = step();
    if (!row) return fail(std::move(row.error()));
    return {};
  }

  std::string text(int column) const {
    const auto* bytes = sqlite3_column_text(stmt_, column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int status_ = SQLITE_OK;
  int index_ = 0;
};

Result<void> execute(sqlite3* db, std::string_view sql) {
  const std::string text(sql);
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail(sqlite_failure(db));
  }
  return {};
}

// Creates missing folders 0700; existing ones are left as they are.
Result<void> create_folders(const fs::path& folder) {
  if (folder.empty()) return {};
  std::error_code error;
  if (fs::is_directory(folder, error)) return {};
  if (auto parent = create_folders(folder.parent_path()); !parent) return parent;
  if (!fs::create_directory(folder, error) && error) return fail(Failure::os(error.value()));
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  return {};
}

// A new database file is made empty and private before SQLite opens it, so
// SQLite's own files beside it take the same rights.
Result<void> create_private_file(const fs::path& path) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(path, error))) return {};
  { std::ofstream create(path, std::ios::binary | std::ios::app); }
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                  error);
  if (error) return fail(Failure::os(error.value()));
  return {};
}

Result<std::unique_ptr<UploadState::Connection>> open_connection(const fs::path& path,
                                                                 bool with_tables);

// Insert if absent, then compare.
Result<void> bind_config(sqlite3* db, std::string_view key, std::string_view value,
                         std::string_view refusal) {
  if (auto r = Statement(db, "INSERT OR IGNORE INTO config (key, value) VALUES (?1, ?2)")
                   .bind(key)
                   .bind(value)
                   .run();
      !r) {
    return r;
  }
  Statement select(db, "SELECT value FROM config WHERE key = ?1");
  select.bind(key);
  auto row = select.step();
  if (!row) return fail(std::move(row.error()));
  if (!*row || select.text(0) != value) return fail(std::string(refusal));
  return {};
}

}  // namespace

namespace {

Result<std::unique_ptr<UploadState::Connection>> open_connection(const fs::path& path,
                                                                 bool with_tables) {
  if (auto folders = create_folders(path.parent_path()); !folders) return fail(folders.error());
  if (auto file = create_private_file(path); !file) return fail(file.error());
  auto connection = std::make_unique<UploadState::Connection>();
  if (sqlite3_open_v2(path.c_str(), &connection->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    return fail(connection->db ? sqlite_failure(connection->db)
                               : Failure::message("Cannot open the state database"));
  }
  sqlite3_busy_timeout(connection->db, 5000);
  if (auto r = execute(connection->db, kSetup); !r) return fail(r.error());
  if (with_tables) {
    if (auto r = execute(connection->db, kTables); !r) return fail(r.error());
  }
  return connection;
}

}  // namespace

UploadState::UploadState(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}
UploadState::UploadState(UploadState&&) noexcept = default;
UploadState& UploadState::operator=(UploadState&&) noexcept = default;
UploadState::~UploadState() = default;

Result<UploadState> UploadState::open(const fs::path& path, std::string_view receiver,
                                      std::string_view delivery, std::string_view folder) {
  auto connection = open_connection(path, true);
  if (!connection) return fail(std::move(connection.error()));
  sqlite3* db = (*connection)->db;

  Statement old_column(
      db, "SELECT EXISTS(SELECT 1 FROM pragma_table_info('files') WHERE name = 'sha256')");
  auto row = old_column.step();
  if (!row) return fail(std::move(row.error()));
  if (*row && old_column.integer(0) != 0) {
    if (auto r = execute(db, "ALTER TABLE files DROP COLUMN sha256;"); !r) return fail(r.error());
  }

  if (auto r = bind_config(db, "receiver", receiver,
                           "State belongs to a different receiver; use a separate state file");
      !r) {
    return fail(r.error());
  }
  if (auto r = bind_config(db, "delivery", delivery,
                           "State belongs to a different delivery; use a separate state file");
      !r) {
    return fail(r.error());
  }
  Statement bound_folder(db, "SELECT value FROM config WHERE key = 'folder'");
  auto folder_row = bound_folder.step();
  if (!folder_row) return fail(std::move(folder_row.error()));
  if (*folder_row && bound_folder.text(0) != folder) {
    return fail("State belongs to a different folder; use a separate state file");
  }
  return UploadState(std::move(*connection));
}

Result<void> UploadState::bind_session(const fs::path& path, std::string_view central,
                                       std::string_view invitation_id) {
  auto connection = open_connection(path, false);
  if (!connection) return fail(std::move(connection.error()));
  sqlite3* db = (*connection)->db;
  if (auto r = bind_config(db, "central", central, "State belongs to a different central"); !r) {
    return r;
  }
  return bind_config(db, "invitation_id", invitation_id,
                     "State belongs to a different invitation_id");
}

Result<std::vector<std::string>> UploadState::stored_paths() {
  Statement select(connection_->db, "SELECT path FROM files");
  std::vector<std::string> paths;
  while (true) {
    auto row = select.step();
    if (!row) return fail(std::move(row.error()));
    if (!*row) return paths;
    paths.push_back(select.text(0));
  }
}

Result<std::optional<FileStamp>> UploadState::stored_stamp(std::string_view key) {
  Statement select(connection_->db, "SELECT size, modified FROM files WHERE path = ?1");
  select.bind(key);
  auto row = select.step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return std::optional<FileStamp>();
  return FileStamp{static_cast<std::uint64_t>(select.integer(0)), select.text(1)};
}

Result<void> UploadState::insert_file(std::string_view key, const FileStamp& stamp) {
  return Statement(connection_->db, "INSERT INTO files (path, size, modified) VALUES (?1, ?2, ?3)")
      .bind(key)
      .bind(stamp.size)
      .bind(stamp.modified)
      .run();
}

Result<std::string> UploadState::stored_modified(std::string_view key) {
  Statement select(connection_->db, "SELECT modified FROM files WHERE path = ?1");
  select.bind(key);
  auto row = select.step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return fail("Query returned no rows");
  return select.text(0);
}

Result<std::optional<std::string>> UploadState::stored_fingerprint() {
  Statement select(connection_->db, "SELECT value FROM config WHERE key = 'source_hashed'");
  auto row = select.step();
  if (!row) return fail(std::move(row.error()));
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(select.text(0));
}

Result<void> UploadState::store_fingerprint(std::string_view fingerprint) {
  return Statement(connection_->db,
                   "INSERT OR REPLACE INTO config (key, value) VALUES ('source_hashed', ?1)")
      .bind(fingerprint)
      .run();
}

Result<void> UploadState::bind_folder(std::string_view folder) {
  return Statement(connection_->db,
                   "INSERT OR IGNORE INTO config (key, value) VALUES ('folder', ?1)")
      .bind(folder)
      .run();
}

Result<void> UploadState::forget_parts(std::string_view file_id) {
  return Statement(connection_->db, "DELETE FROM parts WHERE file_id = ?1").bind(file_id).run();
}

Result<void> UploadState::remember_part(std::string_view file_id, std::uint64_t number,
                                        std::string_view etag) {
  return Statement(connection_->db, "INSERT INTO parts (file_id, number, etag) VALUES (?1, ?2, ?3)")
      .bind(file_id)
      .bind(number)
      .bind(etag)
      .run();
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

Result<UploadState::Transaction> UploadState::begin() {
  if (auto r = execute(connection_->db, "BEGIN DEFERRED"); !r) return fail(r.error());
  return Result<Transaction>(std::in_place, *this);
}

UploadState::Transaction::~Transaction() {
  if (open_) (void)execute(state_->connection_->db, "ROLLBACK");
}

Result<void> UploadState::Transaction::commit() {
  open_ = false;
  return execute(state_->connection_->db, "COMMIT");
}

Result<FileStamp> file_stamp(const fs::path& location, std::string_view key) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(location, error);
  if (error) return fail(Failure::os(error.value()));
  if (fs::is_directory(status) || fs::is_symlink(status)) {
    return fail("Source must remain a regular file: " + std::string(key));
  }
  const std::uintmax_t size = fs::file_size(location, error);
  if (error) return fail(Failure::os(error.value()));
  const fs::file_time_type written = fs::last_write_time(location, error);
  if (error) return fail(Failure::os(error.value()));
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::file_clock::to_sys(written).time_since_epoch());
  if (since_epoch.count() < 0) return fail("File time is before 1970");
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
