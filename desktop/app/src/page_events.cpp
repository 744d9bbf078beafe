#include "desktop/app/src/page_events.h"

#include <algorithm>
#include <utility>

namespace orvanta::app {

void PageEventQueue::offer(std::string name, std::string payload_json) {
  // At most one of each name waits.
  const auto older = std::ranges::find(waiting_, name, &PageEvent::name);
  if (name == kViewEvent && held_view_ == payload_json) {
    if (older != waiting_.end()) waiting_.erase(older);
    return;
  }
  if (older != waiting_.end()) {
    if (name == kArtworkEvent) {
      older->payload_json = std::move(payload_json);
      return;
    }
    waiting_.erase(older);
  }
  waiting_.push_back(PageEvent{std::move(name), std::move(payload_json)});
}

std::optional<PageHandOver> PageEventQueue::hand_over() {
  if (in_hand_ || waiting_.empty()) return std::nullopt;
  // All at once: an event left waiting behind another could be passed over
  // for as long as newer ones of that other name keep coming.
  PageHandOver handed{next_serial_++, std::exchange(waiting_, {})};
  in_hand_ = handed.serial;
  const auto view = std::ranges::find(handed.events, kViewEvent, &PageEvent::name);
  if (view != handed.events.end()) held_view_ = view->payload_json;
  return handed;
}

void PageEventQueue::page_replaced() {
  in_hand_.reset();
  held_view_.reset();
}

void PageEventQueue::taken(std::uint64_t serial) {
  if (in_hand_ == serial) in_hand_.reset();
}

}  // namespace orvanta::app
