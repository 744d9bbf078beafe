// The events on their way to the page, handed over one at a time.
//
// Every event the program sends is a snapshot of state (the whole view, the
// whole artwork): the page needs only the newest of each name. So the page
// is handed one event, and nothing more until it has taken that one; what is
// offered meanwhile waits, and an event still waiting is dropped when a newer
// one of the same name is offered. However fast events come and however slow
// the page is, at most one of each name waits and one is in the page's hands.
//
// Order: the publisher emits its "artwork" before the "view" that shows it,
// and every view reaches the page after every artwork emitted before it (or
// after one that replaced it). A newer artwork takes the place of the waiting
// one it replaces, so it stays ahead of a view emitted after the one it
// replaces; any other event, and an artwork with none of its name waiting,
// goes behind every event waiting. A view thus never gets ahead of an artwork
// emitted before it. An artwork may reach the page before an older view that
// still waits: the page shows that view with the newer artwork until the view
// emitted after that artwork arrives, which it always does.
//
// Not thread-safe: the shell keeps it under its own lock.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::app {

// The event that the views emitted after it show.
inline constexpr std::string_view kArtworkEvent = "artwork";

struct PageEvent {
  std::string name;
  std::string payload_json;
  // Numbers the events handed over, so that a late word about an earlier
  // one is told apart.
  std::uint64_t serial = 0;

  friend bool operator==(const PageEvent&, const PageEvent&) = default;
};

class PageEventQueue {
 public:
  // Queues an event in place of a waiting one of the same name (see Order
  // above for where it goes).
  void offer(std::string name, std::string payload_json);

  // The next event to hand to the page, now counted as in its hands; none
  // while the page holds one or when nothing waits.
  std::optional<PageEvent> hand_over();

  // The page has taken the event `serial` (or will never answer for it);
  // a word about any other event changes nothing.
  void taken(std::uint64_t serial);

  // Forgets the event in the page's hands: a new document has replaced the
  // one it was handed to, and its answer may never come.
  void page_replaced() { in_hand_.reset(); }

 private:
  std::deque<PageEvent> waiting_;
  std::optional<std::uint64_t> in_hand_;
  std::uint64_t next_serial_ = 1;
};

}  // namespace orvanta::app
