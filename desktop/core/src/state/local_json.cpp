#include "desktop/core/src/state/local_json.h"

namespace orvanta::state {

base::Result<base::JsonValue> parse_local_json(std::string_view bytes) {
  return base::parse_json(bytes, kLocalJsonDepth, base::JsonTooDeep::cut);
}

}  // namespace orvanta::state
