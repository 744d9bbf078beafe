// What the window does when its page loads, fails to load, or loses the web
// process that runs it.
//
// The first load ends once: loaded (the program goes on), failed (the web
// engine cannot run the page: it is taken as missing), or stopped by the
// death of its web process (the engine ran: the page is taken as stopped).
// A web process that dies after the page has loaded is replaced by loading
// the page again (the page builds its screen anew from the workspace). The
// engine is taken as failing, and the page as stopped, when the replacement
// dies or fails to load before its load has ended, or when a web process
// dies again less than a minute after the last replacement was asked for:
// an engine that dies after every load is not replaced without end.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace orvanta::app {

// How the web engine failed the page: it never ran it, or the page ran and
// stopped.
enum class EngineFailure : std::uint8_t { missing, page_stopped };

class PageLifecycle {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // A second death within this time of a replacement is a failure.
  static constexpr std::chrono::minutes kReplacementWindow{1};

  enum class Event : std::uint8_t { load_finished, load_failed, process_died };
  enum class Action : std::uint8_t { none, first_load_done, reload, engine_missing, page_stopped };

  // `now` is the time of the event, from a steady clock.
  Action on(Event event, Time now);

 private:
  enum class State : std::uint8_t { first_load, loaded, reloading, failed };
  State state_ = State::first_load;
  std::optional<Time> last_reload_;
};

}  // namespace orvanta::app
