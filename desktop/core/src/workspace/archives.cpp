#include <algorithm>

#include "base/src/unicode.h"
#include "desktop/core/src/service/delivery_calls.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/workspace/ids.h"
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
