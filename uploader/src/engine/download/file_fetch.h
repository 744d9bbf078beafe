// Fetching one listed file into the DCP folder: ranged requests appended to
// a partial file and hashed as they are written (a kept partial file is
// hashed once first), a SHA-1 check of the whole file, a second attempt after
// a mismatch, then the file put in place and marked done.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/src/clock.h"
#include "base/src/digest.h"
#include "base/src/failure.h"
#include "base/src/http_client.h"
#include "uploader/src/dcp/hash_verify.h"
#include "uploader/src/engine/download/events.h"
#include "uploader/src/engine/download/run.h"
#include "uploader/src/engine/download/session.h"
#include "uploader/src/engine/download/state_db.h"
#include "uploader/src/engine/storage_outcome.h"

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
  // The SHA-1 of each file fetched in this run, computed as it was written;
  // the package check compares these instead of reading the files again.
  dcp::KnownDigests& digests;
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

// The SHA-1 of the bytes a partial file holds, followed as they are appended.
class PartialDigest {
 public:
  PartialDigest() { sha1_.emplace(); }
  // Brings the digest to the bytes `partial` holds now: nothing to do when
  // every one of them went through `add`; else the file is hashed again from
  // its start (a kept partial file, once per fetch). A raised pause flag
  // stops it.
  base::Result<void> catch_up(const std::filesystem::path& partial, const std::atomic<bool>& pause);
  // Counts in bytes that were just appended to the partial file.
  void add(std::string_view bytes);
  // The digest of every byte so far; the object starts over afterwards.
  base::Sha1Digest finish();

 private:
  std::optional<base::Sha1> sha1_;
  std::uint64_t hashed_ = 0;
};

// Appends the answer to `partial`, never past the requested range, adding
// each byte written to `digest`: a body that is shorter or longer than the
// range is a broken answer (NetworkError Unreachable "Download interrupted"),
// retried from the partial file's size.
// Stored: the answer's bytes were appended; refused: nothing was written.
base::Result<StorageOutcome> fetch_range(base::HttpClient& client, const RangeRequest& request,
                                         const std::filesystem::path& partial, bool allow_http,
                                         const std::atomic<bool>& pause, PartialDigest& digest);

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
