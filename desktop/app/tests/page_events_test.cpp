#include "desktop/app/src/page_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::app {
namespace {

// A script of steps: "+name:payload" offers, "hand" hands over what it can
// (noting its events as "name:payload" joined by spaces, or "-" when nothing
// is handed), "taken" says the page took the hand-over last made, "late"
// answers for the one made before that, "replaced" starts a new document.
struct Case {
  const char* name;
  std::vector<std::string> steps;
  std::vector<std::string> handed;
};

std::vector<std::string> play(const std::vector<std::string>& steps) {
  PageEventQueue queue;
  std::vector<std::string> handed;
  std::vector<std::uint64_t> serials;
  for (const std::string& step : steps) {
    if (step.starts_with("+")) {
      const auto colon = step.find(':');
      queue.offer(step.substr(1, colon - 1), step.substr(colon + 1));
    } else if (step == "hand") {
      auto hand_over = queue.hand_over();
      std::string events;
      for (const PageEvent& event : hand_over ? hand_over->events : std::vector<PageEvent>{}) {
        events += (events.empty() ? "" : " ") + event.name + ":" + event.payload_json;
      }
      handed.push_back(hand_over ? events : "-");
      if (hand_over) serials.push_back(hand_over->serial);
    } else if (step == "taken") {
      queue.taken(serials.back());
    } else if (step == "late") {
      queue.taken(serials.at(serials.size() - 2));
    } else if (step == "replaced") {
      queue.page_replaced();
    }
  }
  return handed;
}

TEST(PageEventQueueTest, HandsOverEverythingWaitingAtOnceAndOnlyTheNewestOfEachName) {
  const Case cases[] = {
      {"everything waiting at once, in order, then nothing until it is taken",
       {"+artwork:1", "+view:1", "hand", "+view:2", "hand", "taken", "hand", "taken", "hand"},
       {"artwork:1 view:1", "-", "view:2", "-"}},
      {"a burst while the page holds one leaves the newest of each",
       {"+view:0", "hand", "+artwork:1", "+view:1", "+artwork:2", "+view:2", "+artwork:3",
        "+view:3", "taken", "hand", "taken", "hand"},
       {"view:0", "artwork:3 view:3", "-"}},
      // The view waiting from before goes behind the newer artwork, as the
      // view that replaces it was emitted after it.
      {"a newer view goes behind an artwork offered before it",
       {"+view:0", "hand", "+view:1", "+artwork:2", "+view:2", "taken", "hand"},
       {"view:0", "artwork:2 view:2"}},
      // The view waiting was emitted after the artwork that the newer one
      // replaces: it shows that artwork, so it must not come first.
      {"a newer artwork takes the place of the one it replaces, ahead of a waiting view",
       {"+view:0", "hand", "+artwork:1", "+view:1", "+artwork:2", "taken", "hand"},
       {"view:0", "artwork:2 view:1"}},
      {"a view emitted before an artwork stays ahead of it",
       {"+artwork:0", "hand", "+view:1", "+artwork:2", "taken", "hand"},
       {"artwork:0", "view:1 artwork:2"}},
      {"a word about an earlier hand-over does not free the page",
       {"+view:1", "hand", "taken", "+view:2", "hand", "+view:3", "late", "hand", "taken", "hand"},
       {"view:1", "view:2", "-", "view:3"}},
      {"a new document frees the page",
       {"+view:1", "hand", "+artwork:2", "replaced", "hand"},
       {"view:1", "artwork:2"}},
      // The publisher sends the view at every publish: while posters
      // arrive, an unchanged view would cost the page a redraw each time.
      {"a view the same as the one handed last is not handed again",
       {"+view:1", "hand", "+view:1", "taken", "hand", "+artwork:2", "+view:1", "hand", "taken",
        "+view:2", "hand"},
       {"view:1", "-", "artwork:2", "view:2"}},
      {"a view the same as the one the page holds drops a waiting one",
       {"+view:1", "+artwork:1", "hand", "+view:2", "+artwork:2", "+view:1", "taken", "hand"},
       {"view:1 artwork:1", "artwork:2"}},
      {"a new document is handed again what the old one held",
       {"+view:1", "hand", "taken", "replaced", "+view:1", "hand"},
       {"view:1", "view:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(play(c.steps), c.handed);
  }
}

// Posters arriving: every 100 ms a publish changes both the artwork and the
// view (each carries the time of its publish), while the page takes
// `page_ms` per event it is handed. Driven on simulated time for a minute.
struct Stream {
  struct Arrival {
    long published;  // of the view the page is handed
    long handed;     // when
    long artwork;    // publish of the newest artwork the page then holds
  };
  std::vector<Arrival> views;
  // The longest time from a publish until the page was handed a view at
  // least as new.
  long worst_lag_ms = 0;
  // Every event handed was the newest of its name.
  bool only_newest = true;
};

Stream stream(long page_ms) {
  constexpr long kPublishEveryMs = 100;
  constexpr long kRunMs = 60'000;
  PageEventQueue queue;
  Stream out;
  std::optional<PageHandOver> in_hand;
  long answer_at = 0;
  long last_publish = -1;
  long page_artwork = -1;
  std::vector<long> publishes;
  for (long now = 0; now <= kRunMs;) {
    if (in_hand && answer_at <= now) {
      queue.taken(in_hand->serial);
      in_hand.reset();
    }
    if (now % kPublishEveryMs == 0 && last_publish < now) {
      queue.offer(std::string(kArtworkEvent), std::to_string(now));
      queue.offer("view", std::to_string(now));
      last_publish = now;
      publishes.push_back(now);
    }
    if (!in_hand && (in_hand = queue.hand_over())) {
      answer_at = now + page_ms * long(in_hand->events.size());
      for (const PageEvent& event : in_hand->events) {
        const long published = std::stol(event.payload_json);
        if (published != last_publish) out.only_newest = false;
        if (event.name == kArtworkEvent) {
          page_artwork = published;
        } else {
          out.views.push_back({published, now, page_artwork});
        }
      }
    }
    const long next_publish = (now / kPublishEveryMs + 1) * kPublishEveryMs;
    now = in_hand ? std::min(next_publish, answer_at) : next_publish;
  }
  // Each publish against the first view handed at least as new; publishes
  // too close to the end for a hand-over after them are left out.
  for (long published : publishes) {
    if (published > kRunMs - 2 * page_ms) break;
    auto view = std::ranges::find_if(
        out.views, [&](const Stream::Arrival& a) { return a.published >= published; });
    const long lag = view == out.views.end() ? kRunMs : view->handed - published;
    out.worst_lag_ms = std::max(out.worst_lag_ms, lag);
  }
  return out;
}

// However slow the page, a view reaches it with the hand-over after the one
// in its hands when the view was published, and never ahead of the artwork
// published before it.
TEST(PageEventQueueTest, ViewsReachASlowPageWhileEveryPublishChangesTheArtwork) {
  for (long page_ms : {50L, 100L, 110L, 150L, 300L, 1000L}) {
    SCOPED_TRACE("the page takes " + std::to_string(page_ms) + " ms per event");
    const Stream s = stream(page_ms);
    EXPECT_FALSE(s.views.empty());
    // A hand-over holds at most an artwork and a view: the one in the
    // page's hands when a view is published ends within two events' time.
    EXPECT_LE(s.worst_lag_ms, 2 * page_ms);
    EXPECT_TRUE(s.only_newest);
    for (const Stream::Arrival& view : s.views) EXPECT_GE(view.artwork, view.published);
  }
}

}  // namespace
}  // namespace orvanta::app
