// The upload state database: one SQLite file per upload session that binds
// the session to one receiver, delivery and source folder, keeps the file
// list of the first scan (size and modification time of each file), the
// parts that storage accepted, and the fingerprint of the last inventory
// whose hashes were verified.
//
// The source folder is bound only as the manifest goes out, and freed again
// when the receiver's answer shows that it did not take the manifest (too
// large, not a manifest, or a conflict such as another manifest held) while
// the upload has not begun, whichever run bound it. The upload has begun
// once a run has asked for anything that may leave data of it with the
// receiver (a part's storage address, a file's or the delivery's
// completion) or heard from the receiver that it holds some (a part stored,
// a file finalized); the record of it is durable and never taken back, so
// that a begun upload keeps its folder. A state written before the record
// existed counts as begun when it holds a part that storage accepted. Until
// the folder is bound, the scan kept here is only a record of the folder it
// was read from, which a run from another folder drops.
//
// Every statement is prepared with bound values. A connection belongs to one
// run and is used on that run's thread only; the engine takes no lock of its
// own, so callers run at most one upload per state file at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/failure.h"
#include "base/src/sqlite.h"
#include "uploader/src/engine/state_store.h"

namespace orvanta::engine {

// A source file's size and modification time as stored in `files`: the time
// is a decimal count of nanoseconds since 1970-01-01 UTC, compared as text.
struct FileStamp {
  std::uint64_t size = 0;
  std::string modified;
  bool operator==(const FileStamp&) const = default;
};

// Reads `location`'s own metadata (a final link is not followed). A folder or
// a link fails with "Source must remain a regular file: {key}"; `key` is the
// relative path that texts name.
base::Result<FileStamp> file_stamp(const std::filesystem::path& location, std::string_view key);

// Succeeds when `location` still has `expected` as its stamp, else fails with
// "Source changed during transfer: {key}". Errors of file_stamp pass through.
base::Result<void> ensure_unchanged(const std::filesystem::path& location, std::string_view key,
                                    const FileStamp& expected);

// The text a state database binds for the source folder `folder`, given as
// a run resolves it (canonical): its bytes as UTF-8, each invalid one
// replaced by U+FFFD.
std::string folder_binding(const std::filesystem::path& folder);

// Whether a state database whose bound folder is `bound` (none: no folder
// bound yet) takes a run from the folder whose binding is `folder`.
bool binding_takes_folder(const std::optional<std::string>& bound, std::string_view folder);

class UploadState {
 public:
  // Opens or creates the database at `path` (creating its missing parent
  // folders 0700 and the file 0600), makes the tables, drops an old
  // `files.sha256` column, records as begun a state that holds a part but no
  // begun record (see the top), binds `receiver` and `delivery` (insert if
  // absent, then compare) and compares a bound folder with `folder`. A
  // different value fails with "State belongs to a different {key}; use a
  // separate state file" and leaves the stored value as it was. With no
  // folder bound, a scan recorded from another folder than `folder` is
  // forgotten (its files, parts and verified fingerprint), so that the run
  // starts afresh from `folder`.
  static base::Result<UploadState> open(const std::filesystem::path& path,
                                        std::string_view receiver, std::string_view delivery,
                                        std::string_view folder);

  // The bound folder of the database at `path` when it would refuse a run
  // from `folder` (resolved as a run resolves it; a folder that cannot be
  // resolved is refused by any bound folder); none when it would take it: no
  // database there, no folder bound yet, or the same folder. A damaged
  // database is set aside as a run would, and binds nothing.
  static base::Result<std::optional<std::string>> refusing_folder(
      const std::filesystem::path& path, const std::filesystem::path& folder);

  // Binds `central` and `invitation_id` in the `config` table only, as a new
  // receiver session is made; a different stored value fails with "State
  // belongs to a different {key}". Creates the file when missing.
  static base::Result<void> bind_session(const std::filesystem::path& path,
                                         std::string_view central, std::string_view invitation_id);

  UploadState(UploadState&&) noexcept = default;
  UploadState& operator=(UploadState&&) noexcept = default;

  // The first scan's paths, in the order the database returns them.
  base::Result<std::vector<std::string>> stored_paths();
  // The first scan's stamp of `key`, or nothing when it has no row.
  base::Result<std::optional<FileStamp>> stored_stamp(std::string_view key);
  base::Result<void> insert_file(std::string_view key, const FileStamp& stamp);
  // The stored modification text of `key`; no row is an error.
  base::Result<std::string> stored_modified(std::string_view key);

  // The fingerprint of the last verified inventory, or nothing.
  base::Result<std::optional<std::string>> stored_fingerprint();
  base::Result<void> store_fingerprint(std::string_view fingerprint);
  // Records `folder` as the one the scan's files and fingerprint were read
  // from (no binding: see open).
  base::Result<void> record_scanned_folder(std::string_view folder);
  // Binds the source folder when none is bound yet (a bound one stays); a run
  // does so before its manifest goes out.
  base::Result<void> bind_folder(std::string_view folder);
  // Unbinds the source folder, durably once it returns; a run does so when the
  // receiver's answer shows that it did not take the manifest of an upload
  // that has not begun.
  base::Result<void> free_folder();

  // Records, durably once it returns, that the upload has begun (see the
  // top); a run calls it, outside a transaction of begin(), before each
  // request that may leave data with the receiver. Once this connection has
  // written the record, later calls write nothing.
  base::Result<void> record_begun();
  // Whether the upload has begun, in this run or any earlier one.
  base::Result<bool> has_begun();

  base::Result<void> forget_parts(std::string_view file_id);
  base::Result<void> remember_part(std::string_view file_id, std::uint64_t number,
                                   std::string_view etag);

  // Standard base64 of the SHA-1 over one line per entry (path, NUL, size,
  // NUL, stored modified text, LF), in the given order. A path without a
  // row fails the call.
  base::Result<std::string> inventory_fingerprint(
      const std::vector<std::pair<std::string, std::uint64_t>>& inventory);

  // One deferred transaction over the state database; rolled back when the
  // guard goes away without commit().
  base::Result<DeferredTransaction> begin();

 private:
  explicit UploadState(base::Database db) : db_(std::move(db)) {}
  base::Database db_;
  bool begun_ = false;  // the begun record is known to be stored
};

}  // namespace orvanta::engine
