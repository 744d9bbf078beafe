#include "clock.h"

#include <thread>

namespace orvanta::base {
namespace {

class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::system_clock::now(); }
};

class RealSleeper final : public Sleeper {
 public:
  void sleep_for(Milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

// Never destroyed: detached threads (the artwork queue's workers and timer)
// may still read the clock or sleep while the program exits.
Clock& system_clock() {
  static SystemClock* const clock = new SystemClock;
  return *clock;
}

Sleeper& real_sleeper() {
  static RealSleeper* const sleeper = new RealSleeper;
  return *sleeper;
}

std::uint64_t unix_millis(TimePoint t) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

std::int64_t unix_seconds(TimePoint t) {
  return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

void ManualClock::sleep_for(Milliseconds duration) {
  now_ += duration;
  sleeps_.push_back(duration);
  if (on_sleep_) on_sleep_(sleeps_.size());
}

Milliseconds ManualClock::total_slept() const {
  Milliseconds total{0};
  for (auto s : sleeps_) total += s;
  return total;
}

}  // namespace orvanta::base
