#include "uploader/src/engine/upload/upload_routine.h"

#include <chrono>

#include "base/src/http_client.h"
#include "base/src/service_request.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/service.h"
#include "uploader/src/engine/upload/receiver_request.h"

namespace orvanta::engine {
using base::fail;
using base::Result;

namespace {

// The start of a run: what the receiver already says about the delivery.
// Sets `done` when that decides the run's outcome.
Result<void> check_delivery(const UploadRoutine& run, bool& done) {
  auto delivery = get_delivery(run);
  if (!delivery) return fail(std::move(delivery.error()));
  run.print("Invitation for " + delivery->distributor + "\n");
  if (delivery->film) run.print("Expected film: " + *delivery->film + "\n");

  done = true;
  if (delivery->state == "failed") {
    const std::string error = delivery->error.value_or("");
    run.emit(TransferEvent::ValidationFailed{.detail = error, .at_arrival = true});
    return fail("Delivery failed: " + error);
  }
  if (delivery->state == "verifying") return arrival_check(run);
  if (delivery->state == "received") {
    if (auto confirmed = require_hash_validation(*delivery); !confirmed) return confirmed;
    run.print("Delivery already received and verified\n");
    run.emit(TransferEvent::DeliveryReceived{});
    return {};
  }
  done = false;
  return {};
}

}  // namespace

Result<void> UploadRoutine::pause_check() const {
  if (pause->load(std::memory_order_relaxed)) return fail(pause_requested());
  return {};
}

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

base::HttpRequest receiver_request(const UploadRoutine& run, std::string method, std::string url,
                                   std::optional<std::string_view> json_body) {
  return base::with_bearer(base::service_request(std::move(method), std::move(url), json_body),
                           run.service.upload_token);
}

Result<ReceiverDelivery> get_delivery(const UploadRoutine& run) {
  return run.retried<ReceiverDelivery>([&run] {
    return request_record<ReceiverDelivery>(*run.service.client,
                                            receiver_request(run, "GET", run.base));
  });
}

Result<void> upload_delivery(UploadRoutine& run) {
  run.policy = RetryPolicy::standard();
  run.base = run.service.receiver + "/v1/deliveries/" + base::path_segment(run.delivery_id);

  bool done = false;
  if (auto checked = check_delivery(run, done); !checked || done) return checked;

  auto selection = scan_source(run);
  if (!selection) return fail(std::move(selection.error()));
  bool paused = false;
  if (auto sent = send_delivery(run, *selection, paused); !sent || paused) return sent;
  return complete_delivery(run);
}

}  // namespace orvanta::engine
