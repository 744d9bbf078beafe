#include "desktop/core/src/workspace/ids.h"

#include "base/src/unicode.h"

namespace orvanta::workspace {

std::string clean_id(std::string_view id) {
  return base::to_lower_full(base::trim_white_space(id));
}

}  // namespace orvanta::workspace
