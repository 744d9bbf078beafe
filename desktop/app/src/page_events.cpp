#include "desktop/app/src/page_events.h"

#include <algorithm>
#include <utility>

namespace orvanta::app {

void PageEventQueue::offer(std::string name, std::string payload_json) {
  std::erase_if(waiting_, [&](const PageEvent& event) { return event.name == name; });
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
