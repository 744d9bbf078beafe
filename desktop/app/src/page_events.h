// The events on their way to the page, handed over together.
//
// Every event the program sends is a snapshot of state (the whole view, the
// whole artwork): the page needs only the newest of each name. So an event
// still waiting is dropped when a newer one of the same name is offered, and
// the page is handed everything waiting in one hand-over, and nothing more
// until it has taken that one; what is offered meanwhile waits for the next.
// However fast events come and however slow the page is, at most one of each
// name waits and one hand-over is in the page's hands, and an event offered
// reaches the page (or a newer one of its name does) at the latest with the
// hand-over after the one in its hands. A view the same as the last one
// handed to the page's document is not handed again (the publisher sends the
// view at every publish, changed or not): it only drops a waiting one, which
// it replaces. A new document asks for what it shows on its own, and holds
// nothing handed before it. The artwork is sent only when it changed, and is
// large (every poster of a list): no copy of it is kept to compare.
//
// Order: the publisher emits its "artwork" before the "view" that shows it,
// and every view reaches the page after every artwork emitted before it (or
// after one that replaced it): in an earlier hand-over, or ahead of it in the
// same one. A hand-over gives its events in the order they wait. A newer
// artwork takes the place of the waiting one it replaces, so it stays ahead
// of a view emitted after the one it replaces; any other event, and an
// artwork with none of its name waiting, goes behind every event waiting. An
// artwork may come ahead of an older view in the same hand-over: the page
// shows that view with the newer artwork until the view emitted after that
// artwork arrives, with the next hand-over at the latest.
//
// Not thread-safe: the shell keeps it under its own lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::app {

// The event that the views emitted after it show.
inline constexpr std::string_view kArtworkEvent = "artwork";
// The whole view, sent at every publish.
inline constexpr std::string_view kViewEvent = "view";

struct PageEvent {
  std::string name;
  std::string payload_json;

  friend bool operator==(const PageEvent&, const PageEvent&) = default;
};

// What the page is handed at once.
struct PageHandOver {
  // Numbers the hand-overs, so that a late word about an earlier one is
  // told apart.
  std::uint64_t serial = 0;
  // At most one of each name, in the order the page is to take them.
  std::vector<PageEvent> events;
};

class PageEventQueue {
 public:
  // Queues an event in place of a waiting one of the same name (see Order
  // above for where it goes).
  void offer(std::string name, std::string payload_json);

  // Every event waiting, now counted as in the page's hands; none while the
  // page holds a hand-over or when nothing waits.
  std::optional<PageHandOver> hand_over();

  // The page has taken the hand-over `serial` (or will never answer for
  // it); a word about any other hand-over changes nothing.
  void taken(std::uint64_t serial);

  // Forgets the hand-over in the page's hands and what was handed to the
  // page: a new document has replaced the one it was handed to, and its
  // answer may never come (or there is no page of ours to take it).
  void page_replaced();

 private:
  std::vector<PageEvent> waiting_;
  // The last view handed to the page's document.
  std::optional<std::string> held_view_;
  std::optional<std::uint64_t> in_hand_;
  std::uint64_t next_serial_ = 1;
};

}  // namespace orvanta::app
