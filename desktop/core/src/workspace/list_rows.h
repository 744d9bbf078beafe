// The rows of the uploads list and of the archives before they become
// cards, the sources of the receptions, and the order of the upload rows.
// Rows point into the workspace's lists: they are built under the host lock
// for one view build or one check and dropped before the lock is released.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/core/src/service/records.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/state/saved_status.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

// One row of the uploads list (or of the archives). An upload row has an
// uploads entry and its snapshot; a delivery row has neither, and always its
// delivery.
struct ListRow {
  std::optional<session::StatusSnapshot> snapshot;
  std::optional<std::pair<std::string, std::string>> organization;  // (id, name)
  std::optional<std::string> authorization_id;
  const UploadEntry* upload = nullptr;
  const service::Delivery* delivery = nullptr;
  // None for a closed delivery and for a delivery row whose state names no
  // upload status.
  std::optional<state::UploadStatus> status;

  bool is_upload_row() const { return upload != nullptr; }
  std::optional<std::string_view> organization_id() const {
    if (!organization) return std::nullopt;
    return organization->first;
  }
};

// One reception before it becomes a card: an incoming delivery, a download
// of this computer, or both.
struct ReceptionSource {
  std::string id;
  const service::Delivery* delivery = nullptr;
  const DownloadEntry* download = nullptr;
};

// The status of an upload as it stands now: its session's, else the status
// of the entry.
session::StatusSnapshot snapshot_of(const UploadEntry& entry);
// The DCP title of an upload's status as it stands now, when it has one.
std::optional<std::string> facts_title(const UploadEntry& entry);

// Running, waiting for the network or in the arrival check.
bool is_active(state::UploadStatus status);

// The upload status a snapshot reports, if any.
std::optional<state::UploadStatus> snapshot_status(const session::StatusSnapshot& snapshot);

// When an upload row last changed: the `updated_at` of the status its
// session wrote during this run, else that of the entry's saved status.
std::uint64_t status_time(const UploadEntry& entry);

// The order of the upload rows, stable: active rows first in their given
// order, then the others by status time, newest first.
void sort_list_rows(std::vector<ListRow>& rows);

}  // namespace orvanta::workspace
