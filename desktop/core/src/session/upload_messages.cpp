// What comes back to an upload session on its channel, and its status file.
#include <algorithm>
#include <utility>

#include "base/src/unicode.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/state/session_files.h"
#include "desktop/core/src/text/format.h"
#include "desktop/core/src/text/refusal_text.h"
#include "desktop/core/src/text/translate.h"
#include "platform/src/read_file.h"

namespace orvanta::session {

namespace fs = std::filesystem;
using engine::TransferEvent;
using state::UploadStatus;
using view::NoticeTone;

namespace {

// Refusal details are cut to this many code points before they are read.
constexpr std::size_t kDetailCodePoints = 1024;

std::string_view cut_to_code_points(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80 && count++ == limit) return text.substr(0, i);
  }
  return text;
}

float ratio(std::uint64_t done, std::uint64_t total) {
  return static_cast<float>(done) / static_cast<float>(std::max<std::uint64_t>(total, 1));
}

bool is_blank(const std::optional<std::string>& text) {
  return !text || base::trim_white_space(*text).empty();
}

bool same_ignored(const std::optional<state::IgnoredFiles>& a,
                  const std::optional<state::IgnoredFiles>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->paths == b->paths && a->count == b->count);
}

// Equal in everything the status file says except the byte counts and the
// time.
bool same_but_counts(const state::SavedStatus& a, const state::SavedStatus& b) {
  return a.status == b.status && a.film == b.film && a.recipient == b.recipient &&
         a.refusal == b.refusal && a.before_upload == b.before_upload &&
         same_ignored(a.ignored, b.ignored) && a.facts == b.facts;
}

}  // namespace

bool UploadSession::drain_messages() {
  bool applied = false;
  while (auto message = channel_.receiver.try_receive()) {
    handle_message(std::move(*message));
    applied = true;
  }
  return applied;
}

void UploadSession::handle_message(SessionMessage message) {
  std::visit(
      [this](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, SessionMessage::Opened>) {
          apply_opened(*m.result);
        } else if constexpr (std::is_same_v<M, SessionMessage::Progress>) {
          if (!m.event.template get<TransferEvent::NetworkWaiting>()) fields_.network_issue.reset();
          if (!m.event.template get<TransferEvent::PartRefused>()) fields_.storage_refusal.reset();
          apply_progress(std::move(m.event));
        } else if constexpr (std::is_same_v<M, SessionMessage::WorkerStopped>) {
          apply_worker_stopped(m.clean);
        } else if constexpr (std::is_same_v<M, SessionMessage::AuthorizationUnavailable>) {
          fields_.authorization_unavailable = true;
        } else if constexpr (std::is_same_v<M, SessionMessage::StateUnreadable>) {
          fields_.state_unreadable = true;
        } else if constexpr (std::is_same_v<M, SessionMessage::FolderMissing>) {
          folder_missing_ = m;
        } else if constexpr (std::is_same_v<M, SessionMessage::FolderRefused>) {
          folder_refused_ = std::move(m);
        } else if constexpr (std::is_same_v<M, SessionMessage::UpdateChecked>) {
          apply_update_checked(m.result);
        } else {
          apply_artwork(m.result);
        }
      },
      message.value);
  persist_status();
}

void UploadSession::apply_opened(OpenResult& result) {
  fields_.job_running = false;
  // A pause asked while the opening ran (a close of the window) ends with it.
  fields_.pausing = false;
  if (auto* failure = std::get_if<ConnectFailure>(&result)) {
    lock_.reset();
    options_.reset();
    set_notice(NoticeTone::error, text::connect_failure_text(*failure));
    return;
  }
  SessionSummary& summary = std::get<SessionSummary>(result);
  next_request_generation();
  ++fields_.artwork_generation;
  fields_.logo.reset();
  fields_.poster.reset();
  fields_.poster_thumbnail.reset();
  fields_.distributor_logo.reset();
  fields_.notice.reset();
  const RemoteDeliveryState remote = summary.state;
  session_ = std::move(summary);

  if (options_) {
    options_->grant.reset();
    options_->folder = state::read_session_folder(options_->state);
    fields_.started = state::session_started(options_->state);
    fields_.folder_lost = fields_.started && options_->folder.empty();
  }
  fields_.phase = fields_.started ? UploadPhase::paused : UploadPhase::ready;
  fields_.status_text = text::current_text(fields_.started ? "session.found"
                                                           : "session.destination_confirmed");
  apply_saved_status();

  using K = RemoteDeliveryState::Kind;
  switch (remote.kind) {
    case K::received: apply_progress(TransferEvent{TransferEvent::DeliveryReceived{}}); break;
    case K::failed:
      apply_progress(TransferEvent{TransferEvent::ValidationFailed{remote.error, true}});
      break;
    case K::started:
    case K::verifying:
      if (!fields_.started) {
        fields_.notice = view::Notice{NoticeTone::info, text::current_text("session.already_started")};
      }
      break;
    case K::unknown:
    case K::not_started: break;
  }
  request_artwork();
}

void UploadSession::apply_worker_stopped(bool clean) {
  fields_.job_running = false;
  fields_.pausing = false;
  if (fields_.source_check_step == StepState::running) {
    fields_.source_check_step = StepState::interrupted;
  }
  if (fields_.arrival_step == StepState::running) fields_.arrival_step = StepState::interrupted;
  if (clean) return;
  const auto missing = std::exchange(folder_missing_, std::nullopt);
  const auto refused = std::exchange(folder_refused_, std::nullopt);
  if (missing && !missing->after_run) {
    // Nothing ran: the upload is as it was, and only the folder back in its
    // place (or another one, for an upload not begun) lets it go on.
    give_back_run_start(fields_, std::move(before_run_));
    show_folder_missing();
    return;
  }
  if (fields_.authorization_unavailable) {
    fields_.phase = UploadPhase::stopped;
    set_notice(NoticeTone::error, text::current_text("error.authorization_unavailable"));
  } else if (fields_.state_unreadable) {
    // The run stops; its warning says to mend the file's rights before
    // trying again.
    fields_.phase = UploadPhase::stopped;
    set_notice(NoticeTone::warning, text::current_text("session.unreadable"));
  } else if (!fields_.failure_shown) {
    fields_.phase = UploadPhase::stopped;
    if (missing) {
      show_folder_missing();
    } else if (refused) {
      show_folder_refused(*refused);
    } else {
      set_notice(NoticeTone::warning,
                 fields_.storage_refusal
                     ? text::storage_refused_text(*fields_.storage_refusal, false)
                     : text::current_text("progress.interrupted"));
    }
  }
}

void UploadSession::show_folder_missing() {
  fields_.folder_lost = true;
  const std::string folder = options_ ? options_->folder.string() : std::string();
  set_notice(NoticeTone::error,
             text::current_text(fields_.started ? "folder.missing_begun" : "folder.missing",
                                {{"path", folder}}));
}

void UploadSession::show_folder_refused(const SessionMessage::FolderRefused& refused) {
  if (!refused.same_place && options_) {
    // The saved choice leads elsewhere (a link that now points to another
    // folder): a new choice of the folder the upload began from helps.
    options_->folder.clear();
    fields_.folder_lost = true;
  }
  set_notice(NoticeTone::error, text::current_text("folder.begun_from", {{"path", refused.bound}}));
}

void UploadSession::apply_update_checked(UpdateCheckResult& result) {
  fields_.update_checking = false;
  if (!result) {
    fields_.update_state = UpdateState::unavailable;
    return;
  }
  fields_.update_offer = std::move(*result);
  fields_.update_state = fields_.update_offer ? UpdateState::available : UpdateState::latest;
}

void UploadSession::write_started_marker() {
  if (!options_) return;
  // Without the marker a restart would let the folder change under a begun
  // upload: stop the run rather than go on.
  if (!state::write_session_started(options_->state)) pause_flag_->store(true);
}

void UploadSession::apply_progress(TransferEvent event) {
  const auto* upload = event.get<TransferEvent::UploadProgress>();
  if (!event.get<TransferEvent::SourceHashProgress>() &&
      !event.get<TransferEvent::SourceCloudDownload>() &&
      !event.get<TransferEvent::NetworkWaiting>() && !event.get<TransferEvent::NetworkRestored>()) {
    fields_.hash_progress.reset();
    if (!(upload && fields_.cloud_download_path == upload->path)) {
      fields_.cloud_download_path.reset();
    }
  }
  const auto now = env_.clocks.monotonic();
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, TransferEvent::SourceCheckStarted>) {
          fields_.source_check_step = StepState::running;
          fields_.phase = UploadPhase::preparing;
          fields_.status_text = text::current_text("progress.source_check");
        } else if constexpr (std::is_same_v<E, TransferEvent::SourceCheckPassed>) {
          fields_.source_check_step = StepState::done;
        } else if constexpr (std::is_same_v<E, TransferEvent::SourceCheckSkipped>) {
          fields_.source_check_step = StepState::skipped;
        } else if constexpr (std::is_same_v<E, TransferEvent::SourceHashProgress>) {
          fields_.source_check_step = StepState::running;
          fields_.phase = UploadPhase::preparing;
          fields_.current_path = e.path;
          fields_.fraction = ratio(e.done_bytes, e.total_bytes);
          fields_.hash_progress = {e.done_bytes, e.total_bytes};
          if (fields_.cloud_download_path && *fields_.cloud_download_path != e.path) {
            fields_.cloud_download_path.reset();
          }
          fields_.status_text = fields_.cloud_download_path
                                    ? text::current_text("progress.cloud_download", {{"path", e.path}})
                                    : text::current_text("progress.source_hashes");
        } else if constexpr (std::is_same_v<E, TransferEvent::ScanProgress>) {
          fields_.phase = UploadPhase::preparing;
          fields_.current_path = e.path;
          fields_.fraction = ratio(e.done_bytes, e.total_bytes);
          fields_.status_text = text::current_text(fields_.source_check_step == StepState::running
                                                       ? "progress.source_files"
                                                       : "progress.folder_files");
        } else if constexpr (std::is_same_v<E, TransferEvent::InventoryReady>) {
          fields_.started = true;
          write_started_marker();
          fields_.rate_meter = {};
          fields_.rate_meter.start(now);
          fields_.files = upload_file_records(std::move(e.files));
          fields_.file_count = e.file_count;
          fields_.total_bytes = e.total_bytes;
          fields_.fraction = 0;
          fields_.status_text = text::translate_count(
              "transfer.files", e.file_count, {{"size", text::format_size(e.total_bytes)}});
        } else if constexpr (std::is_same_v<E, TransferEvent::FactsReady>) {
          fields_.facts = std::move(e.facts);
        } else if constexpr (std::is_same_v<E, TransferEvent::InventoryIgnored>) {
          fields_.ignored = std::move(e);
        } else if constexpr (std::is_same_v<E, TransferEvent::InventoryInCloud>) {
          fields_.cloud_files = {e.count, e.bytes};
        } else if constexpr (std::is_same_v<E, TransferEvent::SourceCloudDownload>) {
          fields_.current_path = e.path;
          fields_.cloud_download_path = e.path;
          fields_.status_text = text::current_text("progress.cloud_download", {{"path", e.path}});
        } else if constexpr (std::is_same_v<E, TransferEvent::UploadProgress>) {
          fields_.phase = UploadPhase::uploading;
          fields_.rate_meter.sample(e.sent_bytes, now);
          auto file = std::find_if(fields_.files.begin(), fields_.files.end(),
                                   [&](const FileProgress& f) { return f.path == e.path; });
          if (file != fields_.files.end()) {
            file->sent = std::min(e.file_completed_bytes, file->size);
            file->touched = true;
          }
          fields_.completed_bytes = e.completed_bytes;
          fields_.total_bytes = e.total_bytes;
          fields_.files_done = e.completed_files;
          fields_.file_count = e.file_count;
          fields_.current_path = e.path;
          fields_.fraction = ratio(e.completed_bytes, e.total_bytes);
          fields_.status_text = text::format_sending_progress(e.completed_files, e.file_count,
                                                              e.completed_bytes, e.total_bytes);
        } else if constexpr (std::is_same_v<E, TransferEvent::ValidationFailed>) {
          apply_validation_failed(e);
        } else if constexpr (std::is_same_v<E, TransferEvent::PartRefused>) {
          fields_.storage_refusal = e.http_status;
          fields_.status_text = text::storage_refused_text(e.http_status, e.retrying);
        } else if constexpr (std::is_same_v<E, TransferEvent::ArrivalCheckStarted>) {
          fields_.arrival_progress.reset();
          if (e.total != 0) fields_.arrival_progress = {e.verified_bytes, e.total};
          fields_.arrival_step = StepState::running;
          fields_.phase = UploadPhase::verifying;
          fields_.current_path.clear();
          fields_.status_text = text::current_text("progress.verifying");
        } else if constexpr (std::is_same_v<E, TransferEvent::DeliveryReceived>) {
          fields_.arrival_step = StepState::done;
          fields_.phase = UploadPhase::received;
          fields_.current_path.clear();
          fields_.received = true;
          fields_.fraction = 1;
          fields_.status_text = text::current_text("progress.received");
        } else if constexpr (std::is_same_v<E, TransferEvent::TransferPaused>) {
          fields_.phase = UploadPhase::paused;
          fields_.status_text = text::current_text("progress.paused");
        } else if constexpr (std::is_same_v<E, TransferEvent::NetworkWaiting>) {
          fields_.network_issue = e.issue;
          fields_.status_text = text::network_waiting_text(e.issue, e.retry_in_secs);
        } else {
          static_assert(std::is_same_v<E, TransferEvent::NetworkRestored>);
          fields_.status_text = text::current_text("network.restored");
        }
      },
      event.value);
}

void UploadSession::apply_validation_failed(const TransferEvent::ValidationFailed& failed) {
  if (failed.detail == "dcp_too_large_for_kind") {
    fields_.source_check_step = StepState::failed;
    fields_.refused_before_upload = true;
    fields_.failure_shown = true;
    fields_.phase = UploadPhase::stopped;
    fields_.status_text = text::too_large_refusal_text(size_limit_, fields_.facts.dcp_bytes);
    fields_.refusal = fields_.status_text;
    return;
  }
  const bool check_done = fields_.source_check_step == StepState::done;
  if (failed.at_arrival) {
    fields_.arrival_step = StepState::failed;
  } else if (source_check_) {
    fields_.source_check_step = StepState::failed;
  } else {
    fields_.source_check_step = StepState::skipped;
    fields_.transfer_failed = true;
  }
  fields_.failure_shown = true;
  fields_.phase = UploadPhase::stopped;

  const std::string_view detail = cut_to_code_points(failed.detail, kDetailCodePoints);
  const std::string reason = text::refusal_reason_text(detail);
  const std::optional<std::string> technical = text::refusal_technical_text(detail);
  std::string line;
  if (failed.at_arrival) {
    if (technical) {
      line = text::current_text(check_done ? "refusal.altered_in_transfer"
                                           : "refusal.corrupted_unchecked") +
             "\n" + *technical;
    } else {
      line = text::destination_refusal_text(reason);
    }
  } else if (source_check_) {
    line = technical ? text::current_text("refusal.source_corrupted") + "\n" + *technical
                     : text::refusal_sentence("refusal.source", text::capitalize_first(reason));
  } else {
    line = text::refusal_sentence("refusal.upload", reason);
  }
  fields_.status_text = line;
  if (failed.at_arrival) fields_.refusal = std::move(line);
}

std::optional<state::SavedStatus> UploadSession::saved_status() const {
  if (!session_) return std::nullopt;
  const std::optional<UploadStatus> status = upload_status();
  if (!status) return std::nullopt;
  state::SavedStatus saved;
  const engine::BusinessContext& context = session_->context;
  if (!is_blank(context.film)) saved.film = context.film;
  saved.recipient = is_blank(context.recipient_name) ? session_->company.name
                                                     : *context.recipient_name;
  saved.total_bytes = fields_.total_bytes;
  saved.completed_bytes = fields_.completed_bytes;
  saved.status = *status;
  if (*status == UploadStatus::refused) saved.refusal = fields_.refusal;
  saved.before_upload = fields_.refused_before_upload;
  saved.ignored = fields_.ignored;
  saved.facts = fields_.facts;
  saved.updated_at = unix_seconds_or_zero(env_.clocks.wall());
  return saved;
}

void UploadSession::apply_saved_status() {
  if (!options_) return;
  auto read = state::read_saved_status(options_->state);
  status_file_blocked_ = false;
  if (!read) {
    if (platform::file_trouble(read.error()) == platform::FileTrouble::unreadable) {
      // The file may hold what is kept nowhere else (a refusal, a finished
      // upload): nothing derived from the live state may replace it.
      status_file_blocked_ = true;
      set_notice(view::NoticeTone::warning, text::current_text("session.unreadable"));
    } else {
      // Damaged: kept beside under a new name; the next write starts afresh.
      (void)platform::set_aside_damaged_file(state::status_file_path(options_->state));
    }
    return;
  }
  if (!*read) return;
  state::SavedStatus saved = std::move(**read);
  if (saved.status == UploadStatus::running || saved.status == UploadStatus::waiting_network ||
      saved.status == UploadStatus::verifying) {
    saved.status = UploadStatus::paused;
  }
  fields_.total_bytes = saved.total_bytes;
  fields_.completed_bytes = std::min(saved.completed_bytes, saved.total_bytes);
  fields_.fraction = ratio(fields_.completed_bytes, fields_.total_bytes);
  switch (saved.status) {
    case UploadStatus::interrupted: fields_.phase = UploadPhase::stopped; break;
    case UploadStatus::received:
      fields_.arrival_step = StepState::done;
      fields_.phase = UploadPhase::received;
      fields_.received = true;
      fields_.fraction = 1;
      fields_.status_text = text::current_text("progress.received");
      break;
    case UploadStatus::refused:
      fields_.failure_shown = true;
      fields_.phase = UploadPhase::stopped;
      if (saved.before_upload) {
        fields_.source_check_step = StepState::failed;
        fields_.refused_before_upload = true;
        fields_.status_text = saved.refusal.value_or("");
        fields_.refusal = saved.refusal;
      } else {
        fields_.arrival_step = StepState::failed;
        fields_.status_text = saved.refusal ? *saved.refusal
                                            : text::current_text("refusal.destination_default");
        fields_.refusal = fields_.status_text;
      }
      break;
    default: break;
  }
  fields_.ignored = saved.ignored;
  fields_.facts = saved.facts;
  last_saved_ = std::move(saved);
}

bool UploadSession::status_file_writable() {
  if (!status_file_blocked_) return true;
  auto read = state::read_saved_status(options_->state);
  if (!read && platform::file_trouble(read.error()) == platform::FileTrouble::unreadable) {
    return false;
  }
  // Readable again: what it holds comes first. A running job keeps its live
  // state and only compares against the file from now on.
  if (fields_.job_running) {
    status_file_blocked_ = false;
    if (read && *read) last_saved_ = std::move(**read);
  } else {
    fields_.notice.reset();
    apply_saved_status();
  }
  return !status_file_blocked_;
}

void UploadSession::persist_status() {
  if (!options_ || !status_file_writable()) return;
  std::optional<state::SavedStatus> record = saved_status();
  if (!record) return;
  const auto now = env_.clocks.monotonic();
  bool write = !last_saved_;
  if (!write) {
    const bool due = !last_saved_at_ || (now >= *last_saved_at_ &&
                                         now - *last_saved_at_ >= std::chrono::seconds(60));
    if (!same_but_counts(*record, *last_saved_)) {
      write = true;
    } else if (record->status == UploadStatus::running &&
               (record->total_bytes != last_saved_->total_bytes ||
                record->completed_bytes != last_saved_->completed_bytes)) {
      if (record->total_bytes == 0) {
        write = due;
      } else {
        const std::uint64_t grown = record->completed_bytes > last_saved_->completed_bytes
                                        ? record->completed_bytes - last_saved_->completed_bytes
                                        : 0;
        write = due || !below_one_percent(grown, record->total_bytes);
      }
    }
  }
  if (!write) return;
  if (!state::write_saved_status(options_->state, *record)) return;
  last_saved_ = std::move(record);
  last_saved_at_ = now;
}

}  // namespace orvanta::session
