// The upload session's operations: construction, restore, open, folder
// choice, start, pause, update check, the derived status and the engine
// options. Messages, the status file and artwork are in their own files.
#include "desktop/core/src/session/upload_session.h"

#include <system_error>
#include <utility>

#include "desktop/core/src/session/session_jobs.h"
#include "desktop/core/src/state/session_files.h"
#include "base/src/unicode.h"
#include "desktop/core/src/text/translate.h"
#include "platform/src/read_file.h"
#include "uploader/src/engine/state_files.h"
#include "uploader/src/engine/upload/state_db.h"

namespace orvanta::session {

namespace fs = std::filesystem;
using state::UploadStatus;
using view::NoticeTone;

std::vector<FileProgress> upload_file_records(std::vector<engine::ManifestEntry>&& files) {
  std::vector<FileProgress> records;
  records.reserve(files.size());
  for (auto& file : files) records.push_back({std::move(file.path), file.size, 0, false});
  files.clear();
  return records;
}

UploadSession::UploadSession(fs::path data_dir, ClientConfig config, WakeCallback wake,
                             std::shared_ptr<state::BusyGuard> busy,
                             std::shared_ptr<updater::UpdateChecker> updater,
                             SessionEnvironment environment)
    : data_dir_(std::move(data_dir)),
      config_(std::move(config)),
      wake_(std::move(wake)),
      busy_(std::move(busy)),
      updater_(std::move(updater)),
      env_(std::move(environment)),
      channel_(base::Channel<SessionMessage>::open(kSessionChannelCapacity)),
      pause_flag_(std::make_shared<std::atomic<bool>>(false)) {
  ORVANTA_CHECK(busy_ != nullptr);
}

fs::path UploadSession::base_path() const { return options_ ? options_->state : fs::path(); }

engine::UploadOptions UploadSession::upload_options(const fs::path& base_path,
                                                    const fs::path& folder,
                                                    std::optional<std::string> invitation_id) const {
  engine::UploadOptions options;
  options.client = "desktop " + config_.version;
  if (config_.build) options.client += " build " + *config_.build;
  options.state = base_path;
  options.folder = folder;
  options.central_url = config_.service_url;
  if (invitation_id) options.invitation_id = std::move(*invitation_id);
  options.allow_http = config_.allow_http;
  options.local_validation = true;
  return options;
}

RestoreResult UploadSession::restore(std::string_view id) {
  if (!is_lowercase_uuid(id)) return RestoreResult::unreadable;
  const fs::path base = data_dir_ / (std::string(id) + ".sqlite");
  auto record = engine::load_saved_session(base);
  if (!record) {
    if (platform::file_trouble(record.error()) != platform::FileTrouble::damaged) {
      return RestoreResult::unreadable;
    }
    // Kept under a new name, never deleted; without it no token is known,
    // so the upload starts again from its delivery.
    (void)platform::set_aside_damaged_file(engine::session_file_path(base));
    return RestoreResult::damaged;
  }
  auto lock = platform::lock_session_file(base);
  if (!lock) {
    if (lock.error().is<platform::LockHeldElsewhere>()) return RestoreResult::held_elsewhere;
    set_notice(NoticeTone::error, lock_failure_text(lock.error(), {}, data_dir_));
    return RestoreResult::unwritable;
  }
  lock_ = std::move(*lock);
  state::remove_upload_temp_files(base);

  const fs::path folder = state::read_session_folder(base);
  fields_.started = state::session_started(base);
  fields_.folder_lost = fields_.started && folder.empty();
  options_ = upload_options(base, folder, std::nullopt);
  fields_.phase = fields_.started ? UploadPhase::paused : UploadPhase::ready;
  session_ = std::move(*record);
  fields_.status_text = text::current_text("session.restored");
  apply_saved_status();
  request_artwork();
  return RestoreResult::restored;
}

void UploadSession::open(std::string_view id, std::optional<engine::Grant> grant) {
  if (id.size() != 36 || busy() || session_) return;
  if (!is_lowercase_uuid(id)) return;
  const fs::path base = data_dir_ / (std::string(id) + ".sqlite");
  engine::UploadOptions options = upload_options(base, fs::path(), std::string(id));
  options.grant = std::move(grant);

  state::BusyRegistration registration = state::try_acquire_busy(busy_);
  auto lock = platform::lock_session_file(base);
  if (!lock) {
    const bool held = lock.error().is<platform::LockHeldElsewhere>();
    set_notice(held ? NoticeTone::warning : NoticeTone::error,
               lock_failure_text(lock.error(), "list.held_elsewhere", data_dir_));
    return;  // the registration is given back here
  }
  lock_ = std::move(*lock);
  state::remove_upload_temp_files(base);
  options_ = options;
  fields_.job_running = true;
  set_notice(NoticeTone::info, text::current_text("list.opening"));

  OpenJob job{std::move(options),          data_dir_,        std::string(id),
              std::move(registration),     channel_.sender,  wake_,
              env_.engine.fetch_delivery_state};
  start_job([job = std::make_shared<OpenJob>(std::move(job))]() mutable {
    run_open_session_job(std::move(*job));
  });
}

bool UploadSession::state_takes_folder(const fs::path& folder) {
  auto refusing = engine::UploadState::refusing_folder(options_->state, folder);
  if (!refusing) {
    set_notice(NoticeTone::error, text::current_text(platform::is_unreadable_file(refusing.error())
                                                         ? "session.unreadable"
                                                         : "folder.save_failed"));
    return false;
  }
  if (!*refusing) return true;
  std::error_code error;
  if (!fs::is_directory(folder, error) && names_bound_folder(folder, **refusing)) {
    // The folder it began from, chosen while it is still away.
    set_notice(NoticeTone::error,
               text::current_text("folder.missing_begun", {{"path", folder.string()}}));
  } else {
    set_notice(NoticeTone::error, text::current_text("folder.begun_from", {{"path", **refusing}}));
  }
  return false;
}

void UploadSession::folder_chosen(const std::optional<fs::path>& folder) {
  if (fields_.received || !options_ || !folder) return;
  // A begun upload keeps its folder, unless the saved one was lost (an empty
  // or damaged <id>.folder, or a folder no longer there); even then it takes
  // back only the folder its engine state is bound to.
  if (fields_.started && !fields_.folder_lost) return;
  if (fields_.job_running) {
    set_notice(NoticeTone::warning, text::current_text("folder.not_kept"));
    return;
  }
  // Paths are kept as UTF-8 text; a name that is not valid UTF-8 cannot be.
  std::string utf8;
  try {
    const std::u8string text = folder->u8string();
    utf8.assign(text.begin(), text.end());
  } catch (...) {
    set_notice(NoticeTone::error, text::current_text("folder.path_unusable"));
    return;
  }
  if (!base::is_valid_utf8(utf8)) {
    set_notice(NoticeTone::error, text::current_text("folder.path_unusable"));
    return;
  }
  if (!state_takes_folder(*folder)) return;
  if (auto saved = state::write_session_folder(base_path(), utf8); !saved) {
    // A saved choice that cannot be read is kept, and said so as for every
    // file of the transfer that cannot be read.
    set_notice(NoticeTone::error, text::current_text(platform::is_unreadable_file(saved.error())
                                                         ? "session.unreadable"
                                                         : "folder.save_failed"));
    return;
  }
  options_->folder = *folder;
  fields_.folder_lost = false;
  fields_.notice.reset();
  fields_.ignored.reset();
  fields_.cloud_files.reset();
  fields_.files.clear();
  fields_.facts = {};
  fields_.source_check_step = StepState::pending;
  fields_.arrival_step = StepState::pending;
  fields_.failure_shown = false;
  fields_.transfer_failed = false;
  fields_.refused_before_upload = false;
  fields_.refusal.reset();
  fields_.phase = UploadPhase::ready;
  fields_.fraction = 0;
  fields_.current_path.clear();
  fields_.status_text = text::current_text("folder.selected");
  // A refusal the new folder cleared must not come back after a restart.
  persist_status();
}

namespace {

// Calls `each(member, value)` for every field a run's start sets, with the
// value it takes then: one list for setting them and for giving them back.
template <class Each>
void run_start_fields(Each&& each) {
  each(&UploadFields::failure_shown, false);
  each(&UploadFields::transfer_failed, false);
  each(&UploadFields::authorization_unavailable, false);
  each(&UploadFields::state_unreadable, false);
  each(&UploadFields::storage_refusal, std::optional<std::uint16_t>());
  each(&UploadFields::notice, std::optional<view::Notice>());
  each(&UploadFields::ignored, std::optional<state::IgnoredFiles>());
  each(&UploadFields::cloud_files, std::optional<std::pair<std::uint64_t, std::uint64_t>>());
  each(&UploadFields::cloud_download_path, std::optional<std::string>());
  each(&UploadFields::source_check_step, StepState::pending);
  each(&UploadFields::arrival_step, StepState::pending);
  each(&UploadFields::job_running, true);
  each(&UploadFields::pausing, false);
  each(&UploadFields::received, false);
  each(&UploadFields::phase, UploadPhase::preparing);
  each(&UploadFields::current_path, std::string());
  each(&UploadFields::fraction, 0.0f);
  each(&UploadFields::status_text, text::current_text("progress.scanning"));
}

}  // namespace

void begin_run(UploadFields& fields) {
  run_start_fields([&](auto member, auto value) { fields.*member = std::move(value); });
}

UploadFields run_start_copy(const UploadFields& fields) {
  UploadFields copy;
  run_start_fields([&](auto member, const auto&) { copy.*member = fields.*member; });
  return copy;
}

void give_back_run_start(UploadFields& fields, UploadFields&& before) {
  run_start_fields([&](auto member, const auto&) { fields.*member = std::move(before.*member); });
}

void UploadSession::start() {
  if (busy() || fields_.received || fields_.arrival_step == StepState::failed ||
      fields_.refused_before_upload || !options_) {
    return;
  }
  engine::UploadOptions options = *options_;
  if (options.folder.empty()) return;
  options.local_validation = source_check_;
  options.max_dcp_bytes.reset();
  if (size_limit_) options.max_dcp_bytes = size_limit_->max_bytes;
  state::BusyRegistration registration = state::try_acquire_busy(busy_);

  folder_missing_.reset();
  folder_refused_.reset();
  before_run_ = run_start_copy(fields_);
  pause_flag_->store(false);
  begin_run(fields_);
  persist_status();

  UploadJob job{std::move(options), pause_flag_, std::move(registration), channel_.sender, wake_,
                env_.engine.run_upload};
  start_job([job = std::make_shared<UploadJob>(std::move(job))]() mutable {
    run_upload_job(std::move(*job));
  });
}

void UploadSession::pause() {
  if (!fields_.job_running || fields_.pausing) return;
  pause_flag_->store(true);
  fields_.pausing = true;
}

void UploadSession::check_updates() {
  if (fields_.update_checking || !updater_) return;
  fields_.update_checking = true;
  fields_.update_offer.reset();
  fields_.update_state = UpdateState::checking;
  start_job([checker = updater_, sender = channel_.sender, wake = wake_]() mutable {
    run_update_check_job(std::move(checker), std::move(sender), std::move(wake));
  });
}

void UploadSession::set_notice(NoticeTone tone, std::string text) {
  fields_.status_text = text;
  fields_.notice = view::Notice{tone, std::move(text)};
}

void UploadSession::set_error_notice(std::string text) {
  set_notice(NoticeTone::error, std::move(text));
}

std::optional<UploadStatus> UploadSession::upload_status() const {
  if (!session_) return std::nullopt;
  if (fields_.received) return UploadStatus::received;
  if (fields_.arrival_step == StepState::failed || fields_.refused_before_upload) {
    return UploadStatus::refused;
  }
  if (fields_.job_running) {
    if (fields_.network_issue) return UploadStatus::waiting_network;
    if (fields_.phase == UploadPhase::verifying) return UploadStatus::verifying;
    return UploadStatus::running;
  }
  if (fields_.phase == UploadPhase::stopped) return UploadStatus::interrupted;
  return fields_.started ? UploadStatus::paused : UploadStatus::not_started;
}

StatusSnapshot UploadSession::status_snapshot(
    std::string_view delivery_id, const std::optional<state::SavedStatus>& startup_status) const {
  StatusSnapshot snapshot;
  snapshot.saved = saved_status();
  if (!session_) snapshot.saved = startup_status;
  snapshot.id = std::string(delivery_id);
  if (session_) snapshot.arrival_progress = fields_.arrival_progress;
  snapshot.pausing = fields_.pausing;
  snapshot.idle = session_.has_value() && !fields_.job_running;
  snapshot.unfinished = !snapshot.saved || (snapshot.saved->status != UploadStatus::received &&
                                            snapshot.saved->status != UploadStatus::refused);
  return snapshot;
}

}  // namespace orvanta::session
