// The state of an upload, a received delivery or a share in a few words
// with its tone, the count of an authorisation's uploads by state, and the
// titles the lists give a DCP or a delivery. All texts are in
// CURRENT_LANGUAGE; nothing here fails. Plain functions, called under the
// host lock by the workspace and the view builder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/core/src/service/records.h"
#include "desktop/core/src/state/saved_status.h"
#include "desktop/core/src/values/badges.h"
#include "desktop/core/src/values/transfer.h"
#include "uploader/src/engine/records.h"

namespace orvanta::text {

struct StatusLabel {
  std::string text;
  view::BadgeTone tone = view::BadgeTone::neutral;

  bool operator==(const StatusLabel&) const = default;
};

struct ReceptionLabel {
  std::string text;
  view::BadgeTone tone = view::BadgeTone::neutral;
  std::optional<std::uint8_t> percent;

  bool operator==(const ReceptionLabel&) const = default;
};

// floor(min(done, total) * 100 / total), exact for any 64-bit counts; 0 when
// total is 0.
std::uint8_t progress_percent(std::uint64_t done, std::uint64_t total);

// The words and tone of an upload's status. Running and waiting for the
// network read "Pausing…" (active) while a pause is asked; running and
// verifying show the percent when there is one. A value above refused reads
// as not started.
StatusLabel upload_status_label(state::UploadStatus status, bool has_percent, std::uint8_t percent,
                                bool pausing);

struct RowProgress {
  std::uint8_t percent = 0;
  float fraction = 0;  // min(1, done / total)

  bool operator==(const RowProgress&) const = default;
};

// The progress of an upload row: only running, waiting for the network,
// paused and interrupted rows have one, and only when the total is known.
std::optional<RowProgress> row_progress(state::UploadStatus status, std::uint64_t done,
                                        std::uint64_t total);

// The six groups that uploads are counted in, in the order the summaries
// show them: 0 running (running, waiting for the network, arrival check),
// 1 paused, 2 not started, 3 interrupted, 4 received, 5 refused. A value
// beyond the known ones counts as not started.
inline constexpr std::size_t kUploadStatusGroups = 6;
std::size_t upload_status_group(state::UploadStatus status);

// What the authorisation summary reads of a list row.
struct UploadRowStatus {
  std::optional<std::string_view> authorization_id;
  std::optional<state::UploadStatus> status;  // none for a row without an upload status
};

// The uploads of one authorisation counted in all and by state, joined with
// " · ": "3 uploads · 2 in progress · 1 received". Rows of other
// authorisations and rows without a status do not count; nothing when no
// row counts.
std::optional<std::string> authorization_group_summary(std::span<const UploadRowStatus> rows,
                                                       std::string_view authorization_id);

// The organisation filter of the uploads list: without an organisation every
// row passes; with one, only the rows whose organisation id (given by
// `organization_id` of a row) is exactly the same bytes. Rows keep their
// order; the others are dropped.
template <class Row, class OrganizationId>
std::vector<Row> keep_rows_of_organization(std::vector<Row> rows,
                                           std::optional<std::string_view> organization,
                                           OrganizationId organization_id) {
  if (!organization) return rows;
  std::erase_if(rows, [&](const Row& row) {
    const std::optional<std::string_view> id = organization_id(row);
    return !id || *id != *organization;
  });
  return rows;
}

// What the reception labels read of a local download session.
struct LocalDownload {
  view::DownloadState state = view::DownloadState::ready;
  std::uint64_t bytes = 0;  // written so far
  std::uint64_t total_bytes = 0;
  // The package check's progress: files checked out of the total.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> verification;
  std::optional<std::string> title;  // the download's saved title
};

// The state of a received delivery, from the service's state first
// ("revoked", "expired", "completed" with its date), then from the local
// download's phase, then from the service's preparation of the DCP. Either
// may be absent (null).
view::ReceptionBadge reception_badge(const service::Delivery* delivery,
                                     const LocalDownload* download);

// A received delivery with its local download, either possibly absent.
struct ReceptionSource {
  const service::Delivery* delivery = nullptr;
  const LocalDownload* download = nullptr;
};

// How many of the sources are still to receive: their badge is preparing,
// ready, downloading, verifying or paused.
std::uint64_t to_receive_count(std::span<const ReceptionSource> sources);

// An upload whose delivery is no longer open, by the delivery's state:
// "abandoning", "abandoned", "revoked", and any other state as expired.
std::string closed_upload_status_text(std::string_view state);

// The words and tone of a received delivery's badge, with its percent.
ReceptionLabel reception_status_label(const view::ReceptionBadge& badge);

// A share by its state: "revoked", "expired", "downloading", "completed";
// any other state is waiting.
StatusLabel share_status_label(std::string_view state);

// "role.admin" for exactly "admin", "role.member" for any other role.
std::string role_label(std::string_view role);

// A kept DCP's title as it is when not blank, else "dcp.untitled".
std::string stored_dcp_title(const service::StoredDcp& dcp);

// The first of the delivery's `dcp_title`, its `film` and the download's
// title that is not blank, as it is; else "dcp.untitled".
std::string delivery_title(const service::Delivery* delivery, const LocalDownload* download);

// The delivery's distributor, trimmed, when it is not blank.
std::optional<std::string> delivery_optional_text(const service::Delivery& delivery);

// One composition of a delivery: its own title trimmed when not blank, else
// delivery_title of the delivery; its running time (format_clock) when known
// and not 0.
view::CplRow cpl_row(const service::CplSize& cpl, const service::Delivery& delivery);

// The compositions of a delivery: one row per entry of `cpls`; without
// entries, one row of the trimmed `dcp_title` when it is not blank and the
// size is known; else none.
std::vector<view::CplRow> reception_cpl_rows(const service::Delivery& delivery);

// The recipient of an upload's session: the context's recipient name when
// not blank, else the company's name.
std::string partner_display_name(const engine::Company& company,
                                 const engine::BusinessContext& context);

// The text as it is, when it is given and not blank (White_Space only).
std::optional<std::string> non_blank(std::optional<std::string_view> text);

// The first of the two texts, in order, from which film_name reads a name,
// and that name.
std::optional<std::string> candidate_title(std::optional<std::string_view> first,
                                           std::optional<std::string_view> second);

// The film name of a folder's last component; nothing when the path has no
// last component or it is not valid UTF-8.
std::optional<std::string> folder_title(const std::filesystem::path& folder);

// The preferred title trimmed when it is not blank, else candidate_title of
// the two others, else "dcp.untitled".
std::string upload_title(std::optional<std::string_view> preferred,
                         std::optional<std::string_view> first,
                         std::optional<std::string_view> second);

}  // namespace orvanta::text
