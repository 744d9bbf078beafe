#include <algorithm>

#include "base/src/unicode.h"
#include "desktop/core/src/session/download_session.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/text/dcp_text.h"
#include "desktop/core/src/text/status_labels.h"
#include "desktop/core/src/view/account_view.h"
#include "desktop/core/src/view/build_view.h"
#include "desktop/core/src/view/list_cards.h"
#include "desktop/core/src/workspace/list_rows.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

namespace {

using state::UploadStatus;

// A delivery given up by its sender: it no longer takes an upload.
bool is_closed(std::string_view state) { return state == "abandoned" || state == "abandoning"; }

// The status a listed delivery without local upload stands for.
std::optional<UploadStatus> delivery_status(std::string_view state) {
  if (state == "pending") return UploadStatus::not_started;
  if (state == "received") return UploadStatus::received;
  if (state == "failed") return UploadStatus::refused;
  return std::nullopt;
}

// The label of a row whose delivery was given up.
text::StatusLabel closed_label(std::string_view state) {
  return {text::closed_upload_status_text(state),
          state == "abandoning" ? view::BadgeTone::warning : view::BadgeTone::neutral};
}

// Title and recipient of a row that is not shown under its authorisation's
// delivery title.
std::pair<std::string, std::string> upload_row_names(const state::SavedStatus& saved) {
  if (saved.film) return {*saved.film, saved.recipient};
  const std::string_view title = base::trim_white_space(saved.facts.title);
  if (!title.empty()) return {std::string(title), saved.recipient};
  return {saved.recipient, std::string()};
}

std::pair<std::string, std::string> delivery_row_names(const service::Delivery& delivery) {
  if (delivery.film && !base::trim_white_space(*delivery.film).empty()) {
    return {*delivery.film, delivery.partner.name};
  }
  return {delivery.partner.name, std::string()};
}

// Percent and fraction of an upload row; the arrival check counts its own
// bytes while it runs.
void fill_progress(const session::StatusSnapshot& snapshot, const state::SavedStatus& saved,
                   UploadStatus status, view::UploadCard& card) {
  if (snapshot.arrival_progress && status == UploadStatus::verifying) {
    const auto [verified, total] = *snapshot.arrival_progress;
    card.percent = text::progress_percent(verified, total);
    const double whole = static_cast<double>(std::max<std::uint64_t>(total, 1));
    card.fraction = static_cast<float>(std::min(1.0, static_cast<double>(verified) / whole));
    return;
  }
  if (const auto progress = text::row_progress(status, saved.completed_bytes, saved.total_bytes)) {
    card.percent = progress->percent;
    card.fraction = progress->fraction;
  }
}

}  // namespace

session::StatusSnapshot snapshot_of(const UploadEntry& entry) {
  if (entry.session) return entry.session->status_snapshot(entry.delivery_id, entry.saved_status);
  session::StatusSnapshot snapshot;
  snapshot.saved = entry.saved_status;
  snapshot.id = entry.delivery_id;
  return snapshot;
}

std::optional<std::string> facts_title(const UploadEntry& entry) {
  const session::StatusSnapshot snapshot = snapshot_of(entry);
  if (!snapshot.saved || snapshot.saved->facts.title.empty()) return std::nullopt;
  return snapshot.saved->facts.title;
}

bool is_active(UploadStatus status) {
  return status == UploadStatus::running || status == UploadStatus::waiting_network ||
         status == UploadStatus::verifying;
}

std::optional<UploadStatus> snapshot_status(const session::StatusSnapshot& snapshot) {
  if (!snapshot.saved) return std::nullopt;
  return snapshot.saved->status;
}

std::uint64_t status_time(const UploadEntry& entry) {
  if (entry.session && entry.session->last_saved()) return entry.session->last_saved()->updated_at;
  return entry.saved_status.updated_at;
}

void sort_list_rows(std::vector<ListRow>& rows) {
  const auto active = [](const ListRow& row) { return row.status && is_active(*row.status); };
  std::ranges::stable_sort(rows, [&](const ListRow& a, const ListRow& b) {
    const bool a_active = active(a);
    const bool b_active = active(b);
    if (a_active || b_active) return a_active && !b_active;
    return status_time(*a.upload) > status_time(*b.upload);
  });
}

bool Workspace::matches_organization_filter(std::optional<std::string_view> organization_id) const {
  if (!organization_filter_) return true;
  return organization_id && *organization_id == *organization_filter_;
}

bool Workspace::upload_row_visible(const UploadEntry& entry, bool archived) const {
  if (!delivery_is_known(entry.delivery_id)) return false;
  const auto* delivery = upload_delivery_by_id(entry.delivery_id);
  return (delivery != nullptr && delivery->archived) == archived;
}

std::vector<ListRow> Workspace::delivery_rows(bool archived) const {
  std::vector<ListRow> rows;
  for (const auto& entry : uploads_) {
    if (!upload_row_visible(entry, archived)) continue;
    ListRow row;
    row.snapshot = snapshot_of(entry);
    row.organization = entry.organization;
    row.authorization_id = delivery_known(entry.delivery_id);
    row.upload = &entry;
    row.delivery = upload_delivery_by_id(entry.delivery_id);
    row.status = snapshot_status(*row.snapshot);
    if (row.delivery != nullptr && is_closed(row.delivery->state)) row.status.reset();
    rows.push_back(std::move(row));
  }
  for (const auto& delivery : upload_deliveries_) {
    if (delivery.archived != archived) continue;
    if (upload_by_id(delivery.id) != nullptr) continue;
    ListRow row;
    row.organization = std::pair{delivery.organization.id, delivery.organization.name};
    row.authorization_id = delivery.authorization_id;
    row.delivery = &delivery;
    row.status = delivery_status(delivery.state);
    rows.push_back(std::move(row));
  }
  return rows;
}

view::UploadCard Workspace::list_row(const ListRow& row) const {
  view::UploadCard card;
  const std::optional<std::string_view> state =
      row.delivery != nullptr ? std::optional<std::string_view>(row.delivery->state) : std::nullopt;
  const bool closed = state && is_closed(*state);
  card.id = row.upload != nullptr ? row.upload->delivery_id : row.delivery->id;
  if (row.organization) card.organization = row.organization->second;
  if (row.authorization_id && can_abandon(card.id)) {
    card.abandon =
        words(state == "abandoning" ? "authorization.retry_abandon" : "authorization.abandon");
  }

  if (row.authorization_id && row.delivery != nullptr) {
    card.title = upload_title(*row.delivery);
    card.recipient = row.delivery->partner.name;
  } else if (row.upload != nullptr) {
    const auto& saved = row.snapshot->saved ? *row.snapshot->saved : row.upload->saved_status;
    std::tie(card.title, card.recipient) = upload_row_names(saved);
  } else {
    std::tie(card.title, card.recipient) = delivery_row_names(*row.delivery);
  }

  if (row.upload != nullptr) {
    const session::StatusSnapshot& snapshot = *row.snapshot;
    const auto& saved = snapshot.saved ? *snapshot.saved : row.upload->saved_status;
    if (closed) {
      const text::StatusLabel label = closed_label(*state);
      card.status_label = label.text;
      card.tone = label.tone;
    } else {
      const UploadStatus status = row.status.value_or(UploadStatus::not_started);
      fill_progress(snapshot, saved, status, card);
      const text::StatusLabel label = text::upload_status_label(
          status, card.percent.has_value(), card.percent.value_or(0), snapshot.pausing);
      card.status_label = label.text;
      card.tone = label.tone;
      card.moving = status == UploadStatus::running && !snapshot.pausing;
    }
    card.can_remove = snapshot.idle;
    card.remove_needs_confirm = snapshot.unfinished;
    if (row.upload->session) {
      if (auto poster = row.upload->session->poster_source(card.id)) {
        card.poster_key = std::move(poster->first);
      }
    }
    card.tags = text::dcp_tags(saved.facts, saved.total_bytes);
    if (upload_resend_state(card.id)) card.send_again = words("refused.send_again");
  } else {
    const text::StatusLabel label = row.status
                                        ? text::upload_status_label(*row.status, false, 0, false)
                                        : closed_label(state.value_or(""));
    card.status_label = label.text;
    card.tone = label.tone;
  }
  card.share_dcp_id = shareable_dcp_id(row.delivery);
  card.can_archive = can_archive(card.id);
  return card;
}

std::vector<view::TransferCardInput> Workspace::transfer_cards() const {
  return transfer_cards(delivery_rows(false));
}

std::vector<view::TransferCardInput> Workspace::transfer_cards(std::vector<ListRow> rows) const {
  std::erase_if(rows, [&](const ListRow& row) {
    return !matches_organization_filter(row.organization_id());
  });
  // Upload rows first, in their order; the service's rows keep its order.
  const auto delivery_rows_begin = std::ranges::stable_partition(rows, &ListRow::is_upload_row);
  std::vector<ListRow> upload_rows(std::make_move_iterator(rows.begin()),
                                   std::make_move_iterator(delivery_rows_begin.begin()));
  sort_list_rows(upload_rows);
  std::vector<view::TransferCardInput> cards;
  cards.reserve(rows.size());
  for (const auto& row : upload_rows) cards.push_back({row.authorization_id, list_row(row)});
  for (const auto& row : delivery_rows_begin)
    cards.push_back({row.authorization_id, list_row(row)});
  return cards;
}

std::vector<ReceptionSource> Workspace::transfer_summary() const {
  std::vector<ReceptionSource> sources;
  if (!signed_in()) return sources;
  for (const auto& delivery : incoming_deliveries_) {
    if (delivery.archived) continue;
    sources.push_back({delivery.id, &delivery, download_by_id(delivery.id)});
  }
  // Before the first list of a run that began signed in, the downloads
  // found here stand on their own.
  if (!deliveries_loaded_ && !signed_in_this_run_) {
    for (const auto& entry : downloads_) {
      const bool listed = std::ranges::find(incoming_deliveries_, entry.download_id,
                                            &service::Delivery::id) != incoming_deliveries_.end();
      if (!listed) sources.push_back({entry.download_id, nullptr, &entry});
    }
  }
  return sources;
}

bool Workspace::can_archive(std::string_view id) const {
  if (pending_archive_.contains(std::string(id))) return false;
  const auto incoming = std::ranges::find(incoming_deliveries_, id, &service::Delivery::id);
  if (incoming != incoming_deliveries_.end()) {
    if (incoming->archived) return false;
    const DownloadEntry* download = download_by_id(id);
    return download == nullptr || !download->session || !download->session->busy();
  }
  const auto* delivery = upload_delivery_by_id(id);
  if (delivery == nullptr || delivery->archived) return false;
  if (delivery->authorization_id &&
      (delivery->state == "pending" || delivery->state == "abandoning")) {
    return false;
  }
  const UploadEntry* entry = upload_by_id(id);
  if (entry == nullptr) return true;
  if (entry->session) {
    const auto& fields = entry->session->fields();
    if (fields.job_running || fields.pausing) return false;
  }
  const auto status = snapshot_status(snapshot_of(*entry));
  return !(status && is_active(*status));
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

std::vector<view::ReceptionCard> Workspace::group_receptions(
    std::vector<view::ReceptionCard> cards) {
  return view::group_receptions(std::move(cards));
}

}  // namespace orvanta::workspace
