#include <algorithm>

#include "base/src/ascii.h"
#include "base/src/json.h"
#include "base/src/unicode.h"
#include "desktop/core/src/workspace/ids.h"
#include "desktop/core/src/state/workspace_files.h"
#include "desktop/core/src/workspace/preferences_file.h"
#include "desktop/core/src/workspace/workspace.h"
#include "platform/src/atomic_file.h"

namespace orvanta::workspace {

namespace {

constexpr std::size_t kMaxCollapsed = 500;

}  // namespace

std::string preferences_json(Tab tab, const std::vector<std::string>& collapsed) {
  std::string out = "{\"tab\":";
  base::append_json_string(out, view::tab_name(tab));
  if (!collapsed.empty()) {
    out += ",\"collapsed\":[";
    for (std::size_t i = 0; i < collapsed.size(); ++i) {
      if (i > 0) out += ',';
      base::append_json_string(out, collapsed[i]);
    }
    out += ']';
  }
  out += '}';
  return out;
}

void Workspace::set_collapsed(std::string_view raw, bool collapsed) {
  const auto id = base::to_lower_full(base::trim_white_space(raw));
  if (!is_lowercase_uuid(id)) return;
  std::erase(collapsed_, id);
  if (collapsed) {
    collapsed_.push_back(id);
    if (collapsed_.size() > kMaxCollapsed) {
      collapsed_.erase(collapsed_.begin(),
                       collapsed_.begin() + static_cast<std::ptrdiff_t>(collapsed_.size() - kMaxCollapsed));
    }
  }
  save_preferences();
}

void Workspace::save_preferences() {
  // A failed write only means the choices are not remembered next time.
  (void)platform::write_file_atomically(data_dir_ / state::kPreferencesFile,
                                        preferences_json(tab_, collapsed_),
                                        platform::Durability::unsynced);
}

}  // namespace orvanta::workspace
