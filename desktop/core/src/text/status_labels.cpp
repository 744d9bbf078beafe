#include "desktop/core/src/text/status_labels.h"

#include <algorithm>
#include <type_traits>

#include "base/src/unicode.h"
#include "desktop/core/src/service/field_rules.h"
#include "desktop/core/src/text/dcp_text.h"
#include "desktop/core/src/text/format.h"
#include "desktop/core/src/text/translate.h"

namespace orvanta::text {
namespace {

using view::BadgeTone;

// A percent with its text: "{key}_percent" {percent} when there is one,
// else the plain key.
ReceptionLabel with_optional_percent(std::string_view key, BadgeTone tone,
                                     std::optional<std::uint8_t> percent) {
  if (!percent) return {current_text(key), tone, std::nullopt};
  return {current_text(std::string(key) + "_percent", {{"percent", *percent}}), tone, percent};
}

// The text trimmed of white space, when it is given and that leaves any.
std::optional<std::string> trimmed_text(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = base::trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

using state::UploadStatus;

// The six groups of an authorisation's summary, in their order.
constexpr std::string_view kGroupKeys[] = {
    "authorization.group.running",     "authorization.group.paused",
    "authorization.group.not_started", "authorization.group.interrupted",
    "authorization.group.received",    "authorization.group.refused",
};

std::size_t group_of(UploadStatus status) {
  switch (status) {
    case UploadStatus::running:
    case UploadStatus::waiting_network:
    case UploadStatus::verifying:
      return 0;
    case UploadStatus::paused:
      return 1;
    case UploadStatus::not_started:
      return 2;
    case UploadStatus::interrupted:
      return 3;
    case UploadStatus::received:
      return 4;
    case UploadStatus::refused:
      return 5;
  }
  return 2;  // a value beyond the known ones reads as not started
}

std::optional<std::uint8_t> download_percent(const LocalDownload* download) {
  if (!download || download->total_bytes == 0) return std::nullopt;
  return progress_percent(download->bytes, download->total_bytes);
}

std::optional<std::uint8_t> verification_percent(const LocalDownload& download) {
  if (!download.verification || download.verification->second == 0) return std::nullopt;
  return progress_percent(download.verification->first, download.verification->second);
}

// The badge the service's final states give, whatever the local download does.
std::optional<view::ReceptionBadge> final_badge(const service::Delivery& delivery) {
  if (delivery.state == "revoked") return view::reception::Revoked{};
  if (delivery.state == "expired") return view::reception::Expired{};
  if (delivery.state == "completed") {
    std::optional<std::string> at;
    if (auto seconds = service::parse_timestamp(delivery.completed_at)) at = format_date(*seconds);
    return view::reception::Downloaded{std::move(at)};
  }
  return std::nullopt;
}

// The badge of the local download's phase; nothing before a download began.
std::optional<view::ReceptionBadge> local_badge(const LocalDownload& download) {
  namespace reception = view::reception;
  using view::DownloadState;
  switch (download.state) {
    case DownloadState::ready:
    case DownloadState::choosing_destination:
      return std::nullopt;
    case DownloadState::verifying:
      return reception::Verifying{verification_percent(download)};
    case DownloadState::paused:
    case DownloadState::interrupted:
    case DownloadState::import_failed:
      return reception::Paused{download_percent(&download)};
    case DownloadState::completed:
      return reception::Downloaded{std::nullopt};
    case DownloadState::revoked:
      return reception::Revoked{};
    case DownloadState::expired:
      return reception::Expired{};
    case DownloadState::downloading:
    case DownloadState::waiting:
      break;
  }
  return reception::Downloading{download_percent(&download)};
}

// The badge of a delivery that no local download speaks for.
view::ReceptionBadge service_badge(const service::Delivery& delivery,
                                   std::optional<std::uint8_t> percent) {
  if (delivery.state == "downloading") return view::reception::Downloading{percent};
  if (delivery.dcp_state != "ready") {
    return view::reception::Preparing{
        progress_percent(delivery.ready_bytes, std::max<std::uint64_t>(delivery.total_bytes, 1))};
  }
  return view::reception::Ready{};
}

}  // namespace

std::uint8_t progress_percent(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  // 100 times a 64-bit count needs more than 64 bits.
  __extension__ using Wide = unsigned __int128;
  const Wide hundredfold = static_cast<Wide>(std::min(done, total)) * 100;
  return static_cast<std::uint8_t>(hundredfold / total);
}

StatusLabel upload_status_label(UploadStatus status, bool has_percent, std::uint8_t percent,
                                bool pausing) {
  switch (status) {
    case UploadStatus::running:
      if (pausing) return {current_text("status.pausing"), BadgeTone::active};
      if (!has_percent) return {current_text("status.running"), BadgeTone::active};
      return {current_text("status.running_percent", {{"percent", percent}}), BadgeTone::active};
    case UploadStatus::waiting_network:
      if (pausing) return {current_text("status.pausing"), BadgeTone::active};
      return {current_text("status.waiting_network"), BadgeTone::warning};
    case UploadStatus::verifying:
      if (!has_percent) return {current_text("status.verifying"), BadgeTone::active};
      return {current_text("status.verifying_percent", {{"percent", percent}}), BadgeTone::active};
    case UploadStatus::paused:
      return {current_text("status.paused"), BadgeTone::neutral};
    case UploadStatus::interrupted:
      return {current_text("status.interrupted"), BadgeTone::warning};
    case UploadStatus::received:
      return {current_text("status.received"), BadgeTone::success};
    case UploadStatus::refused:
      return {current_text("status.refused"), BadgeTone::error};
    case UploadStatus::not_started:
      break;
  }
  return {current_text("status.not_started"), BadgeTone::neutral};
}

std::optional<RowProgress> row_progress(UploadStatus status, std::uint64_t done,
                                        std::uint64_t total) {
  const bool moving = status == UploadStatus::running || status == UploadStatus::waiting_network ||
                      status == UploadStatus::paused || status == UploadStatus::interrupted;
  if (!moving || total == 0) return std::nullopt;
  const double fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
  return RowProgress{progress_percent(done, total), static_cast<float>(fraction)};
}

std::optional<std::string> authorization_group_summary(std::span<const UploadRowStatus> rows,
                                                       std::string_view authorization_id) {
  std::uint64_t counts[std::size(kGroupKeys)] = {};
  std::uint64_t total = 0;
  for (const UploadRowStatus& row : rows) {
    if (row.authorization_id != authorization_id || !row.status) continue;
    ++counts[group_of(*row.status)];
    ++total;
  }
  if (total == 0) return std::nullopt;
  std::string summary = translate_count("authorization.uploads", total);
  for (std::size_t group = 0; group < std::size(kGroupKeys); ++group) {
    if (counts[group] == 0) continue;
    summary += " \u00b7 ";
    summary += translate_count(kGroupKeys[group], counts[group]);
  }
  return summary;
}

view::ReceptionBadge reception_badge(const service::Delivery* delivery,
                                     const LocalDownload* download) {
  if (delivery) {
    if (std::optional<view::ReceptionBadge> badge = final_badge(*delivery)) return *badge;
  }
  if (download) {
    if (std::optional<view::ReceptionBadge> badge = local_badge(*download)) return *badge;
  }
  if (delivery) return service_badge(*delivery, download_percent(download));
  return view::reception::Ready{};
}

std::uint64_t to_receive_count(std::span<const ReceptionSource> sources) {
  return static_cast<std::uint64_t>(
      std::ranges::count_if(sources, [](const ReceptionSource& source) {
        const view::ReceptionBadge badge = reception_badge(source.delivery, source.download);
        return std::holds_alternative<view::reception::Preparing>(badge) ||
               std::holds_alternative<view::reception::Ready>(badge) ||
               std::holds_alternative<view::reception::Downloading>(badge) ||
               std::holds_alternative<view::reception::Verifying>(badge) ||
               std::holds_alternative<view::reception::Paused>(badge);
      }));
}

std::string closed_upload_status_text(std::string_view state) {
  if (state == "abandoning") return current_text("status.abandoning");
  if (state == "abandoned") return current_text("status.abandoned");
  if (state == "revoked") return current_text("status.revoked");
  return current_text("status.expired");
}

ReceptionLabel reception_status_label(const view::ReceptionBadge& badge) {
  namespace reception = view::reception;
  return std::visit(
      [](const auto& state) -> ReceptionLabel {
        using State = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<State, reception::Preparing>) {
          return {current_text("reception.preparing", {{"percent", state.percent}}),
                  BadgeTone::neutral, state.percent};
        } else if constexpr (std::is_same_v<State, reception::Ready>) {
          return {current_text("reception.ready"), BadgeTone::active, std::nullopt};
        } else if constexpr (std::is_same_v<State, reception::Downloading>) {
          return with_optional_percent("reception.downloading", BadgeTone::active, state.percent);
        } else if constexpr (std::is_same_v<State, reception::Verifying>) {
          return with_optional_percent("reception.verifying", BadgeTone::active, state.percent);
        } else if constexpr (std::is_same_v<State, reception::Paused>) {
          return with_optional_percent("reception.paused", BadgeTone::neutral, state.percent);
        } else if constexpr (std::is_same_v<State, reception::Downloaded>) {
          if (!state.at)
            return {current_text("reception.downloaded"), BadgeTone::success, std::nullopt};
          return {current_text("reception.downloaded_on", {{"date", *state.at}}),
                  BadgeTone::success, std::nullopt};
        } else if constexpr (std::is_same_v<State, reception::Expired>) {
          return {current_text("reception.expired"), BadgeTone::neutral, std::nullopt};
        } else {
          static_assert(std::is_same_v<State, reception::Revoked>);
          return {current_text("reception.revoked"), BadgeTone::warning, std::nullopt};
        }
      },
      badge);
}

StatusLabel share_status_label(std::string_view state) {
  if (state == "revoked") return {current_text("reception.revoked"), BadgeTone::warning};
  if (state == "expired") return {current_text("reception.expired"), BadgeTone::neutral};
  if (state == "downloading") return {current_text("reception.downloading"), BadgeTone::active};
  if (state == "completed") return {current_text("reception.downloaded"), BadgeTone::success};
  return {current_text("share.pending"), BadgeTone::neutral};
}

std::string role_label(std::string_view role) {
  return current_text(role == "admin" ? "role.admin" : "role.member");
}

std::string stored_dcp_title(const service::StoredDcp& dcp) {
  if (std::optional<std::string> title = non_blank(dcp.title)) return *title;
  return current_text("dcp.untitled");
}

std::string delivery_title(const service::Delivery* delivery, const LocalDownload* download) {
  std::optional<std::string_view> candidates[3];
  if (delivery) {
    candidates[0] = delivery->dcp_title;
    candidates[1] = delivery->film;
  }
  if (download) candidates[2] = download->title;
  for (const std::optional<std::string_view>& candidate : candidates) {
    if (std::optional<std::string> title = non_blank(candidate)) return *title;
  }
  return current_text("dcp.untitled");
}

std::optional<std::string> delivery_optional_text(const service::Delivery& delivery) {
  return trimmed_text(delivery.distributor);
}

view::CplRow cpl_row(const service::CplSize& cpl, const service::Delivery& delivery) {
  view::CplRow row;
  std::optional<std::string> own = trimmed_text(cpl.title);
  row.title = own ? std::move(*own) : delivery_title(&delivery, nullptr);
  if (cpl.seconds && *cpl.seconds != 0) row.duration = format_clock(*cpl.seconds);
  return row;
}

std::vector<view::CplRow> reception_cpl_rows(const service::Delivery& delivery) {
  std::vector<view::CplRow> rows;
  for (const service::CplSize& cpl : delivery.cpls) rows.push_back(cpl_row(cpl, delivery));
  if (!rows.empty() || delivery.total_bytes == 0) return rows;
  if (std::optional<std::string> title = trimmed_text(delivery.dcp_title)) {
    rows.push_back(view::CplRow{std::move(*title), std::nullopt});
  }
  return rows;
}

std::string partner_display_name(const engine::Company& company,
                                 const engine::BusinessContext& context) {
  if (std::optional<std::string> name = non_blank(context.recipient_name)) return *name;
  return company.name;
}

std::optional<std::string> non_blank(std::optional<std::string_view> text) {
  if (!text || base::trim_white_space(*text).empty()) return std::nullopt;
  return std::string(*text);
}

std::optional<std::string> candidate_title(std::optional<std::string_view> first,
                                           std::optional<std::string_view> second) {
  for (const std::optional<std::string_view>& candidate : {first, second}) {
    if (!candidate) continue;
    if (std::optional<std::string> name = film_name(*candidate)) return name;
  }
  return std::nullopt;
}

std::optional<std::string> folder_title(const std::filesystem::path& folder) {
  // A folder written with a trailing separator still names its last folder.
  std::filesystem::path last = folder.filename();
  if (last.empty()) last = folder.parent_path().filename();
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  const std::string name = last.string();
  if (!base::is_valid_utf8(name)) return std::nullopt;
  return film_name(name);
}

std::string upload_title(std::optional<std::string_view> preferred,
                         std::optional<std::string_view> first,
                         std::optional<std::string_view> second) {
  if (std::optional<std::string> title = trimmed_text(preferred)) return *title;
  if (std::optional<std::string> candidate = candidate_title(first, second)) return *candidate;
  return current_text("dcp.untitled");
}

}  // namespace orvanta::text
