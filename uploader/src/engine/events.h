// What an upload run tells its caller, one event at a time, on the run's own
// thread. Every event goes through the journal's sink (forward_event in
// journal.h) before it reaches the caller's callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "uploader/src/dcp/facts.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/records.h"
#include "uploader/src/engine/retry.h"

namespace orvanta::engine {

struct TransferEvent {
  // The local source check (package check and hash verification) starts.
  struct SourceCheckStarted {};
  // The source check passed (now or in an earlier run on the same files).
  struct SourceCheckPassed {};
  // The user turned the source check off.
  struct SourceCheckSkipped {};
  // Hash verification progress: the file being hashed, bytes hashed so far
  // over all files, bytes to hash in all.
  struct SourceHashProgress {
    std::string path;
    std::uint64_t done_bytes = 0;
    std::uint64_t total_bytes = 0;
  };
  // The scan went through one file of the upload list (its size in both).
  struct ScanProgress {
    std::string path;
    std::uint64_t done_bytes = 0;
    std::uint64_t total_bytes = 0;
  };
  // The receiver accepted the manifest.
  struct InventoryReady {
    std::vector<ManifestEntry> files;
    std::uint64_t file_count = 0;
    std::uint64_t total_bytes = 0;
  };
  // The DCP's facts, dcp_bytes set to the sum of the upload list's sizes.
  struct FactsReady {
    dcp::DcpFacts facts;
  };
  // Files no ASSETMAP lists, left out: at most 20 paths, and their number.
  struct InventoryIgnored {
    std::vector<std::string> paths;
    std::uint64_t count = 0;
  };
  // Files not yet present on this computer (reserved).
  struct InventoryInCloud {
    std::vector<std::string> paths;
    std::uint64_t count = 0;
    std::uint64_t bytes = 0;
  };
  // Such a file is being brought onto this computer (reserved).
  struct SourceCloudDownload {
    std::string path;
  };
  // Progress of one file's upload.
  struct UploadProgress {
    std::string path;
    std::uint64_t completed_bytes = 0;
    std::uint64_t total_bytes = 0;
    std::uint64_t completed_files = 0;
    std::uint64_t file_count = 0;
    std::uint64_t sent_bytes = 0;
    std::uint64_t file_completed_bytes = 0;
    std::uint64_t file_size = 0;
  };
  // The DCP was refused, locally (at_arrival false) or by the receiver.
  struct ValidationFailed {
    std::string detail;
    bool at_arrival = false;
  };
  // The storage refused one part.
  struct PartRefused {
    std::string path;
    std::uint64_t part = 0;
    std::uint16_t http_status = 0;
    bool retrying = false;
  };
  // The receiver is checking what arrived (0, 0 without figures).
  struct ArrivalCheckStarted {
    std::uint64_t verified_bytes = 0;
    std::uint64_t total = 0;
  };
  // The receiver confirmed the whole delivery, hashes included.
  struct DeliveryReceived {};
  // The run stopped because of a pause.
  struct TransferPaused {};
  // A request keeps failing for a network reason.
  struct NetworkWaiting {
    std::uint64_t retry_in_secs = 1;
    std::uint64_t waited_secs = 0;
    NetworkIssue issue = NetworkIssue::Unreachable;
  };
  // A request succeeded after announced waits.
  struct NetworkRestored {
    std::uint64_t waited_secs = 0;
  };

  // The alternatives in the order of their kind numbers (0 to 17).
  using Value = std::variant<SourceCheckStarted, SourceCheckPassed, SourceCheckSkipped,
                             SourceHashProgress, ScanProgress, InventoryReady, FactsReady,
                             InventoryIgnored, InventoryInCloud, SourceCloudDownload,
                             UploadProgress, ValidationFailed, PartRefused, ArrivalCheckStarted,
                             DeliveryReceived, TransferPaused, NetworkWaiting, NetworkRestored>;
  Value value;

  // The kind number (0 to 17).
  std::size_t kind() const { return value.index(); }
  template <class Kind>
  const Kind* get() const {
    return std::get_if<Kind>(&value);
  }
};

// The caller's callback: called with one event at a time, synchronously.
using TransferCallback = std::function<void(TransferEvent)>;

// The upload event of a retry notice: Waiting becomes NetworkWaiting (whole
// seconds, the wait at least 1), Restored becomes NetworkRestored.
TransferEvent network_event(const RetryNotice& notice);

}  // namespace orvanta::engine
