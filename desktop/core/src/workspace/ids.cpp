#include "desktop/core/src/workspace/ids.h"

#include "base/src/unicode.h"

namespace orvanta::workspace {

bool is_lowercase_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

std::string clean_id(std::string_view id) {
  return base::to_lower_full(base::trim_white_space(id));
}

}  // namespace orvanta::workspace
