#include <algorithm>

#include "desktop/core/src/view/account_view.h"
#include "desktop/core/src/view/list_cards.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

namespace {

bool is_active(state::UploadStatus status) {
  using S = state::UploadStatus;
  return status == S::running || status == S::waiting_network || status == S::verifying;
}

}  // namespace

bool Workspace::matches_organization_filter(
    std::optional<std::string_view> organization_id) const {
  if (!organization_filter_) return true;
  return organization_id && *organization_id == *organization_filter_;
}

bool Workspace::can_archive(std::string_view id) const {
  if (pending_archive_.contains(std::string(id))) return false;
  const auto incoming = std::ranges::find(incoming_deliveries_, id, &service::Delivery::id);
  if (incoming != incoming_deliveries_.end()) {
    // TODO: false while the download's session runs, once the download
    // session lands.
    return !incoming->archived;
  }
  const auto* delivery = upload_delivery_by_id(id);
  if (delivery == nullptr || delivery->archived) return false;
  if (delivery->authorization_id && (delivery->state == "pending" || delivery->state == "abandoning")) {
    return false;
  }
  for (const auto& entry : uploads_) {
    // TODO: a running or pausing session refuses too, once the upload
    // session lands.
    if (entry.delivery_id == id) return !is_active(entry.saved_status.status);
  }
  return true;
}

std::optional<std::string> Workspace::shareable_dcp_id(const service::Delivery* delivery) const {
  if (delivery == nullptr || !delivery->shareable || !delivery->dcp_id) return std::nullopt;
  const bool kept = std::ranges::find(stored_dcps_, *delivery->dcp_id,
                                      &service::StoredDcp::dcp_id) != stored_dcps_.end();
  if (!kept) return std::nullopt;
  return delivery->dcp_id;
}

// The orders are the view's own, so the lists and the screen never disagree.
void Workspace::sort_organizations(std::vector<service::Organization>& organizations) {
  organizations = view::sort_organizations(std::move(organizations));
}

std::vector<view::ReceptionCard> Workspace::group_receptions(std::vector<view::ReceptionCard> cards) {
  return view::group_receptions(std::move(cards));
}

}  // namespace orvanta::workspace
