// The download screen's card: one received delivery with its local
// download. Pure; texts in the language given (sizes in CURRENT_LANGUAGE).
#pragma once

#include <optional>
#include <string>

#include "desktop/core/src/service/records.h"
#include "desktop/core/src/values/language.h"
#include "desktop/core/src/values/transfer.h"
#include "desktop/core/src/view/view_inputs.h"

namespace orvanta::view {

// The phase shown: the session's, except that a service state of exactly
// "revoked" or "expired" wins over any phase but completed.
DownloadState shown_download_phase(const DownloadInput& session, const service::Delivery* delivery);

// `delivery` may be null (no longer listed); `problem` is the workspace's
// kept failure; `busy` says that the destination is being prepared.
DownloadView download_card(text::Language language, const std::string& id,
                           const DownloadInput& session, const service::Delivery* delivery,
                           const std::optional<DownloadProblem>& problem, bool busy);

}  // namespace orvanta::view
