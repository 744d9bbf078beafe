#include "desktop/core/src/text/rate_meter.h"

#include <algorithm>

#include "desktop/core/src/text/format.h"
#include "desktop/core/src/text/translate.h"

namespace orvanta::text {

void RateMeter::start(Clock::time_point now) {
  has_rate_ = false;
  last_elapsed_ = Clock::duration::zero();
  last_bytes_ = 0;
  baseline_pending_ = false;
  start_ = now;
}

void RateMeter::start_resumed(Clock::time_point now) {
  start(now);
  baseline_pending_ = true;
}

void RateMeter::sample(std::uint64_t bytes, Clock::time_point now) {
  if (!start_) return;
  const Clock::duration elapsed = now - *start_;
  if (baseline_pending_) {
    baseline_pending_ = false;
    last_bytes_ = bytes;
    last_elapsed_ = elapsed;
    return;
  }
  if (bytes <= last_bytes_) return;
  const double dt = std::max(0.0, std::chrono::duration<double>(elapsed - last_elapsed_).count());
  if (dt < 0.001) return;
  const double instant_rate = static_cast<double>(bytes - last_bytes_) / dt;
  rate_ = has_rate_ ? 0.3 * instant_rate + 0.7 * rate_ : instant_rate;
  has_rate_ = true;
  last_elapsed_ = elapsed;
  last_bytes_ = bytes;
}

std::optional<std::chrono::nanoseconds> remaining_time(const RateMeter& meter,
                                                       std::uint64_t remaining_bytes) {
  if (remaining_bytes == 0) return std::chrono::nanoseconds::zero();
  if (!meter.has_rate() || !(meter.rate() > 0.0)) return std::nullopt;
  const double seconds =
      std::min(static_cast<double>(remaining_bytes) / meter.rate(), kMaxRemainingSeconds);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(seconds));
}

std::string remaining_time_text(std::optional<std::chrono::nanoseconds> remaining) {
  if (!remaining) return current_text("duration.computing");
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(*remaining).count();
  const std::uint64_t seconds = whole > 0 ? static_cast<std::uint64_t>(whole) : 0;
  if (seconds >= 3600) {
    return current_text("duration.hours", {{"hours", seconds / 3600},
                                           {"minutes", pad_two_digits(seconds % 3600 / 60)}});
  }
  if (seconds >= 60) return current_text("duration.minutes", {{"minutes", (seconds + 59) / 60}});
  return current_text("duration.under_minute");
}

}  // namespace orvanta::text
