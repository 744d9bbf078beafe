// What the window does when its page loads, fails to load, or loses the web
// process that runs it.
//
// The first load ends once: loaded (the program goes on) or failed (the
// web engine cannot run the page: the start-up failure is shown). A web
// process that dies after the page has loaded is replaced once by loading
// the page again (the page builds its screen anew from the workspace); if
// it dies again, or the load fails, before that load has ended, the engine
// is taken as unable to run the page.
#pragma once

#include <cstdint>

namespace orvanta::app {

class PageLifecycle {
 public:
  enum class Event : std::uint8_t { load_finished, load_failed, process_died };
  enum class Action : std::uint8_t { none, first_load_done, reload, engine_failed };

  Action on(Event event);

 private:
  enum class State : std::uint8_t { first_load, loaded, reloading, failed };
  State state_ = State::first_load;
};

}  // namespace orvanta::app
