#include "events.h"

namespace orvanta::engine {

TransferEvent network_event(const RetryNotice& notice) {
  return notice_event<TransferEvent, TransferEvent::NetworkWaiting, TransferEvent::NetworkRestored>(
      notice);
}

}  // namespace orvanta::engine
