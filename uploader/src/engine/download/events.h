// What a download run reports to its caller, and how each report is journaled.
//
// A run hands every event to the journaling sink, which writes the event's
// journal row (when its kind has one), sends the pending rows, and only then
// passes the event to the caller's callback. The kinds are told apart by
// their index in `DownloadRunEvent`, which is fixed: do not reorder.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/src/failure.h"
#include "base/src/json.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/journal.h"

namespace orvanta::engine {

namespace download_events {

// Before each wait for the receiver: nothing could be fetched or completed.
struct Waiting {
  std::uint64_t files_ready = 0;  // listed files whose receiver state is "ready"
  std::uint64_t files_total = 0;  // listed files
  bool operator==(const Waiting&) const = default;
};

// A file's fetch started, a range was stored, or the file is done.
struct Progress {
  std::string path;
  std::uint64_t bytes_done = 0;
  std::uint64_t total_bytes = 0;
  std::uint64_t files_done = 0;
  std::uint64_t file_count = 0;
  std::uint64_t file_bytes_done = 0;
  std::uint64_t file_size = 0;
  bool operator==(const Progress&) const = default;
};

struct FileDownloaded {
  std::string path;
  bool operator==(const FileDownloaded&) const = default;
};

// The file is about to be fetched once more after a failed check.
struct ChecksumRetry {
  std::string path;
  bool operator==(const ChecksumRetry&) const = default;
};

struct Verifying {
  std::uint64_t done_bytes = 0;
  std::uint64_t total_bytes = 0;
  bool operator==(const Verifying&) const = default;
};

struct Completed {
  bool operator==(const Completed&) const = default;
};
struct Paused {
  bool operator==(const Paused&) const = default;
};

struct NetworkWaiting {
  std::uint64_t retry_in_secs = 0;  // at least 1
  std::uint64_t waited_secs = 0;
  NetworkIssue issue = NetworkIssue::Unreachable;
  bool operator==(const NetworkWaiting&) const = default;
};

struct NetworkRestored {
  std::uint64_t waited_secs = 0;
  bool operator==(const NetworkRestored&) const = default;
};

struct Revoked {
  bool operator==(const Revoked&) const = default;
};
struct Expired {
  bool operator==(const Expired&) const = default;
};

// The receiver failed to take the DCP in; both empty when it gave no reason.
struct ImportFailed {
  std::string code;
  std::string message;
  bool operator==(const ImportFailed&) const = default;
};

struct NotEnoughSpace {
  std::uint64_t missing_bytes = 0;
  bool operator==(const NotEnoughSpace&) const = default;
};

}  // namespace download_events

using DownloadRunEvent =
    std::variant<download_events::Waiting, download_events::Progress,
                 download_events::FileDownloaded, download_events::ChecksumRetry,
                 download_events::Verifying, download_events::Completed, download_events::Paused,
                 download_events::NetworkWaiting, download_events::NetworkRestored,
                 download_events::Revoked, download_events::Expired, download_events::ImportFailed,
                 download_events::NotEnoughSpace>;

// The caller's callback: takes each event by value, on the run's thread.
using DownloadCallback = std::function<void(DownloadRunEvent)>;

// One journal row as the download writes it.
using DownloadJournalRow = JournalRow;

// The journaling sink of one run. It remembers what it journaled last so
// that repeated waits and repeated checks give one row.
class DownloadEventSink {
 public:
  // `journal` may be null (events then reach the callback without rows);
  // it must outlive the sink.
  DownloadEventSink(Journal* journal, DownloadCallback callback);

  // The row that `event` gives now, updating what the sink remembers;
  // nothing when the kind has no row or the row would repeat the last one.
  std::optional<DownloadJournalRow> row_for(const DownloadRunEvent& event);

  // Journals `event` (row, then sending) and hands it to the callback.
  // Never fails: a journal that cannot be written holds nothing back.
  void emit(DownloadRunEvent event);

  const DownloadCallback& callback() const { return callback_; }

 private:
  Journal* journal_;
  DownloadCallback callback_;
  std::optional<download_events::Waiting> last_waiting_;
  NetworkRows network_rows_;
  bool verifying_recorded_ = false;
};

// The row "download.started" that a run writes once its journal is open.
DownloadJournalRow download_started_row(std::uint64_t file_count, std::uint64_t total_bytes,
                                        bool resumed);

}  // namespace orvanta::engine
