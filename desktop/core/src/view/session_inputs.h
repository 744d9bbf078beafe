// The view's copies of a session's state, taken under the host lock.
#pragma once

#include "desktop/core/src/session/download_session.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/view/view_inputs.h"

namespace orvanta::view {

// What the delivery screen shows of `session`; `release` is the
// configuration's (the session keeps no environment).
UploadState upload_state(const session::UploadSession& session, const ReleaseInfo& release);

// What the reception labels read of `session`.
text::LocalDownload local_download(const session::DownloadSession& session);

// What the download screen and the receptions show of `session`.
DownloadInput download_input(const session::DownloadSession& session);

}  // namespace orvanta::view
