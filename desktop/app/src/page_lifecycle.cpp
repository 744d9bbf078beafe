#include "desktop/app/src/page_lifecycle.h"

namespace orvanta::app {

PageLifecycle::Action PageLifecycle::on(Event event, Time now) {
  switch (state_) {
    case State::first_load:
      if (event == Event::load_finished) {
        state_ = State::loaded;
        return Action::first_load_done;
      }
      state_ = State::failed;
      // A web process that ran and died is no missing engine.
      return event == Event::process_died ? Action::page_stopped : Action::engine_missing;
    case State::reloading:
      if (event == Event::load_finished) {
        state_ = State::loaded;
        return Action::none;
      }
      state_ = State::failed;
      return Action::page_stopped;
    case State::loaded:
      // A later load that fails (a navigation stopped) is no failure of
      // the engine.
      if (event != Event::process_died) return Action::none;
      if (last_reload_ && now - *last_reload_ < kReplacementWindow) {
        state_ = State::failed;
        return Action::page_stopped;
      }
      state_ = State::reloading;
      last_reload_ = now;
      return Action::reload;
    case State::failed:
      return Action::none;
  }
  return Action::none;
}

}  // namespace orvanta::app
