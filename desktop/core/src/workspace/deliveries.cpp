#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

void Workspace::refresh() {}

void Workspace::reload_lists(bool) {}

void Workspace::open_delivery(const std::string&) {}

void Workspace::set_filter(std::optional<std::string>) {}

void Workspace::clear_account_data() {}

std::optional<std::string> Workspace::delivery_known(std::string_view) const {
  return std::nullopt;
}

UploadEntry* Workspace::upload_by_id(std::string_view id) {
  for (auto& entry : uploads_) {
    if (entry.delivery_id == id) return &entry;
  }
  return nullptr;
}

void Workspace::apply(DeliveriesLoaded&&) {}

void Workspace::apply(AuthorizationsLoaded&&) {}

void Workspace::apply(DcpsLoaded&&) {}

void Workspace::apply(DeliveryOpened&&) {}

}  // namespace orvanta::workspace
