// The part of the view that describes one upload: the window title, the
// identity, the five steps, the film panel, the card of the delivery screen
// and the footer. Pure functions of an UploadState; texts in the language
// given (sizes, rates and dates in CURRENT_LANGUAGE).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "desktop/core/src/values/language.h"
#include "desktop/core/src/view/artwork.h"
#include "desktop/core/src/view/view.h"
#include "desktop/core/src/view/view_inputs.h"

namespace orvanta::view {

inline constexpr std::string_view kBrand = "Orvanta";

// The base view of `session`: locale, window title, identity, steps, film,
// card, footer and the list captions; screen delivery, the rest empty.
View build_base_view(text::Language language, const UploadState& session);

// The current step of the five (0 invitation .. 4 arrival check, 5 all done)
// and the rail built from it.
std::size_t upload_current_step(const UploadState& session);
std::vector<Step> upload_steps(text::Language language, const UploadState& session);

// The card the delivery screen shows for `session`.
Card upload_card(text::Language language, const UploadState& session);

// The footer line of an update state.
std::string update_status_text(text::Language language, UpdateState state);

// The card's parts, one per kind.
FolderCard folder_card(text::Language language, const UploadState& session);
TransferView transfer_card(text::Language language, const UploadState& session);
ArrivalCard arrival_card(text::Language language, const UploadState& session);
RefusedCard refused_card(text::Language language, const UploadState& session, bool at_arrival);

// A warning about the folder's files that are only in online storage.
std::optional<Notice> cloud_files_notice(text::Language language, const UploadState& session);

UploadFileRow upload_file_row(const UploadState& session, const UploadFile& file, bool moving);

// "done / total" in sizes; none without a pair.
std::optional<std::string> format_progress_sizes(const std::optional<ByteProgress>& progress);

// The session's images for the artwork payload: logo, poster and
// distributor logo only once a delivery is opened, no thumbnails, and the
// session's artwork generation.
Artwork session_artwork(const UploadState& session);

// The source folder as text, when the session has one and it is not empty.
std::optional<std::string> source_folder_text(const UploadState& session);

}  // namespace orvanta::view
