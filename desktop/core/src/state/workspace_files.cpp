#include "desktop/core/src/state/workspace_files.h"

#include "platform/src/atomic_file.h"

namespace orvanta::state {

void remove_workspace_temp_files(const std::filesystem::path& data_folder) {
  const std::filesystem::path prefixes[] = {
      platform::json_temp_sibling(data_folder / kAccountFile),
      platform::json_temp_sibling(data_folder / kPreferencesFile),
      platform::json_temp_sibling(data_folder / kSentAgainFile),
      platform::json_temp_sibling(data_folder / kPendingRevocationsFile),
  };
  platform::remove_left_temp_files(prefixes);
}

}  // namespace orvanta::state
