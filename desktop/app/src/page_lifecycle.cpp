#include "desktop/app/src/page_lifecycle.h"

namespace orvanta::app {

PageLifecycle::Action PageLifecycle::on(Event event) {
  switch (state_) {
    case State::first_load:
    case State::reloading:
      if (event == Event::load_finished) {
        const bool first = state_ == State::first_load;
        state_ = State::loaded;
        return first ? Action::first_load_done : Action::none;
      }
      state_ = State::failed;
      return Action::engine_failed;
    case State::loaded:
      // A later load that fails (a navigation stopped) is no failure of
      // the engine.
      if (event != Event::process_died) return Action::none;
      state_ = State::reloading;
      return Action::reload;
    case State::failed:
      return Action::none;
  }
  return Action::none;
}

}  // namespace orvanta::app
