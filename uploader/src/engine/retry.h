// Network waits: one loop that waits out network failures of a request on a
// fixed, growing schedule, without limit, until it succeeds, fails otherwise,
// or the user pauses.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/src/clock.h"
#include "uploader/src/engine/errors.h"

namespace orvanta::engine {

using base::Milliseconds;

// Gives nothing, or a PauseRequested failure when the user asked to pause.
using PauseCheck = std::function<EngineResult<void>()>;

// Whether the user raised the pause flag `flag` (raised by another thread;
// read without a lock). Every pause check of the engine reads it here.
bool pause_raised(const std::atomic<bool>& flag);

// PauseRequested when `flag` is raised, else nothing.
EngineResult<void> check_pause(const std::atomic<bool>& flag);

// A pause check reading `flag`. The flag must outlive the check.
PauseCheck pause_check_for(const std::atomic<bool>& flag);

// A pause check that never pauses.
PauseCheck never_pause();

struct RetryPolicy {
  // The n-th consecutive network failure of one request waits delays[n-1],
  // or the last entry once past the end.
  std::vector<Milliseconds> delays;
  // The first `report_after` waits of a request are silent.
  std::uint32_t report_after = 2;

  // 1, 2, 5, 10, 20, 40, 60 s; the first two waits silent.
  static RetryPolicy standard();
};

struct RetryNotice {
  // Sent before a wait, from the (report_after + 1)-th consecutive network
  // failure on.
  struct Waiting {
    Milliseconds retry_in;  // the wait that starts now
    Milliseconds waited;    // the waits already made for this request
    NetworkIssue issue;     // the issue of the failure just met
  };
  // Sent once when a try succeeds after at least one Waiting.
  struct Restored {
    Milliseconds waited;  // all waits made for this request
  };
  std::variant<Waiting, Restored> value;
};

using RetryObserver = std::function<void(const RetryNotice&)>;

// Whole seconds of a coming wait, at least 1.
std::uint64_t retry_in_secs(Milliseconds retry_in);
// Whole seconds waited.
std::uint64_t waited_secs(Milliseconds waited);

// A notice as a run's event, in whole seconds: Waiting becomes
// `WaitingEvent{retry_in_secs, waited_secs, issue}` (the wait at least 1 s),
// Restored becomes `RestoredEvent{waited_secs}`; either is wrapped in `Event`.
template <class Event, class WaitingEvent, class RestoredEvent>
Event notice_event(const RetryNotice& notice) {
  if (const auto* waiting = std::get_if<RetryNotice::Waiting>(&notice.value)) {
    return Event{WaitingEvent{retry_in_secs(waiting->retry_in), waited_secs(waiting->waited),
                              waiting->issue}};
  }
  return Event{RestoredEvent{waited_secs(std::get<RetryNotice::Restored>(notice.value).waited)}};
}

// What one request's loop needs besides the request. All references must
// outlive the loop.
struct NetworkWaits {
  const RetryPolicy& policy;
  const PauseCheck& pause;
  const RetryObserver& notice;
  base::Sleeper& sleeper;
};

// Waits `duration` in slices of at most 200 ms, calling `pause` before each
// slice; returns its failure at once.
EngineResult<void> wait_unless_paused(Milliseconds duration, const PauseCheck& pause,
                                      base::Sleeper& sleeper);

// Runs `attempt` (one complete try of a request, built anew each time) until
// it succeeds or fails with anything but a NetworkError. Checks the pause
// before every try and during every wait. Network failures are waited out
// by the policy and never returned; Waiting and Restored notices go to
// `waits.notice`. There is no limit on tries.
// `attempt` is a callable without arguments returning EngineResult<T>.
template <class Attempt>
std::invoke_result_t<Attempt&> retry_on_network(const NetworkWaits& waits, Attempt&& attempt);

// ---------------------------------------------------------------------------

namespace retry_detail {
// The loop over a try that reports only success or failure.
EngineResult<void> retry_loop(const NetworkWaits& waits,
                              const std::function<EngineResult<void>()>& attempt);
}  // namespace retry_detail

template <class Attempt>
std::invoke_result_t<Attempt&> retry_on_network(const NetworkWaits& waits, Attempt&& attempt) {
  using T = typename std::invoke_result_t<Attempt&>::value_type;
  if constexpr (std::is_void_v<T>) {
    return retry_detail::retry_loop(waits, attempt);
  } else {
    std::optional<T> value;
    auto done = retry_detail::retry_loop(waits, [&]() -> EngineResult<void> {
      auto r = attempt();
      if (!r) return base::fail(std::move(r.error()));
      value = std::move(*r);
      return {};
    });
    if (!done) return base::fail(std::move(done.error()));
    return std::move(*value);
  }
}

}  // namespace orvanta::engine
