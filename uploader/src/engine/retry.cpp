#include "retry.h"

#include <algorithm>

namespace orvanta::engine {
namespace {

using namespace std::chrono_literals;

constexpr Milliseconds kSlice = 200ms;

}  // namespace

bool pause_raised(const std::atomic<bool>& flag) { return flag.load(std::memory_order_relaxed); }

EngineResult<void> check_pause(const std::atomic<bool>& flag) {
  if (pause_raised(flag)) return base::fail(pause_requested());
  return {};
}

PauseCheck pause_check_for(const std::atomic<bool>& flag) {
  return [&flag] { return check_pause(flag); };
}

PauseCheck never_pause() {
  return []() -> EngineResult<void> { return {}; };
}

RetryPolicy RetryPolicy::standard() { return RetryPolicy{{1s, 2s, 5s, 10s, 20s, 40s, 60s}, 2}; }

std::uint64_t retry_in_secs(Milliseconds retry_in) {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(retry_in).count();
  return static_cast<std::uint64_t>(std::max<std::int64_t>(secs, 1));
}

std::uint64_t waited_secs(Milliseconds waited) {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(waited).count();
  return static_cast<std::uint64_t>(std::max<std::int64_t>(secs, 0));
}

EngineResult<void> wait_unless_paused(Milliseconds duration, const PauseCheck& pause,
                                      base::Sleeper& sleeper) {
  for (Milliseconds slept{0}; slept < duration;) {
    if (auto paused = pause(); !paused) return paused;
    const Milliseconds slice = std::min(duration - slept, kSlice);
    sleeper.sleep_for(slice);
    slept += slice;
  }
  return {};
}

namespace retry_detail {

namespace {

Milliseconds delay_for(const RetryPolicy& policy, std::size_t failures_before) {
  if (policy.delays.empty()) return Milliseconds{0};
  return policy.delays[std::min(failures_before, policy.delays.size() - 1)];
}

}  // namespace

EngineResult<void> retry_loop(const NetworkWaits& waits,
                              const std::function<EngineResult<void>()>& attempt) {
  std::size_t failures = 0;
  Milliseconds waited{0};
  bool announced = false;
  while (true) {
    if (auto paused = waits.pause(); !paused) return paused;
    auto outcome = attempt();
    if (outcome) {
      if (announced && waits.notice) waits.notice(RetryNotice{RetryNotice::Restored{waited}});
      return outcome;
    }
    const auto* network = outcome.error().find<NetworkError>();
    if (network == nullptr) return outcome;

    const Milliseconds delay = delay_for(waits.policy, failures);
    ++failures;
    if (failures > waits.policy.report_after) {
      if (waits.notice) {
        waits.notice(RetryNotice{RetryNotice::Waiting{delay, waited, network->issue}});
      }
      announced = true;
    }
    if (auto paused = wait_unless_paused(delay, waits.pause, waits.sleeper); !paused) {
      return paused;
    }
    waited += delay;
  }
}

}  // namespace retry_detail
}  // namespace orvanta::engine
