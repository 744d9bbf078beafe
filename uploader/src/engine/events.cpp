#include "events.h"

namespace orvanta::engine {

TransferEvent network_event(const RetryNotice& notice) {
  if (const auto* waiting = std::get_if<RetryNotice::Waiting>(&notice.value)) {
    return TransferEvent{TransferEvent::NetworkWaiting{
        retry_in_secs(waiting->retry_in), waited_secs(waiting->waited), waiting->issue}};
  }
  const auto& restored = std::get<RetryNotice::Restored>(notice.value);
  return TransferEvent{TransferEvent::NetworkRestored{waited_secs(restored.waited)}};
}

}  // namespace orvanta::engine
