#include "state_db.h"

#include <map>
#include <system_error>

#include "platform/src/private_database.h"
#include "platform/src/read_file.h"
#include "uploader/src/engine/state_files.h"
#include "uploader/src/engine/download/listing.h"
#include "uploader/src/engine/lossy_utf8.h"
#include "uploader/src/engine/state_store.h"

namespace orvanta::engine {
namespace {

namespace fs = std::filesystem;

// Run at every opening; the tables are never altered.
constexpr std::string_view kSchema =
    "PRAGMA journal_mode=WAL;\n"
    "         PRAGMA synchronous=FULL;\n"
    "         CREATE TABLE IF NOT EXISTS config (key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "         CREATE TABLE IF NOT EXISTS files (\n"
    "            file_id TEXT PRIMARY KEY, path TEXT NOT NULL, size INTEGER NOT NULL,\n"
    "            sha1 TEXT, state TEXT NOT NULL\n"
    "         );";

constexpr std::string_view kInsertPending =
    "INSERT OR REPLACE INTO files (file_id, path, size, sha1, state)\n"
    "                     VALUES (?1, ?2, ?3, ?4, 'pending')";

constexpr std::string_view kSetMark = "INSERT OR REPLACE INTO config (key, value) VALUES (?1, '1')";

struct StoredRow {
  std::string path;
  std::uint64_t size = 0;
  std::optional<std::string> sha1;
  std::string state;
};

base::Result<std::map<std::string, StoredRow>> stored_rows(base::Database& db) {
  auto select = db.prepare("SELECT file_id, path, size, sha1, state FROM files");
  if (!select) return base::fail(select.error());
  std::map<std::string, StoredRow> rows;
  for (;;) {
    auto row = select->step();
    if (!row) return base::fail(row.error());
    if (!*row) break;
    StoredRow stored;
    stored.path = select->column_text(1);
    stored.size = static_cast<std::uint64_t>(select->column_int64(2));
    if (!select->column_is_null(3)) stored.sha1 = select->column_text(3);
    stored.state = select->column_text(4);
    rows.emplace(select->column_text(0), std::move(stored));
  }
  return rows;
}

bool same_entry(const StoredRow& row, const ShareFile& file,
                const std::optional<std::string>& sha1) {
  return row.path == file.path && row.size == file.size && row.sha1 == sha1;
}

}  // namespace

base::Result<DownloadState> DownloadState::open(const fs::path& path, const std::string& receiver,
                                                const std::string& download_id,
                                                const std::string& session_id,
                                                const fs::path& destination) {
  // A damaged database (not one, or a folder or FIFO in its place) is set
  // aside and a new one made: the run then checks again what is on disk.
  auto db = open_setting_damage_aside(path, [&]() -> base::Result<base::Database> {
    auto opened = platform::open_private_database(path);
    if (!opened) return base::fail(opened.error());
    if (auto schema = opened->execute(kSchema); !schema) return base::fail(schema.error());
    return opened;
  });
  if (!db) return base::fail(db.error());
  DownloadState state(std::move(*db));
  if (auto r = state.bind("download", download_id); !r) return base::fail(r.error());
  if (auto r = state.bind("receiver", receiver); !r) return base::fail(r.error());
  // Stored as text: bytes of the path that are not UTF-8 become U+FFFD.
  if (auto r = state.bind("destination", to_utf8_lossy(destination.native())); !r) {
    return base::fail(r.error());
  }
  if (auto r = state.db_.run("INSERT OR REPLACE INTO config (key, value) VALUES ('session', ?1)",
                             session_id);
      !r) {
    return base::fail(r.error());
  }
  return state;
}

base::Result<void> DownloadState::bind(const char* key, const std::string& value) {
  return bind_config(
      db_, key, value,
      std::string("State belongs to a different ") + key + "; use a separate state file");
}

base::Result<std::vector<PlannedFile>> DownloadState::apply_listing(
    const std::vector<ShareFile>& files, const RemovePartials& remove_partials) {
  auto transaction = DeferredTransaction::begin(db_);
  if (!transaction) return base::fail(transaction.error());
  auto rows = stored_rows(db_);
  if (!rows) return base::fail(rows.error());

  bool changed = false;
  std::map<std::string_view, const ShareFile*> listed;
  for (const auto& file : files) listed.emplace(file.file_id, &file);
  for (const auto& [file_id, row] : *rows) {
    if (listed.contains(file_id)) continue;
    if (auto r = db_.run("DELETE FROM files WHERE file_id = ?1", file_id); !r) {
      return base::fail(r.error());
    }
    changed = true;
  }

  std::vector<PlannedFile> planned;
  planned.reserve(files.size());
  for (const auto& file : files) {
    PlannedFile plan{file.file_id, file.path, file.state, std::nullopt, file.size, false};
    if (file.sha1) plan.sha1 = lower_hex(*file.sha1);
    const auto stored = rows->find(file.file_id);
    if (stored != rows->end() && same_entry(stored->second, file, plan.sha1)) {
      plan.done = stored->second.state == "done";
    } else {
      if (stored != rows->end()) {
        if (auto r = remove_partials(stored->second.path, file.path); !r) {
          return base::fail(r.error());
        }
      }
      if (auto r = db_.run(kInsertPending, file.file_id, file.path, file.size, plan.sha1); !r) {
        return base::fail(r.error());
      }
      changed = true;
    }
    planned.push_back(std::move(plan));
  }
  if (changed) {
    if (auto r = db_.execute("DELETE FROM config WHERE key = 'verified'"); !r) {
      return base::fail(r.error());
    }
  }
  if (auto r = transaction->commit(); !r) return base::fail(r.error());
  return planned;
}

base::Result<std::set<std::string>> DownloadState::done_file_ids() {
  auto select = db_.prepare("SELECT file_id FROM files WHERE state = 'done'");
  if (!select) return base::fail(select.error());
  std::set<std::string> ids;
  for (;;) {
    auto row = select->step();
    if (!row) return base::fail(row.error());
    if (!*row) return ids;
    ids.insert(select->column_text(0));
  }
}

base::Result<void> DownloadState::mark_file_done(const std::string& file_id) {
  return db_.run("UPDATE files SET state = 'done' WHERE file_id = ?1", file_id);
}

base::Result<bool> DownloadState::has_config_key(const std::string& key) {
  auto select = db_.prepare("SELECT 1 FROM config WHERE key = ?1");
  if (!select) return base::fail(select.error());
  if (auto bound = select->bind(1, key); !bound) return base::fail(bound.error());
  return select->step();
}

base::Result<void> DownloadState::set_mark(const std::string& key) {
  return db_.run(kSetMark, key);
}

base::Result<void> DownloadState::mark_for_refetch(const std::string& file_id) {
  auto transaction = DeferredTransaction::begin(db_);
  if (!transaction) return base::fail(transaction.error());
  if (auto r = db_.run(kSetMark, "refetched:" + file_id); !r) return r;
  if (auto r = db_.run("UPDATE files SET state = 'pending' WHERE file_id = ?1", file_id); !r) {
    return r;
  }
  return transaction->commit();
}

base::Result<std::optional<fs::path>> read_download_destination(const fs::path& path) {
  if (auto checked = platform::check_local_file(path); !checked) {
    if (platform::is_missing_file(checked.error())) return std::optional<fs::path>();
    return base::fail(checked.error());
  }
  auto db = base::Database::open(path);
  if (!db) return base::fail(db.error());
  auto select = db->prepare("SELECT value FROM config WHERE key = 'destination'");
  if (!select) return base::fail(select.error());
  auto row = select->step();
  if (!row) return base::fail(row.error());
  if (!*row) return std::optional<fs::path>();
  return std::optional<fs::path>(select->column_text(0));
}

}  // namespace orvanta::engine
