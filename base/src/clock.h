// Time and waiting behind two small interfaces, so that retries, back-offs
// and journal times can be tested without real time passing.
//
// The product passes `system_clock()` and `real_sleeper()`; tests pass a
// ManualClock, which answers both and only moves when told to or when
// something sleeps on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvanta::base {

using Milliseconds = std::chrono::milliseconds;
using TimePoint = std::chrono::system_clock::time_point;

// The wall clock. Implementations are safe to call from any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};

// Blocks the calling thread. Implementations are safe to call from any
// thread; a sleep is never cut short.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleep_for(Milliseconds duration) = 0;
};

// The system's wall clock and a sleeper that really sleeps. Both live for the
// whole program.
Clock& system_clock();
Sleeper& real_sleeper();

// Milliseconds since 1970-01-01 UTC of `t`, 0 for a time before 1970.
std::uint64_t unix_millis(TimePoint t);
// Whole seconds since 1970-01-01 UTC of `t` (negative before 1970).
std::int64_t unix_seconds(TimePoint t);

// A clock for tests: starts at `start`, moves only by `advance` or by a sleep,
// and records every sleep. Not thread-safe.
class ManualClock final : public Clock, public Sleeper {
 public:
  explicit ManualClock(TimePoint start = TimePoint(std::chrono::seconds(1'700'000'000)))
      : now_(start) {}

  TimePoint now() const override { return now_; }
  void sleep_for(Milliseconds duration) override;
  void advance(Milliseconds duration) { now_ += duration; }

  // Called after each sleep has been counted, with the number of sleeps so
  // far; lets a test raise a flag in the middle of a wait.
  void on_sleep(std::function<void(std::size_t)> hook) { on_sleep_ = std::move(hook); }

  const std::vector<Milliseconds>& sleeps() const { return sleeps_; }
  Milliseconds total_slept() const;

 private:
  TimePoint now_;
  std::vector<Milliseconds> sleeps_;
  std::function<void(std::size_t)> on_sleep_;
};

}  // namespace orvanta::base
