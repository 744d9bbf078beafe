#include "desktop/core/src/session/session_support.h"

namespace orvanta::session {

bool is_lowercase_uuid(std::string_view id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

std::uint64_t unix_seconds_or_zero(base::TimePoint t) {
  const std::int64_t seconds = base::unix_seconds(t);
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

__extension__ typedef unsigned __int128 Wide;

bool below_one_percent(std::uint64_t grown, std::uint64_t total) {
  // 128 bits hold any 64-bit count times 100.
  return static_cast<Wide>(grown) * 100u < total;
}

}  // namespace orvanta::session
