#include <algorithm>

#include "base/src/unicode.h"
#include "desktop/core/src/service/delivery_calls.h"
#include "desktop/core/src/session/download_session.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/text/status_labels.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/view/session_inputs.h"
#include "desktop/core/src/workspace/ids.h"
#include "desktop/core/src/workspace/list_rows.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

void Workspace::archive(const std::string& raw_id, bool archived) {
  const std::string id(base::trim_white_space(raw_id));
  if (!is_lowercase_uuid(id) || !signed_in()) return;
  if (pending_archive_.contains(id)) return;  // one request per id at a time
  if (archived && !can_archive(id)) return;
  if (!set_archived(id, archived)) return;
  list_notice_.reset();
  pending_archive_.emplace(id, archived);
  start_call([id, archived](service::ServiceClient& c) -> WorkerMessage {
    return ArchiveSet{id, service::set_archived(c, id, archived), archived};
  });
}

bool Workspace::set_archived(std::string_view id, bool archived) {
  for (auto* list : {&upload_deliveries_, &incoming_deliveries_}) {
    const auto found = std::ranges::find(*list, id, &service::Delivery::id);
    if (found != list->end()) {
      found->archived = archived;
      return true;
    }
  }
  return false;
}

void Workspace::open_archives() {
  if (!signed_in()) return;
  list_notice_.reset();
  screen_ = ScreenState::of(ScreenState::Kind::Archives);
}

std::vector<view::ArchiveRow> Workspace::archive_rows() const {
  std::vector<view::ArchiveRow> rows;
  if (!signed_in()) return rows;
  for (const ListRow& row : delivery_rows(true)) {
    view::UploadCard card = list_row(row);
    view::ArchiveRow archived;
    archived.id = std::move(card.id);
    archived.direction = Tab::uploads;
    archived.title = std::move(card.title);
    archived.detail = std::move(card.recipient);
    if (row.organization) {
      archived.organization_id = row.organization->first;
      archived.organization = row.organization->second;
    }
    archived.status_label = std::move(card.status_label);
    archived.tone = card.tone;
    archived.busy = pending_archive_.contains(archived.id);
    rows.push_back(std::move(archived));
  }
  for (const auto& delivery : incoming_deliveries_) {
    if (!delivery.archived) continue;
    const DownloadEntry* entry = download_by_id(delivery.id);
    std::optional<text::LocalDownload> local;
    if (entry != nullptr && entry->session) {
      local = view::local_download(*entry->session);
    }
    const text::LocalDownload* download = local ? &*local : nullptr;
    view::ArchiveRow archived;
    archived.id = delivery.id;
    archived.direction = Tab::downloads;
    archived.title = text::delivery_title(&delivery, download);
    archived.detail = text::translate(
        language_, "ui.reception.from",
        {{"sender", delivery.sender ? delivery.sender->name : delivery.partner.name}});
    archived.organization_id = delivery.organization.id;
    archived.organization = delivery.organization.name;
    const text::ReceptionLabel label =
        text::reception_status_label(text::reception_badge(&delivery, download));
    archived.status_label = label.text;
    archived.tone = label.tone;
    archived.busy = pending_archive_.contains(archived.id);
    rows.push_back(std::move(archived));
  }
  return rows;
}

void Workspace::apply(ArchiveSet&& m) {
  pending_archive_.erase(m.delivery_id);
  if (m.result || m.result.error().kind == service::ServiceError::Kind::Unauthorized) return;
  set_archived(m.delivery_id, !m.archived);
  const auto& error = m.result.error();
  const bool not_offered =
      error.kind == service::ServiceError::Kind::Http && (error.status == 404 || error.status == 405);
  list_notice_ = Notice{NoticeTone::error, not_offered ? words("archive.unavailable")
                                                       : text::service_error_text(error)};
}

}  // namespace orvanta::workspace
