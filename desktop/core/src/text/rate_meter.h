// The smoothed transfer rate of a session, and the time remaining it gives.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orvanta::text {

// Fed with the byte count transferred so far; keeps an exponentially
// smoothed rate (0.3 of each new measure). The caller passes the current
// instant of its (injectable) monotonic clock. Not thread-safe: a meter
// belongs to one session and is used under that session's lock. Never
// allocates.
class RateMeter {
 public:
  using Clock = std::chrono::steady_clock;

  // (Re)starts the meter at `now` with no rate: the first accepted sample
  // afterwards gives the average rate since `now`, unsmoothed.
  void start(Clock::time_point now);

  // (Re)starts the meter at `now` for a run that resumes: the first sample
  // afterwards only gives the count the run began from (what was already
  // on disk is not taken for bytes that just arrived); rates follow from
  // the next one.
  void start_resumed(Clock::time_point now);

  // Ignored before the first start, when the count did not grow, or when
  // less than 1 ms passed since the last accepted sample.
  void sample(std::uint64_t bytes, Clock::time_point now);

  bool has_rate() const { return has_rate_; }
  // Bytes per second; meaningful only with has_rate().
  double rate() const { return rate_; }

 private:
  bool has_rate_ = false;
  double rate_ = 0.0;
  std::optional<Clock::time_point> start_;  // none before the first start
  Clock::duration last_elapsed_{};          // since start_, at the last accepted sample
  std::uint64_t last_bytes_ = 0;
  bool baseline_pending_ = false;  // the next sample is the starting count
};

// The longest estimate given: ten years of 365 days.
inline constexpr double kMaxRemainingSeconds = 315'360'000.0;

// Zero when nothing remains (whatever the meter holds); otherwise remaining
// bytes / rate, at most kMaxRemainingSeconds, when the meter has a positive
// rate; nothing while there is no estimate.
std::optional<std::chrono::nanoseconds> remaining_time(const RateMeter& meter,
                                                       std::uint64_t remaining_bytes);

// The estimate in words, from its whole seconds s: nothing gives
// "duration.computing"; s >= 3600 "duration.hours" {hours, minutes as two
// digits, rounded down}; 60 <= s < 3600 "duration.minutes" {minutes rounded
// up}; below 60 "duration.under_minute".
std::string remaining_time_text(std::optional<std::chrono::nanoseconds> remaining);

}  // namespace orvanta::text
