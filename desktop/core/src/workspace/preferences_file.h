// The form preferences.json is written in (read by state::parse_preferences_json).
#pragma once

#include <string>
#include <vector>

#include "desktop/core/src/values/tab.h"

namespace orvanta::workspace {

// Compact JSON: {"tab":"uploads"}, followed by ,"collapsed":[...] when any
// section is folded.
std::string preferences_json(view::Tab tab, const std::vector<std::string>& collapsed);

}  // namespace orvanta::workspace
