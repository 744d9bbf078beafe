#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

void Workspace::new_upload(const std::string&) {}

void Workspace::start() {}

void Workspace::forget_upload(const std::string&) {}

void Workspace::save_sent_again() {}

std::shared_ptr<session::UploadSession> Workspace::fresh_draft_session() { return nullptr; }

void Workspace::apply(UploadCreated&&) {}

void Workspace::apply(NoteSaved&&) {}

void Workspace::apply(TitleSaved&&) {}

void Workspace::apply(Abandoned&&) {}

void Workspace::apply(DeliveryReread&&) {}

}  // namespace orvanta::workspace
