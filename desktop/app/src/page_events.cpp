#include "desktop/app/src/page_events.h"

#include <algorithm>
#include <utility>

namespace orvanta::app {

void PageEventQueue::offer(std::string name, std::string payload_json) {
  // At most one of each name waits.
  const auto older = std::ranges::find(waiting_, name, &PageEvent::name);
  if (older != waiting_.end()) {
    if (name == kArtworkEvent) {
      older->payload_json = std::move(payload_json);
      return;
    }
    waiting_.erase(older);
  }
  waiting_.push_back(PageEvent{std::move(name), std::move(payload_json), 0});
}

std::optional<PageEvent> PageEventQueue::hand_over() {
  if (in_hand_ || waiting_.empty()) return std::nullopt;
  PageEvent event = std::move(waiting_.front());
  waiting_.pop_front();
  event.serial = next_serial_++;
  in_hand_ = event.serial;
  return event;
}

void PageEventQueue::taken(std::uint64_t serial) {
  if (in_hand_ == serial) in_hand_.reset();
}

}  // namespace orvanta::app
