#include "desktop/core/src/state/local_json.h"

#include "platform/src/atomic_file.h"

namespace orvanta::state {

base::Result<void> write_json_atomically(const std::filesystem::path& target,
                                         std::string_view bytes, Sync sync) {
  return platform::write_file_atomically(
      target, bytes, sync == Sync::yes ? platform::Durability::synced : platform::Durability::unsynced);
}

base::Result<base::JsonValue> parse_local_json(std::string_view bytes) {
  return base::parse_json(bytes, kLocalJsonDepth, base::JsonTooDeep::cut);
}

}  // namespace orvanta::state
