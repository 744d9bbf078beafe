#include "desktop/app/src/page_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanta::app {
namespace {

// A script of steps: "+name:payload" offers, "hand" hands over what it can
// (noting "name:payload", or "-" when nothing is handed), "taken" says the
// page took the event last handed, "late" answers for the event handed
// before that one, "replaced" starts a new document.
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
      auto event = queue.hand_over();
      handed.push_back(event ? event->name + ":" + event->payload_json : "-");
      if (event) serials.push_back(event->serial);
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

TEST(PageEventQueueTest, HandsOverOneEventAtATimeAndOnlyTheNewestOfEachName) {
  const Case cases[] = {
      {"one at a time, in order",
       {"+artwork:1", "+view:1", "hand", "hand", "taken", "hand"},
       {"artwork:1", "-", "view:1"}},
      {"a burst while the page holds one leaves the newest of each",
       {"+view:0", "hand", "+artwork:1", "+view:1", "+artwork:2", "+view:2", "+artwork:3",
        "+view:3", "taken", "hand", "taken", "hand", "taken", "hand"},
       {"view:0", "artwork:3", "view:3", "-"}},
      // The view waiting from before goes behind the newer artwork, as the
      // view that replaces it was emitted after it.
      {"a newer view goes behind an artwork offered before it",
       {"+view:0", "hand", "+view:1", "+artwork:2", "+view:2", "taken", "hand", "taken", "hand"},
       {"view:0", "artwork:2", "view:2"}},
      // The view waiting was emitted after the artwork that the newer one
      // replaces: it shows that artwork, so it must not reach the page first.
      {"a newer artwork takes the place of the one it replaces, ahead of a waiting view",
       {"+view:0", "hand", "+artwork:1", "+view:1", "+artwork:2", "taken", "hand", "taken", "hand",
        "taken", "hand"},
       {"view:0", "artwork:2", "view:1", "-"}},
      {"a word about an earlier event does not free the page",
       {"+view:1", "hand", "taken", "+view:2", "hand", "+view:3", "late", "hand", "taken", "hand"},
       {"view:1", "view:2", "-", "view:3"}},
      {"a new document frees the page",
       {"+view:1", "hand", "+artwork:2", "replaced", "hand"},
       {"view:1", "artwork:2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(play(c.steps), c.handed);
  }
}

}  // namespace
}  // namespace orvanta::app
