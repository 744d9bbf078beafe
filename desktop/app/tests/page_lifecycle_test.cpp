#include "desktop/app/src/page_lifecycle.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanta::app {
namespace {

using Event = PageLifecycle::Event;
using Action = PageLifecycle::Action;
using std::chrono::seconds;

// One event at `at` seconds after the start.
struct Step {
  Event event;
  int at;
};

TEST(PageLifecycleTest, ADeadWebProcessIsReplacedUnlessItDiesAgainSoonAfter) {
  constexpr Event finished = Event::load_finished;
  constexpr Event failed = Event::load_failed;
  constexpr Event died = Event::process_died;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<Action> actions;
  } cases[] = {
      {"a normal start", {{finished, 1}}, {Action::first_load_done}},
      {"the first load fails, the process alive", {{failed, 1}}, {Action::engine_missing}},
      {"the process dies during the first load",
       {{died, 1}, {failed, 1}},
       {Action::page_stopped, Action::none}},
      {"dies after the load: reloaded, and the program goes on",
       {{finished, 1}, {died, 100}, {finished, 101}},
       {Action::first_load_done, Action::reload, Action::none}},
      {"dies again before the reload ended",
       {{finished, 1}, {died, 100}, {died, 101}},
       {Action::first_load_done, Action::reload, Action::page_stopped}},
      {"the reload fails",
       {{finished, 1}, {died, 100}, {failed, 101}},
       {Action::first_load_done, Action::reload, Action::page_stopped}},
      {"dies again after the reload loaded, within the minute",
       {{finished, 1}, {died, 100}, {finished, 101}, {died, 159}},
       {Action::first_load_done, Action::reload, Action::none, Action::page_stopped}},
      {"dies again a minute after the reload: reloaded again",
       {{finished, 1}, {died, 100}, {finished, 101}, {died, 160}, {finished, 161}},
       {Action::first_load_done, Action::reload, Action::none, Action::reload, Action::none}},
      {"the minute counts from the last reload",
       {{finished, 1}, {died, 100}, {finished, 101}, {died, 200}, {finished, 201}, {died, 230}},
       {Action::first_load_done, Action::reload, Action::none, Action::reload, Action::none,
        Action::page_stopped}},
      {"nothing after the page stopped",
       {{finished, 1}, {died, 100}, {died, 101}, {finished, 102}, {died, 500}},
       {Action::first_load_done, Action::reload, Action::page_stopped, Action::none,
        Action::none}},
      {"a later load that fails is no engine failure",
       {{finished, 1}, {failed, 2}, {finished, 3}},
       {Action::first_load_done, Action::none, Action::none}},
  };
  const PageLifecycle::Time start{seconds(1000)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageLifecycle page;
    std::vector<Action> actions;
    for (const Step& step : c.steps) actions.push_back(page.on(step.event, start + seconds(step.at)));
    EXPECT_EQ(actions, c.actions);
  }
}

}  // namespace
}  // namespace orvanta::app
