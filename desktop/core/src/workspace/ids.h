// The form of the ids that name deliveries, authorisations, downloads and
// folded sections, and the files of the data folder.
#pragma once

#include <string>
#include <string_view>

#include "desktop/core/src/session/session_support.h"

namespace orvanta::workspace {

// 36 characters: '-' at positions 8, 13, 18 and 23 (from 0), 0-9 or a-f
// elsewhere. Upper-case hex digits are refused.
using session::is_lowercase_uuid;

// An id as the page or a link sent it, trimmed of white space and
// lower-cased (full Unicode lower-casing), before it is checked.
std::string clean_id(std::string_view id);

}  // namespace orvanta::workspace
