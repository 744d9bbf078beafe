// The small records around the lists: the person's block of the sidebar,
// the list captions, and the lines of the list screen that count uploads by
// state. Pure functions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/core/src/text/status_labels.h"
#include "desktop/core/src/values/language.h"
#include "desktop/core/src/view/lists.h"
#include "desktop/core/src/view/view.h"
#include "desktop/core/src/view/view_inputs.h"

namespace orvanta::view {

// The person in brief. A name is cut at white space and joined with single
// spaces (blank counts as none); the initials are the upper-case first
// characters of its first two words, else of the e-mail's first letter or
// digit. `organizations` none: no organisation fields; empty: the invitation
// to create one; otherwise sorted bytewise, the first shown with "+n".
AccountSummary account_summary(text::Language language, const std::optional<std::string>& name,
                               const std::string& email,
                               const std::optional<std::vector<std::string>>& organizations);

// The list screen's captions.
ListTexts list_texts(text::Language language);

// The six "summary.*" lines, each with the count of its status group (zeros
// included), or nothing when no row has a status.
std::vector<std::string> upload_summary(text::Language language,
                                        std::span<const text::UploadRowStatus> rows);

// Names compared byte by byte as UTF-8 (a prefix first, no case folding).
bool bytewise_less(std::string_view a, std::string_view b);

}  // namespace orvanta::view
