#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

void Workspace::open_download(const std::string&) {}

std::shared_ptr<session::DownloadSession> Workspace::restore_download(const std::string&) {
  return nullptr;
}

void Workspace::apply(DownloadPrepared&&) {}

}  // namespace orvanta::workspace
