#include "desktop/core/src/view/download_view.h"

#include <chrono>

#include "base/src/unicode.h"
#include "desktop/core/src/text/format.h"
#include "desktop/core/src/text/rate_meter.h"
#include "desktop/core/src/text/status_labels.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/view/rows.h"

namespace orvanta::view {
namespace {

using text::Language;
using text::translate;

std::optional<std::string> film_beside_title(const service::Delivery& delivery,
                                             std::string_view title) {
  if (!delivery.film) return std::nullopt;
  const std::string_view film = base::trim_white_space(*delivery.film);
  if (film.empty() || film == base::trim_white_space(title)) return std::nullopt;
  return std::string(film);
}

std::optional<std::uint8_t> progress(const DownloadInput& s, std::optional<std::string>& verified) {
  const text::LocalDownload& local = s.local;
  if (local.verification && local.verification->second != 0 &&
      local.state == DownloadState::verifying) {
    const auto [done, total] = *local.verification;
    verified = text::format_size(done) + " / " + text::format_size(total);
    return text::progress_percent(done, total);
  }
  if (local.total_bytes == 0) return std::nullopt;
  return text::progress_percent(local.bytes, local.total_bytes);
}

std::optional<Notice> standing_notice(Language language, const DownloadInput& s,
                                      DownloadState phase) {
  switch (phase) {
    case DownloadState::revoked:
      return Notice{NoticeTone::warning, translate(language, "download.revoked")};
    case DownloadState::expired:
      return Notice{NoticeTone::warning, translate(language, "download.expired")};
    case DownloadState::import_failed:
      return Notice{NoticeTone::warning, translate(language, "download.import_failed")};
    default: break;
  }
  if (s.missing_bytes) {
    return Notice{NoticeTone::error,
                  translate(language, "download.not_enough_space",
                            {{"missing", text::format_size(*s.missing_bytes)}})};
  }
  if (s.error_text) return Notice{NoticeTone::error, *s.error_text};
  if (s.network_issue) {
    return Notice{NoticeTone::info, translate(language, "status.waiting_network")};
  }
  return std::nullopt;
}

}  // namespace

DownloadState shown_download_phase(const DownloadInput& session, const service::Delivery* delivery) {
  const DownloadState phase = session.local.state;
  if (delivery && phase != DownloadState::completed) {
    if (delivery->state == "revoked") return DownloadState::revoked;
    if (delivery->state == "expired") return DownloadState::expired;
  }
  return phase;
}

DownloadView download_card(Language language, const std::string& id, const DownloadInput& s,
                           const service::Delivery* delivery,
                           const std::optional<DownloadProblem>& problem, bool busy) {
  DownloadView card;
  const DownloadState phase = shown_download_phase(s, delivery);
  card.id = id;
  card.title = text::delivery_title(delivery, &s.local);
  if (delivery) {
    card.film = film_beside_title(*delivery, card.title);
    card.distributor = text::delivery_optional_text(*delivery);
    card.cpls = text::reception_cpl_rows(*delivery);
  }
  if (delivery && delivery->sender) {
    card.sender = delivery->sender->name;
  } else {
    card.sender = s.saved_sender;
  }
  const std::uint64_t size =
      delivery && delivery->total_bytes != 0 ? delivery->total_bytes : s.local.total_bytes;
  if (size != 0) card.size_label = text::format_size(size);
  if (s.destination) card.destination = s.destination->string();
  for (const DownloadFile& file : s.files) card.files.push_back(file_row(file));
  card.percent = progress(s, card.verified_label);
  if (s.local.state == DownloadState::downloading) {
    const std::uint64_t left =
        s.local.total_bytes > s.local.bytes ? s.local.total_bytes - s.local.bytes : 0;
    if (auto remaining = text::remaining_time(s.rate_meter, left)) {
      card.eta_seconds = static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::seconds>(*remaining).count());
    }
  }
  card.phase = phase;
  card.busy = busy;
  if (problem) {
    card.missing_bytes = problem->missing_bytes ? problem->missing_bytes : s.missing_bytes;
    card.notice = Notice{NoticeTone::error, problem->text};
  } else {
    card.missing_bytes = s.missing_bytes;
    card.notice = standing_notice(language, s, phase);
  }
  if (s.existing) card.existing = ExistingDownload{s.existing->path.string(), s.existing->own};
  const bool closed = phase == DownloadState::completed || phase == DownloadState::revoked ||
                      phase == DownloadState::expired;
  card.can_choose = !s.running && !busy && !closed;
  card.can_start = !s.existing && card.can_choose && s.destination.has_value();
  card.can_pause = s.running;
  card.can_reveal = phase == DownloadState::completed && s.destination.has_value();
  return card;
}

}  // namespace orvanta::view
