// The upload routine proper: from the delivery check through the scan, the
// source check, the manifest and the parts to the completions and the
// arrival check. Internal to the engine; run_upload calls it once the
// receiver session is resolved, the state database is open and bound, and
// the journal is attached.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/src/clock.h"
#include "base/src/failure.h"
#include "base/src/http_client.h"
#include "uploader/src/dcp/inventory.h"
#include "uploader/src/engine/console.h"
#include "uploader/src/engine/events.h"
#include "uploader/src/engine/journal.h"
#include "uploader/src/engine/receiver_call.h"
#include "uploader/src/engine/records.h"
#include "uploader/src/engine/retry.h"
#include "uploader/src/engine/upload/state_db.h"
#include "uploader/src/engine/upload/upload_options.h"

namespace orvanta::engine {

// The receiver of one upload and the token its requests carry.
struct ServiceContext {
  std::string receiver;  // base address without a trailing "/"
  std::string upload_token;
  base::HttpClient* client = nullptr;
};

// Everything one call of the routine works with. Owned by run_upload for the
// duration of the call; used on its thread only.
struct UploadRoutine {
  ServiceContext service;
  std::string delivery_id;
  const UploadOptions* options = nullptr;
  UploadState* state = nullptr;
  std::filesystem::path folder;  // canonical source folder
  const std::atomic<bool>* pause = nullptr;
  const EventSink* sink = nullptr;
  base::Sleeper* sleeper = nullptr;
  const Console* console = nullptr;

  // Derived at the start of the routine.
  std::string base;  // receiver + "/v1/deliveries/" + the delivery id as one segment
  RetryPolicy policy;

  // PauseRequested when the caller's flag is raised.
  base::Result<void> pause_check() const;
  // Journals the event, then hands it to the caller's callback.
  template <class Kind>
  void emit(Kind kind) const {
    forward_event(*sink, TransferEvent{std::move(kind)});
  }
  // A line on standard output (best effort).
  void print(std::string_view line) const;
  // One request through the network waits, with this run's pause check and
  // network notices.
  template <class T>
  base::Result<T> retried(const std::function<base::Result<T>()>& attempt) const;
  // A call to the receiver with the upload token (receiver_call), through
  // the network waits.
  template <class T>
  base::Result<T> call_receiver(std::string method, std::string url,
                                std::optional<std::string_view> json_body = std::nullopt) const;
  // The network-notice observer of this run.
  void on_network_notice(const RetryNotice& notice) const;
};

// The upload's network-notice observer: a line on standard error, then
// NetworkWaiting (its wait at least 1 s) or NetworkRestored through the sink.
void report_network_notice(const RetryNotice& notice, const EventSink& sink,
                           const Console& console);

// What the scan chose to upload.
struct SourceSelection {
  std::vector<ManifestEntry> upload_list;  // sorted by path bytes
  dcp::InventoryLocations locations;       // path -> location of each listed file
};

// Runs the whole routine: success when the delivery is (or was already)
// received and confirmed, or when pause_after_parts was reached; otherwise
// the failure that ended it (PauseRequested for a pause).
base::Result<void> upload_delivery(UploadRoutine& run);

// The phases, in the order upload_delivery runs them.
// The scan, the facts, the size limit and the source check, up to the commit
// of the state database.
base::Result<SourceSelection> scan_source(const UploadRoutine& run);
// How sending the files ended when it did not fail.
enum class SendEnd : std::uint8_t {
  sent,                // every file was sent and completed
  paused_after_parts,  // pause_after_parts ended the run early
};

// The manifest, the parts and the file completions. The source folder is
// bound to the state before the manifest goes out; when the receiver's answer
// shows that it did not take the manifest ("dcp_too_large_for_kind",
// "invalid_manifest", or any 409 such as "manifest_mismatch") and the upload
// has not begun (UploadState), it is freed again before the refusal is
// reported. The begun record is written before the first part's address is
// asked, before a file's completion, and when the receiver reports a part
// stored or a file finalized.
base::Result<SendEnd> send_delivery(const UploadRoutine& run, const SourceSelection& selection);
// The delivery's completion (the upload recorded as begun first), then the
// arrival check.
base::Result<void> complete_delivery(const UploadRoutine& run);
// Polls the delivery until the receiver confirms it or refuses it.
base::Result<void> arrival_check(const UploadRoutine& run);
// The current delivery record, through the network waits.
base::Result<ReceiverDelivery> get_delivery(const UploadRoutine& run);

// Base addresses of the routine's requests.
std::string file_address(const UploadRoutine& run, std::string_view file_id);

template <class T>
base::Result<T> UploadRoutine::retried(const std::function<base::Result<T>()>& attempt) const {
  const PauseCheck pause_fn = pause_check_for(*pause);
  const RetryObserver notice_fn = [this](const RetryNotice& notice) { on_network_notice(notice); };
  return retry_on_network(NetworkWaits{policy, pause_fn, notice_fn, *sleeper}, attempt);
}

template <class T>
base::Result<T> UploadRoutine::call_receiver(std::string method, std::string url,
                                             std::optional<std::string_view> json_body) const {
  return retried<T>([&] {
    return receiver_call<T>(*service.client, method, url, service.upload_token, json_body);
  });
}

}  // namespace orvanta::engine
