// The download session: restore, start, the engine's events, the worker's
// end, the record file, the service's view and the session files.
#include "desktop/core/src/session/download_session.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "desktop/core/src/state/session_files.h"
#include "desktop/core/src/text/translate.h"
#include "platform/src/read_file.h"
#include "uploader/src/engine/download/state_db.h"

namespace orvanta::session {

namespace fs = std::filesystem;
using state::DownloadStatus;
namespace ev = engine::download_events;

namespace {

std::optional<DownloadStatus> status_of(DownloadState state) {
  switch (state) {
    case DownloadState::downloading: return DownloadStatus::running;
    case DownloadState::waiting: return DownloadStatus::waiting;
    case DownloadState::verifying: return DownloadStatus::verifying;
    case DownloadState::paused: return DownloadStatus::paused;
    case DownloadState::interrupted: return DownloadStatus::interrupted;
    case DownloadState::completed: return DownloadStatus::completed;
    case DownloadState::revoked: return DownloadStatus::revoked;
    case DownloadState::expired: return DownloadStatus::expired;
    case DownloadState::import_failed: return DownloadStatus::import_failed;
    case DownloadState::ready:
    case DownloadState::choosing_destination: return std::nullopt;
  }
  return std::nullopt;
}

// No run survives a restart: what was under way comes back paused.
DownloadState restored_state(DownloadStatus status) {
  switch (status) {
    case DownloadStatus::interrupted: return DownloadState::interrupted;
    case DownloadStatus::completed: return DownloadState::completed;
    case DownloadStatus::revoked: return DownloadState::revoked;
    case DownloadStatus::expired: return DownloadState::expired;
    default: return DownloadState::paused;
  }
}

bool is_final(DownloadState state) {
  return state == DownloadState::completed || state == DownloadState::revoked ||
         state == DownloadState::expired;
}

}  // namespace

std::vector<DownloadFile> download_file_records(std::span<const engine::ShareFile> files) {
  std::vector<DownloadFile> records;
  records.reserve(files.size());
  for (const auto& file : files) {
    records.push_back({file.path, file.size, 0, false, file.state == "ready"});
  }
  return records;
}

std::vector<fs::path> database_file_paths(const fs::path& database,
                                          std::span<const std::string_view> suffixes) {
  std::vector<fs::path> paths;
  paths.reserve(suffixes.size());
  for (std::string_view suffix : suffixes) {
    fs::path path = database;
    path += suffix;
    paths.push_back(std::move(path));
  }
  return paths;
}

DownloadSession::DownloadSession(std::string id, const fs::path& data_dir,
                                 std::shared_ptr<service::ServiceClient> client,
                                 SessionEnvironment environment)
    : id_(std::move(id)),
      valid_id_(is_lowercase_uuid(id_)),
      env_(std::move(environment)),
      channel_(base::Channel<DownloadEvent>::open(kSessionChannelCapacity)),
      client_(std::move(client)),
      free_space_(free_space_query),
      busy_guard_(std::make_shared<state::BusyGuard>()),
      stop_(std::make_shared<std::atomic<bool>>(false)) {
  if (client_) {
    token_ = [client = client_] { return client->access_token(); };
  }
  if (!valid_id_) return;
  database_path_ = data_dir / (id_ + ".download.sqlite");
  restore_record();
}

void DownloadSession::restore_record() {
  auto read = state::read_saved_download(database_path_);
  if (!read) {
    if (platform::file_trouble(read.error()) == platform::FileTrouble::unreadable) {
      // It may hold the only trace of this download: nothing replaces it
      // until it reads again.
      record_blocked_ = true;
      stored_error_ = text::current_text("session.unreadable");
    } else if (platform::set_aside_damaged_file(companion("json"))) {
      // The download no longer knows its folder: say why it asks again.
      stored_error_ = text::current_text("session.download_damaged");
    }
    return;
  }
  if (!*read) return;
  state::SavedDownload record = std::move(**read);
  title_ = record.title;
  sender_ = record.sender;
  destination_ = record.destination;
  bytes_ = record.bytes;
  total_bytes_ = record.total_bytes;
  state_ = restored_state(record.status);
  if (state_ == DownloadState::interrupted) {
    failure_ = failure_from_reason(record.reason);
    missing_bytes_ = record.missing_bytes;
  }
  last_saved_ = std::move(record);
  if (is_final(state_)) remove_session_files();
}

void DownloadSession::set_handles(std::shared_ptr<state::BusyGuard> busy, WakeCallback wake) {
  if (busy) busy_guard_ = std::move(busy);
  wake_ = std::move(wake);
}

fs::path DownloadSession::companion(std::string_view extension) const {
  fs::path path = database_path_;
  path.replace_extension(extension);
  return path;
}

void DownloadSession::update_labels(std::optional<std::string> title,
                                    std::optional<std::string> sender) {
  if (title) title_ = std::move(title);
  if (sender) sender_ = std::move(sender);
}

void DownloadSession::set_remote_state(std::string state) {
  remote_state_ = std::move(state);
  if (*remote_state_ == "downloading" || *remote_state_ == "pending") reopen();
}

void DownloadSession::reopen() {
  if (busy_) return;
  if (state_ != DownloadState::revoked && state_ != DownloadState::expired) return;
  state_ = destination_ ? DownloadState::paused : DownloadState::ready;
  stored_error_.reset();
  failure_.reset();
  persist(true);
}

void DownloadSession::mark_unavailable() {
  if (busy_ || state_ == DownloadState::completed) return;
  choice_.reset();
  state_ = remote_state_ == "revoked" ? DownloadState::revoked : DownloadState::expired;
  persist(true);
  // A preparation of this program may be writing the engine's session file
  // under the lock: the files go once it has ended.
  if (preparing_) {
    removal_owed_ = true;
  } else {
    remove_session_files();
  }
}

void DownloadSession::set_preparing(bool preparing) {
  preparing_ = preparing;
  if (preparing_) return;
  if (std::exchange(record_owed_, false)) persist(true);
  if (std::exchange(removal_owed_, false) && is_final(state_)) remove_session_files();
}

std::optional<std::string> DownloadSession::error_text() const {
  if (stored_error_) return stored_error_;
  if (failure_) return download_failure_text(*failure_);
  return std::nullopt;
}

void DownloadSession::start() {
  if (busy_ || choice_ || state_ == DownloadState::completed || state_ == DownloadState::revoked ||
      !valid_id_ || !destination_) {
    return;
  }
  state::BusyRegistration registration = state::try_acquire_busy(busy_guard_);
  auto lock = platform::lock_session_file(database_path_);
  if (!lock) {
    stored_error_ =
        lock_failure_text(lock.error(), "list.last_held_elsewhere", database_path_.parent_path());
    return;  // the registration is given back here
  }
  lock_ = std::move(*lock);
  state::remove_download_temp_files(database_path_);
  reset_foreign_database();

  stored_error_.reset();
  failure_.reset();
  missing_bytes_.reset();
  waiting_cause_.reset();
  stop_->store(false);
  busy_ = true;
  stopping_ = false;
  state_ = DownloadState::downloading;
  last_saved_.reset();
  rate_ = {};
  // A resumed run finds bytes on disk: only what this run moves is a rate.
  rate_.start_resumed(env_.clocks.monotonic());
  persist(true);

  engine::DownloadOptions options;
  if (client_) {
    options.central_url = client_->base_url();
    options.allow_http = client_->allow_http();
  }
  options.download_id = id_;
  options.dcp_folder = *destination_;
  options.state_path = database_path_;
  DownloadJob job{std::move(options), stop_,  std::move(registration), channel_.sender,
                  wake_,              token_, env_.engine.run_download};
  start_job([job = std::make_shared<DownloadJob>(std::move(job))]() mutable {
    run_download_job(std::move(*job));
  });
}

void DownloadSession::request_stop() {
  if (!busy_ || stopping_) return;
  stop_->store(true);
  stopping_ = true;
}

bool DownloadSession::drain_events() {
  bool applied = false;
  while (auto event = channel_.receiver.try_receive()) {
    applied = true;
    if (auto* finished = std::get_if<WorkerFinished>(&*event)) {
      apply_worker_finished(std::move(finished->failure));
    } else {
      apply_event(std::move(std::get<engine::DownloadRunEvent>(*event)));
    }
  }
  return applied;
}

DownloadFile& DownloadSession::row_of(const std::string& path, std::uint64_t size_if_new) {
  auto row = std::find_if(files_.begin(), files_.end(),
                          [&](const DownloadFile& f) { return f.path == path; });
  if (row != files_.end()) return *row;
  files_.push_back({path, size_if_new, 0, false, false});
  return files_.back();
}

void DownloadSession::apply_event(engine::DownloadRunEvent event) {
  if (state_ == DownloadState::completed || state_ == DownloadState::revoked) return;
  if (!std::holds_alternative<ev::NetworkWaiting>(event)) waiting_cause_.reset();
  std::visit(
      [this](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ev::Waiting>) {
          state_ = DownloadState::waiting;
        } else if constexpr (std::is_same_v<E, ev::Progress>) {
          state_ = DownloadState::downloading;
          bytes_ = e.bytes_done;
          total_bytes_ = e.total_bytes;
          files_done_ = e.files_done;
          file_count_ = e.file_count;
          DownloadFile& row = row_of(e.path, e.file_size);
          row.done = e.file_bytes_done;
          row.ready = true;
          rate_.sample(e.bytes_done, env_.clocks.monotonic());
        } else if constexpr (std::is_same_v<E, ev::FileDownloaded>) {
          DownloadFile& row = row_of(e.path, 0);
          row.done = row.size;
          row.finished = true;
          row.ready = true;
        } else if constexpr (std::is_same_v<E, ev::ChecksumRetry>) {
          auto row = std::find_if(files_.begin(), files_.end(),
                                  [&](const DownloadFile& f) { return f.path == e.path; });
          if (row != files_.end()) row->done = 0;
        } else if constexpr (std::is_same_v<E, ev::Verifying>) {
          verification_ = {std::min(e.done_bytes, e.total_bytes), e.total_bytes};
          state_ = DownloadState::verifying;
        } else if constexpr (std::is_same_v<E, ev::Completed>) {
          bytes_ = total_bytes_;
          state_ = DownloadState::completed;
        } else if constexpr (std::is_same_v<E, ev::Paused>) {
          state_ = DownloadState::paused;
        } else if constexpr (std::is_same_v<E, ev::NetworkWaiting>) {
          waiting_cause_ = e.issue;
          state_ = DownloadState::waiting;
        } else if constexpr (std::is_same_v<E, ev::NetworkRestored>) {
          state_ = DownloadState::downloading;
        } else if constexpr (std::is_same_v<E, ev::Revoked>) {
          state_ = DownloadState::revoked;
        } else if constexpr (std::is_same_v<E, ev::Expired>) {
          state_ = DownloadState::expired;
        } else if constexpr (std::is_same_v<E, ev::ImportFailed>) {
          state_ = DownloadState::import_failed;
        } else {
          static_assert(std::is_same_v<E, ev::NotEnoughSpace>);
          missing_bytes_ = e.missing_bytes;
          state_ = DownloadState::interrupted;
        }
      },
      event);
  persist(false);
}

void DownloadSession::apply_worker_finished(std::optional<DownloadFailure> failure) {
  busy_ = false;
  stopping_ = false;
  waiting_cause_.reset();
  if (!failure) {
    if (state_ == DownloadState::downloading || state_ == DownloadState::waiting ||
        state_ == DownloadState::verifying || state_ == DownloadState::import_failed) {
      state_ = DownloadState::paused;
    }
  } else if (state_ == DownloadState::interrupted || is_final(state_)) {
    // The run had already ended in a state of its own; the new failure adds nothing.
  } else if (failure->kind == DownloadFailure::Kind::gone) {
    state_ = remote_state_ == "revoked" ? DownloadState::revoked : DownloadState::expired;
  } else {
    state_ = DownloadState::interrupted;
    failure_ = std::move(failure);
  }
  // Written under the lock, which the record's writes all are: a copy that
  // takes the download up next may clear what a cut write left.
  persist(true);
  lock_.reset();
  if (is_final(state_)) remove_session_files();
}

void DownloadSession::persist(bool forced) {
  if (!destination_) return;
  const std::optional<DownloadStatus> status = status_of(state_);
  if (!status) return;
  state::SavedDownload record;
  record.title = title_;
  record.sender = sender_;
  record.destination = *destination_;
  record.bytes = bytes_;
  record.total_bytes = total_bytes_;
  record.status = *status;
  record.updated_at = unix_seconds_or_zero(env_.clocks.wall());
  record.missing_bytes = missing_bytes_;
  if (failure_) {
    if (auto reason = failure_reason(*failure_)) record.reason = std::string(*reason);
  }
  const auto now = env_.clocks.monotonic();
  if (!forced && last_saved_ && last_saved_at_ && last_saved_->status == record.status) {
    const bool same_counts =
        record.bytes == last_saved_->bytes && record.total_bytes == last_saved_->total_bytes;
    // A clock that went backwards counts as no time passed.
    const bool within_minute =
        now < *last_saved_at_ || now - *last_saved_at_ < std::chrono::seconds(60);
    const std::uint64_t grown =
        record.bytes > last_saved_->bytes ? record.bytes - last_saved_->bytes : 0;
    const bool small_step = record.total_bytes == 0 || below_one_percent(grown, record.total_bytes);
    if (same_counts || (within_minute && small_step)) return;
  }
  // Every write of the record is made under the download's lock: outside a
  // run it is taken for the write. While this program's preparation holds
  // it, the write follows the preparation's end; while another copy of the
  // program holds it, that copy keeps the record.
  std::optional<platform::SessionLock> lock_for_write;
  if (!lock_) {
    if (preparing_) {
      record_owed_ = true;
      return;
    }
    auto lock = platform::lock_session_file(database_path_);
    if (!lock) {
      if (!lock.error().is<platform::LockHeldElsewhere>()) {
        stored_error_ = lock_failure_text(lock.error(), {}, database_path_.parent_path());
      }
      return;
    }
    lock_for_write = std::move(*lock);
  }
  if (record_blocked_) {
    auto again = state::read_saved_download(database_path_);
    if (!again && platform::file_trouble(again.error()) == platform::FileTrouble::unreadable) {
      return;
    }
    record_blocked_ = false;
  }
  if (!state::write_saved_download(database_path_, record)) return;
  last_saved_ = std::move(record);
  last_saved_at_ = now;
}

void DownloadSession::remove_session_files() {
  if (!valid_id_) return;
  std::error_code ec;
  fs::remove(companion("session.json"), ec);
  if (!lock_) fs::remove(companion("lock"), ec);
}

void DownloadSession::reset_foreign_database() {
  std::error_code ec;
  if (!fs::exists(database_path_, ec)) return;
  fs::path destination = fs::canonical(*destination_, ec);
  if (ec) destination = *destination_;
  const auto recorded = engine::read_download_destination(database_path_);
  // Only a database that reads is removed as another destination's: a
  // damaged one is set aside by the run, and one that cannot be read stays
  // as it is (the run says so).
  if (!recorded || (*recorded && **recorded == destination)) return;
  constexpr std::string_view kSuffixes[] = {"", "-wal", "-shm"};
  for (const fs::path& path : database_file_paths(database_path_, kSuffixes)) fs::remove(path, ec);
}

}  // namespace orvanta::session
