#include "uploader/src/engine/upload/upload_routine.h"

#include <chrono>

#include "base/src/http_client.h"
#include "base/src/service_request.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/receiver_call.h"
#include "uploader/src/engine/service.h"

namespace orvanta::engine {
using base::fail;
using base::Result;

namespace {

// What the receiver's word at the start of a run leaves to do.
enum class StartEnd : std::uint8_t {
  send,     // the files are still to be sent
  decided,  // the delivery is already past sending: the run ends here
};

// The start of a run: what the receiver already says about the delivery.
Result<StartEnd> check_delivery(const UploadRoutine& run) {
  auto delivery = get_delivery(run);
  if (!delivery) return fail(std::move(delivery.error()));
  run.print("Invitation for " + delivery->distributor + "\n");
  if (delivery->film) run.print("Expected film: " + *delivery->film + "\n");

  auto decided = [](Result<void> result) -> Result<StartEnd> {
    if (!result) return fail(std::move(result.error()));
    return StartEnd::decided;
  };
  if (delivery->state == "failed") {
    const std::string error = delivery->error.value_or("");
    run.emit(TransferEvent::ValidationFailed{.detail = error, .at_arrival = true});
    return fail("Delivery failed: " + error);
  }
  if (delivery->state == "verifying") return decided(arrival_check(run));
  if (delivery->state == "received") {
    if (auto confirmed = require_hash_validation(*delivery); !confirmed) return decided(confirmed);
    run.print("Delivery already received and verified\n");
    run.emit(TransferEvent::DeliveryReceived{});
    return StartEnd::decided;
  }
  return StartEnd::send;
}

}  // namespace

Result<void> UploadRoutine::pause_check() const { return check_pause(*pause); }

void UploadRoutine::print(std::string_view line) const { console->out(line); }

void UploadRoutine::on_network_notice(const RetryNotice& notice) const {
  report_network_notice(notice, *sink, *console);
}

void report_network_notice(const RetryNotice& notice, const EventSink& sink,
                           const Console& console) {
  if (const auto* waiting = std::get_if<RetryNotice::Waiting>(&notice.value)) {
    const std::uint64_t waited = waited_secs(waiting->waited);
    console.err("Network " + std::string(issue_text(waiting->issue)) + "; retrying in " +
                std::to_string(waited_secs(waiting->retry_in)) + "s (waiting for " +
                std::to_string(waited) + "s)\n");
  } else {
    const std::uint64_t waited = waited_secs(std::get<RetryNotice::Restored>(notice.value).waited);
    console.err("Network restored after " + std::to_string(waited) + "s\n");
  }
  forward_event(sink, network_event(notice));
}

std::string file_address(const UploadRoutine& run, std::string_view file_id) {
  return run.base + "/files/" + base::path_segment(file_id);
}

Result<ReceiverDelivery> get_delivery(const UploadRoutine& run) {
  return run.call_receiver<ReceiverDelivery>("GET", run.base);
}

Result<void> upload_delivery(UploadRoutine& run) {
  run.policy = RetryPolicy::standard();
  run.base = run.service.receiver + "/v1/deliveries/" + base::path_segment(run.delivery_id);

  auto start = check_delivery(run);
  if (!start) return fail(std::move(start.error()));
  if (*start == StartEnd::decided) return {};

  auto selection = scan_source(run);
  if (!selection) return fail(std::move(selection.error()));
  auto sent = send_delivery(run, *selection);
  if (!sent) return fail(std::move(sent.error()));
  if (*sent == SendEnd::paused_after_parts) return {};
  return complete_delivery(run);
}

}  // namespace orvanta::engine
