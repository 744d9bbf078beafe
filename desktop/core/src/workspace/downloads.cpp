#include <algorithm>

#include "base/src/unicode.h"
#include "desktop/core/src/session/download_session.h"
#include "desktop/core/src/workspace/ids.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

void Workspace::open_download(const std::string& raw_id) {
  const std::string id = base::to_lower_full(raw_id);
  if (!signed_in() || !is_lowercase_uuid(id)) return;
  list_notice_.reset();
  if (std::ranges::find(downloads_, id, &DownloadEntry::download_id) == downloads_.end()) {
    // TODO: the delivery's state and labels to the session, once the
    // download session lands.
    downloads_.push_back(DownloadEntry{id, restore_download(id)});
  }
  download_problem_.reset();
  preparing_download_.reset();
  screen_ = ScreenState::with_id(ScreenState::Kind::Download, id);
}

std::shared_ptr<session::DownloadSession> Workspace::restore_download(const std::string& id) {
  auto download =
      std::make_shared<session::DownloadSession>(id, data_dir_, client_, session_environment_);
  download->set_handles(busy_, wake_);
  return download;
}

void Workspace::apply(DownloadPrepared&& m) {
  if (preparing_download_ == m.download_id) preparing_download_.reset();
  std::optional<PrepareFailure> problem;
  // TODO: a share that is gone marks the download unavailable, and an opened
  // session goes through the destination rules, once the download session
  // lands.
  if (!m.outcome) problem = std::move(m.outcome.error());
  if (screen_.is(ScreenState::Kind::Download, m.download_id)) download_problem_ = std::move(problem);
}

}  // namespace orvanta::workspace
