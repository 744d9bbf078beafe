#include "desktop/core/src/view/upload_view.h"

#include <algorithm>

#include "base/src/unicode.h"
#include "desktop/core/src/text/dcp_text.h"
#include "desktop/core/src/text/format.h"
#include "desktop/core/src/text/rate_meter.h"
#include "desktop/core/src/text/refusal_text.h"
#include "desktop/core/src/text/status_labels.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/view/rows.h"
#include "desktop/core/src/view/summaries.h"

namespace orvanta::view {
namespace {

using text::Language;
using text::translate;

float capped_fraction(std::uint64_t done, std::uint64_t total) {
  const double divisor = static_cast<double>(std::max<std::uint64_t>(total, 1));
  return static_cast<float>(std::min(1.0, static_cast<double>(done) / divisor));
}

std::uint8_t capped_percent(std::uint64_t done, std::uint64_t total) {
  return text::progress_percent(done, std::max<std::uint64_t>(total, 1));
}

bool source_check_failed(const UploadState& s) {
  return s.source_check_state == StepState::failed;
}

bool arrival_refused(const UploadState& s) { return s.arrival == StepState::failed; }

std::optional<FilmDetails> film_details(Language language, const UploadState& s) {
  if (!s.record) return std::nullopt;
  FilmDetails film;
  film.title = text::non_blank(s.record->film);
  if (!s.distributor_logo) film.distributor_name = text::non_blank(s.record->distributor);
  film.instructions = text::non_blank(s.record->instructions);
  film.tags = text::dcp_tags(s.facts, s.total_bytes);
  if (s.facts.cpls.size() >= 2) {
    for (std::size_t i = 0; i < s.facts.cpls.size(); ++i) {
      film.cpls.push_back(cpl_text(language, s.facts.cpls[i], i));
    }
  }
  return film;
}

Footer footer(Language language, const UploadState& s) {
  Footer out;
  out.version = translate(language, "footer.version", {{"version", s.release.version}});
  if (s.release.build) out.build = translate(language, "footer.build", {{"build", *s.release.build}});
  out.update_status = update_status_text(language, s.update_state);
  out.can_check_updates = s.has_updater && !s.update_checking;
  if (s.offer) {
    std::string offer = translate(language, "footer.offer", {{"version", s.offer->version}});
    if (text::non_blank(s.offer->notes)) {
      offer += "\n\n";
      offer += *s.offer->notes;
    }
    offer += "\n\n";
    offer += translate(language, "footer.portable_update");
    out.offer = std::move(offer);
  }
  return out;
}

}  // namespace

std::optional<std::string> source_folder_text(const UploadState& session) {
  if (!session.folder) return std::nullopt;
  std::string text = session.folder->string();
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> format_progress_sizes(const std::optional<ByteProgress>& progress) {
  if (!progress) return std::nullopt;
  return text::format_size(progress->first) + " / " + text::format_size(progress->second);
}

std::string update_status_text(Language language, UpdateState state) {
  switch (state) {
    case UpdateState::not_configured: return translate(language, "update.not_configured");
    case UpdateState::checking: return translate(language, "update.checking");
    case UpdateState::available: return translate(language, "update.available");
    case UpdateState::latest: return translate(language, "update.latest");
    case UpdateState::unavailable: break;
  }
  return translate(language, "update.unavailable");
}

std::size_t upload_current_step(const UploadState& s) {
  if (!s.record) return 0;
  if (s.finished) return 5;
  if (arrival_refused(s) || s.phase == UploadPhase::verifying || s.phase == UploadPhase::received) {
    return 4;
  }
  if (s.source_check_state == StepState::running || source_check_failed(s)) return 2;
  if (s.refused_unchecked) return 3;
  if (s.phase == UploadPhase::ready) return 1;
  if (s.running || s.started) {
    const bool before_check = s.phase == UploadPhase::preparing && !s.started && s.source_check &&
                              s.source_check_state == StepState::pending;
    return before_check ? 2 : 3;
  }
  return 1;
}

std::vector<Step> upload_steps(Language language, const UploadState& s) {
  const std::size_t current = upload_current_step(s);
  std::vector<Step> steps;
  for (std::size_t i = 0; i < 5; ++i) {
    StepStatus status = positional_status(i, current);
    if (i == 4 && arrival_refused(s)) status = StepStatus::failed;
    if (i == 3 && s.refused_unchecked) status = StepStatus::failed;
    if (i == 2) {
      if (source_check_failed(s)) {
        status = StepStatus::failed;
      } else if (s.source_check_state == StepState::skipped) {
        status = StepStatus::skipped;
      } else if (s.source_check || s.started) {
        if (s.source_check_state == StepState::done) status = StepStatus::done;
      } else {
        status = s.running ? StepStatus::skipped : StepStatus::skipped_warning;
      }
    }
    steps.push_back(make_step(language, i, kUploadStepKeys[i], status));
  }
  return steps;
}

std::optional<Notice> cloud_files_notice(Language language, const UploadState& s) {
  if (!s.in_cloud) return std::nullopt;
  const text::TextArg size[] = {{"size", text::format_size_short(s.in_cloud->second)}};
  return Notice{NoticeTone::warning, text::translate_count(text::text_tables(), language,
                                                           "cloud.files", s.in_cloud->first, size)};
}

FolderCard folder_card(Language language, const UploadState& s) {
  FolderCard card;
  const bool resuming = s.phase == UploadPhase::ready && s.started;
  if (resuming) {
    card.start_label = translate(language, "folder.resume");
  } else {
    card.start_label = translate(language, s.source_check ? "folder.check_and_send" : "folder.send");
  }
  card.folder = source_folder_text(s);
  if (!s.source_check && !resuming) card.warning = translate(language, "folder.source_warning");
  card.status = s.notice;
  card.cloud = cloud_files_notice(language, s);
  card.source_check = s.source_check;
  if (s.phase == UploadPhase::ready) {
    card.can_choose = !s.running && !s.started;
    card.can_toggle = !s.running && !s.update_checking && !s.started;
    card.can_start = card.folder.has_value() && !s.running && !s.update_checking;
  } else {
    card.can_choose = true;
    card.can_toggle = !s.update_checking;
    card.can_start = card.folder.has_value() && !s.update_checking;
  }
  return card;
}

UploadFileRow upload_file_row(const UploadState& s, const UploadFile& file, bool moving) {
  UploadFileRow row;
  if (s.finished || (file.size == 0 && file.touched)) {
    row.fraction = 1.0f;
  } else {
    row.fraction = capped_fraction(file.sent, file.size);
  }
  const bool is_current = !s.current_path.empty() && s.current_path == file.path;
  if (row.fraction >= 1.0f) {
    row.state = UploadFileState::sent;
  } else if (is_current && s.phase == UploadPhase::uploading) {
    row.state = UploadFileState::sending;
  } else if (s.phase != UploadPhase::uploading && (row.fraction > 0.0f || file.path == s.current_path)) {
    row.state = UploadFileState::paused;
  } else {
    row.state = UploadFileState::waiting;
  }
  row.name = file.path;
  row.size_label = text::format_size(file.size);
  row.moving = moving && row.state == UploadFileState::sending;
  return row;
}

TransferView transfer_card(Language language, const UploadState& s) {
  TransferView card;
  const bool checking = s.phase == UploadPhase::preparing;
  const bool checking_source = checking && s.source_check_state == StepState::running;
  const std::optional<std::string> folder = source_folder_text(s);

  std::string_view title = "transfer.interrupted";
  if (s.finished) {
    title = "transfer.finished";
  } else if (checking) {
    title = checking_source ? "transfer.source_check" : "transfer.scanning";
  } else if (s.phase == UploadPhase::uploading) {
    title = "transfer.uploading";
  } else if (s.phase == UploadPhase::verifying) {
    title = "transfer.arrival_interrupted";
  } else if (s.phase == UploadPhase::paused) {
    title = "transfer.paused";
  }
  card.title = translate(language, title);
  card.folder = folder.value_or("");

  if (checking_source && s.hash_progress) {
    const auto [done, total] = *s.hash_progress;
    card.percent = capped_percent(done, total);
    card.fraction = capped_fraction(done, total);
    card.size_label = *format_progress_sizes(s.hash_progress);
  } else {
    const std::uint64_t total = s.total_bytes;
    const std::uint64_t done = s.finished ? total : s.done_bytes;
    if (!checking && total > 0) {
      card.percent = text::progress_percent(done, total);
      card.fraction = capped_fraction(done, total);
    }
    if (total > 0) card.size_label = *format_progress_sizes(ByteProgress{done, total});
  }

  const bool uploading = s.phase == UploadPhase::uploading;
  if (uploading && !s.network_issue && s.rate_meter.has_rate()) {
    card.rate = text::format_rate(s.rate_meter.rate());
  }
  if (checking) {
    if (!s.current_path.empty()) card.detail_label = s.current_path;
  } else if (uploading) {
    card.detail_label =
        text::format_sending_progress(s.files_done, s.file_count, s.done_bytes, s.total_bytes);
  } else if (!s.running && !s.finished && s.started) {
    card.detail_label = translate(language, "transfer.keep_folder");
  }
  if (uploading) {
    const std::uint64_t left = s.total_bytes > s.done_bytes ? s.total_bytes - s.done_bytes : 0;
    card.remaining = translate(
        language, "transfer.remaining",
        {{"time", text::remaining_time_text(text::remaining_time(s.rate_meter, left))}});
  }
  if (checking) card.status = s.status_text;

  if (s.pausing) {
    card.notice = Notice{NoticeTone::info, translate(language, "transfer.pausing")};
  } else if (s.network_issue || (s.running && s.storage_refused)) {
    card.notice = Notice{NoticeTone::warning, s.status_text};
  } else if (uploading && s.running && s.cloud_path) {
    card.notice = Notice{NoticeTone::info,
                         translate(language, "progress.cloud_download", {{"path", *s.cloud_path}})};
  } else if (!s.finished && !s.running) {
    card.notice = s.notice;
  }

  card.moving = s.running && !s.pausing && !s.network_issue && (checking || uploading);
  for (const UploadFile& file : s.files) card.files.push_back(upload_file_row(s, file, card.moving));
  card.files_folded = s.finished;
  // A finished upload's worker may still be ending: there is nothing left to pause.
  card.can_pause = s.running && !s.pausing && !s.finished;
  card.can_resume = folder.has_value() && !arrival_refused(s) && !s.update_checking && !s.running &&
                    !s.finished;
  card.resume_label =
      translate(language, s.phase == UploadPhase::stopped ? "transfer.retry" : "folder.resume");
  card.pausing = s.pausing;
  if (s.ignored) {
    const std::vector<std::string> names = listed_file_names(s.ignored->paths, 3);
    card.ignored = Notice{NoticeTone::info, text::ignored_files_text(names, s.ignored->count)};
  }
  if (!s.finished) card.cloud = cloud_files_notice(language, s);
  return card;
}

ArrivalCard arrival_card(Language language, const UploadState& s) {
  ArrivalCard card;
  card.folder = source_folder_text(s).value_or("");
  card.message = translate(language, "arrival.message");
  if (s.arrival_progress) {
    const auto [verified, total] = *s.arrival_progress;
    card.percent = capped_percent(verified, total);
    card.fraction = capped_fraction(verified, total);
    card.size_label = format_progress_sizes(s.arrival_progress);
  }
  return card;
}

RefusedCard refused_card(Language language, const UploadState& s, bool at_arrival) {
  RefusedCard card;
  card.title = translate(language, at_arrival ? "refused.at_arrival" : "refused.before_upload");
  card.message = s.status_text;
  card.folder = source_folder_text(s);
  if (!at_arrival) {
    card.can_retry =
        card.folder.has_value() && !s.running && !s.update_checking && !s.refused_for_good;
    card.can_choose = !s.running && !s.started;
  }
  return card;
}

Card upload_card(Language language, const UploadState& s) {
  if (!s.record) return EmptyCard{};
  if (s.finished) return transfer_card(language, s);
  if (arrival_refused(s)) return refused_card(language, s, true);
  if (source_check_failed(s) || s.refused_unchecked) return refused_card(language, s, false);
  if (s.phase == UploadPhase::ready) return folder_card(language, s);
  if (s.phase == UploadPhase::verifying && s.arrival != StepState::interrupted) {
    return arrival_card(language, s);
  }
  // A begun upload goes on only from the folder it began from: while its
  // saved choice is known, a missing folder is waited for on the transfer
  // card; only without one does a folder choice help.
  if (s.running || (s.started && source_folder_text(s))) return transfer_card(language, s);
  return folder_card(language, s);
}

Artwork session_artwork(const UploadState& s) {
  Artwork artwork;
  artwork.generation = s.artwork_generation;
  if (s.record) {
    artwork.logo = s.logo;
    artwork.poster = s.poster;
    artwork.distributor_logo = s.distributor_logo;
  }
  return artwork;
}

View build_base_view(Language language, const UploadState& s) {
  View view;
  const std::string partner = s.record ? s.record->partner_name : std::string(kBrand);
  view.locale = language;
  view.texts = list_texts(language);
  view.window_title = s.record ? translate(language, "window.powered_by", {{"name", partner}})
                               : std::string(kBrand);
  view.identity.name = partner;
  if (s.release.environment == "preprod") {
    view.identity.environment = translate(language, "identity.preproduction");
  }
  view.steps = upload_steps(language, s);
  view.film = film_details(language, s);
  view.card = upload_card(language, s);
  view.footer = footer(language, s);
  view.screen = Screen::delivery;
  view.artwork_generation = s.artwork_generation;
  return view;
}

}  // namespace orvanta::view
