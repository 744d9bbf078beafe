// An upload's status file, <id>.status.json beside its state database: what
// the session restore and the start-up list need to show an upload without
// opening it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/failure.h"
#include "uploader/src/dcp/facts.h"
#include "uploader/src/engine/events.h"

namespace orvanta::state {

// The state of an upload when its status was saved. A saved running,
// waiting_network or verifying stands for paused once read back: no run
// survives a restart.
enum class UploadStatus : std::uint8_t {
  not_started,
  running,
  waiting_network,
  verifying,
  paused,
  interrupted,
  received,
  refused,
};

// "not_started", "running", ... as written in the file.
std::string_view upload_status_text(UploadStatus status);

// The folder's files that the upload leaves out, as the engine reported them.
using IgnoredFiles = engine::TransferEvent::InventoryIgnored;

struct SavedStatus {
  std::optional<std::string> film;
  std::string recipient;
  std::uint64_t total_bytes = 0;
  std::uint64_t completed_bytes = 0;
  UploadStatus status = UploadStatus::not_started;
  // The refusal as it was shown (a finished text); only for refused.
  std::optional<std::string> refusal;
  // Refused before the upload began (too large for the delivery's kind).
  bool before_upload = false;
  std::optional<IgnoredFiles> ignored;
  dcp::DcpFacts facts;
  // Whole seconds since 1970-01-01 00:00 UTC.
  std::uint64_t updated_at = 0;

  bool operator==(const SavedStatus&) const;
};

// <data folder>/<id>.status.json for the base path <data folder>/<id>.sqlite.
std::filesystem::path status_file_path(const std::filesystem::path& base_path);

// The compact JSON of `status`, keys in field order: "film" and "refusal"
// always (null when absent), "before_upload" only when true, "ignored" only
// when present, the facts keys flattened in, "updated_at" last.
std::string saved_status_json(const SavedStatus& status);

// Reads the bytes of a status file: an object only (no array form); "film",
// "refusal" and "ignored" optional (null meaning none), "completed_bytes"
// and "before_upload" defaulted, the rest required; "ignored" is
// {"paths": [...], "count": n} or [paths, count]. Every key that is not the
// record's own is handed to the facts reader (dcp_facts_json.h).
base::Result<SavedStatus> parse_saved_status_json(std::string_view bytes);

// Writes the status file of `base_path` atomically; forced to the disk only
// for received and refused. On failure the previous file stays.
base::Result<void> write_saved_status(const std::filesystem::path& base_path,
                                      const SavedStatus& status);

// The status file of `base_path`: nothing when it does not exist, a failure
// when it cannot be read or parsed.
base::Result<std::optional<SavedStatus>> read_saved_status(const std::filesystem::path& base_path);

}  // namespace orvanta::state
