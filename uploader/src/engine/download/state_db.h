// The download state database: binds itself to one download, receiver and
// destination, records the latest session, the "verified" and "refetched:"
// marks, and the state of every listed file ("pending" or "done").
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/src/failure.h"
#include "base/src/sqlite.h"
#include "uploader/src/engine/download/records.h"

namespace orvanta::engine {

// One listed file as a pass of the run handles it.
struct PlannedFile {
  std::string file_id;
  std::string path;
  std::string state;                // the receiver's state of the file
  std::optional<std::string> sha1;  // small hexadecimal digits
  std::uint64_t size = 0;
  bool done = false;  // fetched and checked, with this path, size and SHA-1
  bool operator==(const PlannedFile&) const = default;
};

// Removes the partial files of a file whose listing entry changed: the
// stored path's and the listed path's. A missing file is no error.
using RemovePartials = std::function<base::Result<void>(const std::string& stored_path,
                                                        const std::string& listed_path)>;

class DownloadState {
 public:
  // Opens (creating when missing) the database at `path`, in WAL mode with
  // full synchronisation, binds it at its first opening and refuses another
  // download, receiver or destination ("State belongs to a different
  // <key>; use a separate state file"). Records `session_id`.
  static base::Result<DownloadState> open(const std::filesystem::path& path,
                                          const std::string& receiver,
                                          const std::string& download_id,
                                          const std::string& session_id,
                                          const std::filesystem::path& destination);

  // Brings the rows in line with `files` in one transaction: rows of files
  // that left the listing are deleted, new or changed entries are written
  // "pending" (their partial files removed first), and any change removes
  // "verified". Returns the planned files in listing order. On failure
  // nothing of the listing is applied.
  base::Result<std::vector<PlannedFile>> apply_listing(const std::vector<ShareFile>& files,
                                                       const RemovePartials& remove_partials);

  // The file ids whose row is "done".
  base::Result<std::set<std::string>> done_file_ids();
  base::Result<void> mark_file_done(const std::string& file_id);
  base::Result<bool> has_config_key(const std::string& key);
  base::Result<void> set_mark(const std::string& key);
  // Sets "refetched:<id>" and puts the file back to "pending", together.
  base::Result<void> mark_for_refetch(const std::string& file_id);

 private:
  explicit DownloadState(base::Database db) : db_(std::move(db)) {}
  base::Result<void> bind(const char* key, const std::string& value);

  base::Database db_;
};

// The destination stored in the database at `path`, or nothing when the
// file is missing or holds no destination. A file that is no database, or
// that cannot be read (platform::check_local_file), fails: it is not this
// run's to remove. Never creates or changes a file.
base::Result<std::optional<std::filesystem::path>> read_download_destination(
    const std::filesystem::path& path);

}  // namespace orvanta::engine
