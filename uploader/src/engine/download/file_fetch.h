// Fetching one listed file into the DCP folder: ranged requests appended to
// a partial file, a SHA-1 check of the whole file, a second attempt after a
// mismatch, then the file put in place and marked done.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/src/clock.h"
#include "base/src/failure.h"
#include "base/src/http_client.h"
#include "uploader/src/engine/download/events.h"
#include "uploader/src/engine/download/run.h"
#include "uploader/src/engine/download/session.h"
#include "uploader/src/engine/download/state_db.h"

namespace orvanta::engine {

// What the run shares with every pass and fetch.
struct RunContext {
  const ReceiverSession& session;
  std::filesystem::path dcp_folder;  // canonical
  const NetworkContext& net;
  DownloadState& state;
  const std::atomic<bool>& pause;
  DownloadEventSink& sink;
  bool allow_http = false;
  std::uint64_t range_size = kDownloadRangeSize;
  const FreeSpaceQuery& free_space;
  const base::Clock& clock;
};

// The figures of one pass; `fetch_file` counts its file in when done.
struct PassTotals {
  std::uint64_t done_bytes = 0;
  std::uint64_t done_count = 0;
  std::uint64_t total = 0;
  std::uint64_t file_count = 0;
};

// Fetches `file` (not done, state "ready") until it is checked, in place,
// marked done, and `FileDownloaded` was given.
base::Result<void> fetch_file(const RunContext& run, const PlannedFile& file, PassTotals& totals);

// One ranged request. The address is a secret and never reaches a text.
struct RangeRequest {
  const std::string& address;
  std::uint64_t start = 0;
  std::uint64_t end = 0;   // inclusive
  std::uint64_t size = 0;  // the file's listed size
};

// Stored: the answer's bytes were appended; Refused: the storage refused
// with `status` and nothing was written.
struct RangeOutcome {
  bool stored = false;
  std::uint16_t status = 0;
};

// Appends the answer to `partial`, never past the requested range: a body
// that is shorter or longer than the range is a broken answer
// (NetworkError Unreachable "Download interrupted"), retried from the
// partial file's size.
base::Result<RangeOutcome> fetch_range(base::HttpClient& client, const RangeRequest& request,
                                       const std::filesystem::path& partial, bool allow_http,
                                       const std::atomic<bool>& pause);

// reel.mxf -> reel.mxf.orvanta-part beside it.
std::filesystem::path part_path(const std::filesystem::path& target);

// True when the file at `location` has the planned SHA-1 (always, without
// one). Reads in 8 MiB blocks; a raised pause flag stops it.
base::Result<bool> file_matches_sha1(const PlannedFile& file, const std::filesystem::path& location,
                                     const std::atomic<bool>& pause);

base::Result<void> remove_if_present(const std::filesystem::path& path);

// The size of the file at `path`, or 0 when it cannot be read.
std::uint64_t existing_size(const std::filesystem::path& path);

}  // namespace orvanta::engine
