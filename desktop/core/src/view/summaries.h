// The small records around the lists: the person's block of the sidebar,
// the list captions, and the lines that count uploads by state (the list
// screen's summary and an authorisation's group line). Pure functions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/core/src/text/language.h"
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

// The rows counted by status group; rows without status are not counted.
StatusCounts count_statuses(std::span<const RowStatus> rows);
// The same for the rows of one authorisation.
StatusCounts count_statuses(std::span<const RowStatus> rows, std::string_view authorization_id);

// The six "summary.*" lines with their counts (zeros included), or nothing
// when no row was counted.
std::vector<std::string> upload_summary(text::Language language, const StatusCounts& counts);

// "authorization.uploads" with the total, then each group that is not 0, joined
// with " · "; none when nothing was counted.
std::optional<std::string> authorization_group_summary(const StatusCounts& counts);

// Names compared byte by byte as UTF-8 (a prefix first, no case folding).
bool bytewise_less(std::string_view a, std::string_view b);

}  // namespace orvanta::view
