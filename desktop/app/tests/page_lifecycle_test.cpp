#include "desktop/app/src/page_lifecycle.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvanta::app {
namespace {

using Event = PageLifecycle::Event;
using Action = PageLifecycle::Action;

TEST(PageLifecycleTest, ADeadWebProcessIsReplacedOnceThenTheFailureIsShown) {
  struct Case {
    const char* what;
    std::vector<Event> events;
    std::vector<Action> actions;
  } cases[] = {
      {"a normal start", {Event::load_finished}, {Action::first_load_done}},
      {"the first load fails, the process alive", {Event::load_failed}, {Action::engine_failed}},
      {"the process dies during the first load",
       {Event::process_died, Event::load_failed},
       {Action::engine_failed, Action::none}},
      {"dies after the load: reloaded, and the program goes on",
       {Event::load_finished, Event::process_died, Event::load_finished},
       {Action::first_load_done, Action::reload, Action::none}},
      {"dies again before the reload ended",
       {Event::load_finished, Event::process_died, Event::process_died},
       {Action::first_load_done, Action::reload, Action::engine_failed}},
      {"the reload fails",
       {Event::load_finished, Event::process_died, Event::load_failed},
       {Action::first_load_done, Action::reload, Action::engine_failed}},
      {"dies again long after a good reload: reloaded again",
       {Event::load_finished, Event::process_died, Event::load_finished, Event::process_died},
       {Action::first_load_done, Action::reload, Action::none, Action::reload}},
      {"a later load that fails is no engine failure",
       {Event::load_finished, Event::load_failed, Event::load_finished},
       {Action::first_load_done, Action::none, Action::none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageLifecycle page;
    std::vector<Action> actions;
    for (Event e : c.events) actions.push_back(page.on(e));
    EXPECT_EQ(actions, c.actions);
  }
}

}  // namespace
}  // namespace orvanta::app
