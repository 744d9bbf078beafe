// A download's record, <id>.download.json beside its state database: what
// the downloads list shows after a restart and what a resumed run needs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/failure.h"

namespace orvanta::state {

// The state of a download when its record was made.
enum class DownloadStatus : std::uint8_t {
  running,
  waiting,
  verifying,
  paused,
  interrupted,  // `reason` tells why
  completed,
  revoked,
  expired,
  import_failed,
};

// "running", "waiting", ... as written in the file.
std::string_view download_status_text(DownloadStatus status);

struct SavedDownload {
  std::optional<std::string> title;
  std::optional<std::string> sender;
  std::filesystem::path destination;
  std::uint64_t bytes = 0;
  std::uint64_t total_bytes = 0;
  DownloadStatus status = DownloadStatus::running;
  // Whole seconds since 1970-01-01 00:00 UTC.
  std::uint64_t updated_at = 0;
  // Disk space that was missing when the run stopped for lack of it.
  std::optional<std::uint64_t> missing_bytes;
  // Why the last run stopped: "checksum_mismatch", "disk_error",
  // "verification_failed" or "interrupted" (any text is read back).
  std::optional<std::string> reason;

  bool operator==(const SavedDownload&) const = default;
};

// <data folder>/<id>.download.json for <data folder>/<id>.download.sqlite.
std::filesystem::path download_record_path(const std::filesystem::path& database_path);

// The compact JSON of `record`, keys in field order: "title" and "sender"
// always (null when absent), "missing_bytes" and "reason" only when present.
// Fails when the destination is not valid UTF-8 (it could not be read back).
base::Result<std::string> saved_download_json(const SavedDownload& record);

// Reads the bytes of a download record: an object, or an array of the nine
// fields in order of which the last two may be left off. Object form:
// "title", "sender", "missing_bytes", "reason" optional (null meaning
// none), "total_bytes" defaulted to 0, the rest required.
base::Result<SavedDownload> parse_saved_download_json(std::string_view bytes);

// Writes the record of `database_path` atomically; forced to the disk only
// for completed, revoked and expired. On failure nothing is changed.
base::Result<void> write_saved_download(const std::filesystem::path& database_path,
                                        const SavedDownload& record);

// The record of `database_path`: nothing when it does not exist, a failure
// when it cannot be read or parsed.
base::Result<std::optional<SavedDownload>> read_saved_download(
    const std::filesystem::path& database_path);

}  // namespace orvanta::state
