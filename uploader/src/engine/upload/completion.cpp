// The last phase of the upload routine: the delivery's completion and the
// arrival check, in which the receiver re-reads what it received.
#include <algorithm>
#include <chrono>

#include "base/src/json.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/receiver_call.h"
#include "uploader/src/engine/service.h"
#include "uploader/src/engine/upload/upload_routine.h"

namespace orvanta::engine {
using base::fail;
using base::Result;

namespace {

constexpr base::Milliseconds kPollInterval{2000};

// The arrival check's figures: (verified, total), verified never above total.
std::pair<std::uint64_t, std::uint64_t> check_figures(const ReceiverDelivery& delivery) {
  const std::uint64_t total = delivery.verify_total_bytes.value_or(0);
  const std::uint64_t verified = std::min(delivery.verified_bytes.value_or(0), total);
  return {verified, total};
}

}  // namespace

Result<void> complete_delivery(const UploadRoutine& run) {
  if (auto paused = run.pause_check(); !paused) return paused;
  if (auto begun = run.state->record_begun(); !begun) return begun;
  auto completed = run.call_receiver<ReceiverDelivery>("POST", run.base + "/complete", "{}");
  if (!completed) return fail(std::move(completed.error()));
  return arrival_check(run);
}

Result<void> arrival_check(const UploadRoutine& run) {
  run.emit(TransferEvent::ArrivalCheckStarted{.verified_bytes = 0, .total = 0});
  run.print("Waiting for destination verification of received files\n");
  std::pair<std::uint64_t, std::uint64_t> last{0, 0};
  while (true) {
    if (auto paused = run.pause_check(); !paused) return paused;
    auto delivery = get_delivery(run);
    if (!delivery) return fail(std::move(delivery.error()));
    const std::string error = delivery->error.value_or("");
    if (delivery->state == "verifying") {
      const auto figures = check_figures(*delivery);
      if (figures != last) {
        run.emit(TransferEvent::ArrivalCheckStarted{.verified_bytes = figures.first,
                                                    .total = figures.second});
        last = figures;
      }
      run.sleeper->sleep_for(kPollInterval);
      continue;
    }
    if (delivery->state == "received") {
      if (auto confirmed = require_hash_validation(*delivery); !confirmed) return confirmed;
      run.print("Delivery received and verified\n");
      run.emit(TransferEvent::DeliveryReceived{});
      return {};
    }
    if (delivery->state == "failed") {
      run.emit(TransferEvent::ValidationFailed{.detail = error, .at_arrival = true});
      return fail("Destination DCP validation failed: " + error);
    }
    return fail("Delivery is " + delivery->state + ": " + error);
  }
}

}  // namespace orvanta::engine
