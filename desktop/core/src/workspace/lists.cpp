#include <algorithm>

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

void Workspace::sort_organizations(std::vector<service::Organization>& organizations) {
  std::ranges::stable_sort(organizations, [](const auto& a, const auto& b) {
    const bool a_shared = a.kind == "shared";
    const bool b_shared = b.kind == "shared";
    if (a_shared != b_shared) return b_shared;
    // std::string compares as unsigned bytes: UTF-8 byte order, a prefix first.
    return a.name < b.name;
  });
}

std::vector<view::ReceptionCard> Workspace::group_receptions(std::vector<view::ReceptionCard> cards) {
  std::vector<std::vector<view::ReceptionCard>> groups;
  for (auto& card : cards) {
    auto group = groups.end();
    if (card.batch_id) {
      group = std::ranges::find_if(groups, [&](const auto& g) { return g.front().batch_id == card.batch_id; });
    }
    if (group == groups.end()) {
      groups.emplace_back().push_back(std::move(card));
    } else {
      group->push_back(std::move(card));
    }
  }
  std::vector<view::ReceptionCard> ordered;
  ordered.reserve(cards.size());
  for (auto& group : groups) std::ranges::move(group, std::back_inserter(ordered));
  return ordered;
}

}  // namespace orvanta::workspace
