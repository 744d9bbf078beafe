// The desktop side of one upload of a DCP to one delivery: the lock on its
// files in the data folder, the options the engine runs with, the session
// record once the delivery was reached, the progress, texts and notice of the
// delivery screen, the delivery's images and the footer's update check.
//
// Ownership and threads: the workspace owns each session (neither copied nor
// moved: hold it by pointer) and calls every member under its one lock, from a command or from its tick; the session
// has no lock of its own. Work that takes time (opening the delivery, an
// upload run, an image fetch, an update check) runs on a detached job thread
// that owns copies of what it needs and reports only through the session's
// channel (16 messages, the job waits while it is full) and the wake-up
// callable. The one value shared live with a running upload is the pause
// flag, an atomic the session raises and the engine reads. A session that is
// destroyed while jobs run closes its channel: their sends fail, their
// messages are dropped, nothing is woken, and they end normally.
//
// Failures never reach the caller: every refusal is silent or becomes the
// session's status text and notice, finished texts in the language current
// when they are set. Only `restore` answers how it went.
//
// One job at a time: `open` and `start` set `job_running`, and only the job's
// last message (Opened, WorkerStopped) clears it; while it is set no second
// open, start or folder change is accepted.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/core/src/session/session_environment.h"
#include "desktop/core/src/session/session_message.h"
#include "desktop/core/src/session/session_support.h"
#include "desktop/core/src/state/busy_guard.h"
#include "desktop/core/src/state/saved_status.h"
#include "desktop/core/src/text/dcp_text.h"
#include "desktop/core/src/text/rate_meter.h"
#include "desktop/core/src/values/notice.h"
#include "desktop/updater/src/update_checker.h"
#include "platform/src/session_lock.h"
#include "uploader/src/dcp/facts.h"
#include "uploader/src/engine/upload/upload_options.h"

namespace orvanta::session {

enum class UploadPhase : std::uint8_t {
  idle = 0,       // a draft, or never opened
  ready = 1,      // opened or restored, not begun
  preparing = 2,  // scanning the folder or checking the source
  uploading = 3,
  verifying = 4,  // the storage checks the package on arrival
  paused = 5,     // begun once and no run active, or the engine paused
  stopped = 6,    // the last run ended on a failure, interruption or refusal
  received = 7,
};

enum class StepState : std::uint8_t {
  pending = 0,
  running = 1,
  done = 2,
  failed = 3,
  interrupted = 4,
  skipped = 5,
};

enum class UpdateState : std::uint8_t {
  not_configured = 0,
  checking = 1,
  available = 2,
  latest = 3,
  unavailable = 4,
};

// damaged: the engine's session file was damaged and has been set aside
// (the upload can only start again from its delivery, "session.damaged").
// unwritable: the lock file cannot be opened in the data folder; the
// session's notice says so ("session.data_folder_unwritable").
enum class RestoreResult : std::uint8_t {
  unreadable = 0,
  held_elsewhere = 1,
  restored = 2,
  damaged = 3,
  unwritable = 4,
};

// One file of the upload's inventory.
struct FileProgress {
  std::string path;
  std::uint64_t size = 0;
  std::uint64_t sent = 0;
  bool touched = false;  // a progress event named it
  bool operator==(const FileProgress&) const = default;
};

// The records of an inventory, in its order; the paths are moved in.
std::vector<FileProgress> upload_file_records(std::vector<engine::ManifestEntry>&& files);

// Everything the screens read of a session. Written only by the session.
struct UploadFields {
  // Progress.
  std::uint64_t total_bytes = 0;
  std::uint64_t completed_bytes = 0;
  std::uint64_t file_count = 0;
  std::uint64_t files_done = 0;
  float fraction = 0;
  std::vector<FileProgress> files;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> hash_progress;     // done, total
  std::optional<std::pair<std::uint64_t, std::uint64_t>> arrival_progress;  // verified, total
  std::optional<std::pair<std::uint64_t, std::uint64_t>> cloud_files;       // count, bytes
  std::optional<std::string> cloud_download_path;
  std::string current_path;
  text::RateMeter rate_meter;
  dcp::DcpFacts facts;
  std::optional<state::IgnoredFiles> ignored;

  // Finished texts.
  std::string status_text;
  std::optional<view::Notice> notice;
  std::optional<std::string> refusal;  // kept for the status file

  // Flags and small states.
  UploadPhase phase = UploadPhase::idle;
  StepState source_check_step = StepState::pending;
  StepState arrival_step = StepState::pending;
  bool job_running = false;
  bool pausing = false;
  bool update_checking = false;
  bool received = false;
  bool started = false;
  // The saved folder is unknown (its file lost or damaged, for a begun
  // upload, or leading elsewhere than where it began), was not there at the
  // last start or went away during the last run: only a new folder choice
  // (for a begun upload, of the folder it began from) or the folder back in
  // its place lets the upload go on.
  bool folder_lost = false;
  bool refused_before_upload = false;
  bool failure_shown = false;
  bool transfer_failed = false;
  bool authorization_unavailable = false;
  bool state_unreadable = false;  // the last run stopped on a saved file it cannot read
  std::optional<engine::NetworkIssue> network_issue;
  std::optional<std::uint16_t> storage_refusal;
  UpdateState update_state = UpdateState::not_configured;
  std::optional<updater::UpdateOffer> update_offer;

  // Artwork, as data URLs.
  std::optional<std::string> logo_url;
  std::optional<std::string> logo;
  std::optional<std::string> poster;
  std::optional<std::string> poster_thumbnail;
  std::optional<std::string> distributor_logo;
  std::uint64_t request_generation = 0;
  std::uint64_t artwork_generation = 0;
};

// The fields as a run shows at its start, before its engine tells anything:
// the folder about to be analysed, no notice, nothing checked yet.
void begin_run(UploadFields& fields);
// The fields that begin_run sets, with the values they have in `fields`
// (every other field as a fresh UploadFields has it).
UploadFields run_start_copy(const UploadFields& fields);
// Puts back into `fields` what begin_run set, from a run_start_copy taken
// before it.
void give_back_run_start(UploadFields& fields, UploadFields&& before);

// The status of one listed upload for the rows and the view.
struct StatusSnapshot {
  std::optional<state::SavedStatus> saved;
  std::string id;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> arrival_progress;
  bool pausing = false;
  bool idle = false;        // a session record and no job running
  bool unfinished = false;  // neither received nor refused
};

class UploadSession {
 public:
  // A draft: nothing opened, source check on, a new pause flag and channel.
  // `busy` must not be null; `updater` may be.
  UploadSession(std::filesystem::path data_dir, ClientConfig config, WakeCallback wake,
                std::shared_ptr<state::BusyGuard> busy,
                std::shared_ptr<updater::UpdateChecker> updater, SessionEnvironment environment = {});
  UploadSession(const UploadSession&) = delete;
  UploadSession& operator=(const UploadSession&) = delete;

  // ---- operations (under the workspace's lock)

  // Takes up the upload `id` found in the data folder: its saved session,
  // its lock, folder, started marker and status file. unreadable (also for
  // an id that is not a lowercase UUID) and held_elsewhere leave the session
  // a draft.
  RestoreResult restore(std::string_view id);
  // Opens the delivery `id` with the service's grant on a job. Silent
  // refusals: an id that is not a lowercase UUID, a job or an update check
  // running, a session already opened. A lock held elsewhere gives the
  // warning "list.held_elsewhere"; a lock file that cannot be opened the
  // error "session.data_folder_unwritable".
  void open(std::string_view id, std::optional<engine::Grant> grant);
  // The folder dialog's answer (none after a cancel). A begun upload takes
  // one only while `folder_lost`. A folder other than the one the engine's
  // state is bound to (the folder the upload began from) is refused with the
  // error "folder.begun_from" naming that one: the state would refuse every
  // run from it. That folder itself, chosen while it is not there, is refused
  // with "folder.missing_begun".
  void folder_chosen(const std::optional<std::filesystem::path>& folder);
  // Starts or resumes the upload on a job; refusals are silent. A run whose
  // folder is not there (looked at by the job) sends nothing: the error
  // "folder.missing" ("folder.missing_begun" once begun: only that folder
  // back in its place lets it go on) names the folder, `folder_lost` is set
  // and the upload is as it was before the start. A run that fails and
  // leaves no folder behind (a disk unplugged) ends interrupted with the same
  // error and `folder_lost`. A run that fails because the saved state refuses
  // its folder (its path now leads elsewhere) ends interrupted with the error
  // "folder.begun_from"; when the saved choice does not name the folder the
  // upload began from, it is dropped for a new choice (`folder_lost`). A run
  // that stops on a saved file it cannot read ends stopped, with the warning
  // "session.unreadable".
  void start();
  // Raises the pause flag of the running upload, once per run.
  void pause();
  // Starts an update check on a job; nothing without an updater or while
  // one runs.
  void check_updates();
  void set_notice(view::NoticeTone tone, std::string text);
  void set_error_notice(std::string text);
  // Hands the notice over (the tick moves a failed opening's notice to the
  // list); the session keeps none.
  std::optional<view::Notice> take_notice() { return std::exchange(fields_.notice, std::nullopt); }
  // The explicit logo address of the delivery; a change refetches the logo
  // of an opened session.
  void set_logo_url(std::optional<std::string> url);
  void set_size_limit(std::optional<text::SizeLimit> limit) { size_limit_ = std::move(limit); }
  void set_source_check(bool on) { source_check_ = on; }
  // Forgets the update offer the footer shows.
  void dismiss_offer() { fields_.update_offer.reset(); }
  // Closes the lock (the workspace forgets the upload).
  void release_lock() { lock_.reset(); }

  // ---- messages (the tick)

  // Applies every waiting message without blocking; true when there was one.
  bool drain_messages();
  // Applies one message, then writes the status file when it is due.
  void handle_message(SessionMessage message);
  void apply_progress(engine::TransferEvent event);

  // ---- the status file

  // The record as it would be written now; none without a session record.
  std::optional<state::SavedStatus> saved_status() const;
  // Loads the status file into the live state (after restore and open). A
  // damaged file is set aside; an unreadable one blocks every write of it
  // and sets the warning "session.unreadable".
  void apply_saved_status();
  // Writes the status file when it changed enough. Nothing is written over
  // a status file that exists but cannot be read (its last read failed as
  // unreadable) until a new read succeeds.
  void persist_status();
  // The status file exists but could not be read; the notice says so.
  bool status_file_blocked() const { return status_file_blocked_; }

  // ---- reading

  const UploadFields& fields() const { return fields_; }
  // A job (opening or upload run) or an update check runs.
  bool busy() const { return fields_.job_running || fields_.update_checking; }
  std::optional<state::UploadStatus> upload_status() const;
  // `startup_status` is the summary the workspace read at start-up, used
  // while the session has no record.
  StatusSnapshot status_snapshot(std::string_view delivery_id,
                                 const std::optional<state::SavedStatus>& startup_status) const;
  // The poster thumbnail offered in the lists: key "<id>/<request
  // generation>" and the thumbnail; none without poster and thumbnail.
  std::optional<std::pair<std::string, std::string>> poster_source(
      std::string_view delivery_id) const;
  const std::optional<engine::UploadOptions>& options() const { return options_; }
  const std::optional<SessionSummary>& session_record() const { return session_; }
  const std::optional<text::SizeLimit>& size_limit() const { return size_limit_; }
  bool source_check() const { return source_check_; }
  bool holds_lock() const { return lock_.has_value(); }
  bool has_updater() const { return updater_ != nullptr; }
  const std::optional<state::SavedStatus>& last_saved() const { return last_saved_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }

  // The engine options for `base_path`, `folder` and an optional invitation.
  engine::UploadOptions upload_options(const std::filesystem::path& base_path,
                                       const std::filesystem::path& folder,
                                       std::optional<std::string> invitation_id) const;
  // Queues one fetch job per known image of the delivery on the artwork
  // queue (see SessionEnvironment), whose few workers run them.
  void request_artwork();
  // Whether the delivery screen shows this upload: its images then take the
  // artwork queue's workers and turns of the screen, else the list's.
  void set_shown(bool shown) { shown_->store(shown); }

 private:
  void apply_opened(OpenResult& result);
  void apply_worker_stopped(bool clean);
  // The error naming the missing folder: "folder.missing" invites a new
  // choice; "folder.missing_begun", for a begun upload, says that it goes on
  // once that folder is back in its place.
  void show_folder_missing();
  // The error "folder.begun_from" after a run the saved state refused.
  void show_folder_refused(const SessionMessage::FolderRefused& refused);
  // False, with the error "folder.begun_from" naming the bound folder, when
  // the engine's state would refuse a run from `folder` ("folder.missing_begun"
  // when `folder` is the bound one, not there); a state that cannot be read
  // refuses too, with its own error.
  bool state_takes_folder(const std::filesystem::path& folder);
  void apply_update_checked(UpdateCheckResult& result);
  void apply_artwork(ArtworkResult& result);
  // Raises the request generation: the images still waiting for the
  // earlier one are no longer fetched.
  void next_request_generation();
  void apply_validation_failed(const engine::TransferEvent::ValidationFailed& failed);
  void write_started_marker();
  // False while the status file stays unreadable; applies it once it reads.
  bool status_file_writable();
  std::filesystem::path base_path() const;

  std::filesystem::path data_dir_;
  ClientConfig config_;
  WakeCallback wake_;
  std::shared_ptr<state::BusyGuard> busy_;
  std::shared_ptr<updater::UpdateChecker> updater_;
  SessionEnvironment env_;
  base::Channel<SessionMessage> channel_;
  std::shared_ptr<std::atomic<bool>> pause_flag_;
  std::shared_ptr<std::atomic<bool>> shown_ = std::make_shared<std::atomic<bool>>(false);
  // The request generation, as the artwork queue's jobs read it.
  std::shared_ptr<std::atomic<std::uint64_t>> asked_generation_ =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  std::optional<platform::SessionLock> lock_;

  std::optional<engine::UploadOptions> options_;
  std::optional<SessionSummary> session_;
  std::optional<text::SizeLimit> size_limit_;
  bool source_check_ = true;

  UploadFields fields_;
  std::optional<state::SavedStatus> last_saved_;
  std::optional<std::chrono::steady_clock::time_point> last_saved_at_;
  bool status_file_blocked_ = false;
  // The run's job found no folder (FolderMissing).
  std::optional<SessionMessage::FolderMissing> folder_missing_;
  // The saved state refused the run's folder (FolderRefused).
  std::optional<SessionMessage::FolderRefused> folder_refused_;
  // What the start of the last run changed, given back when it found no
  // folder.
  UploadFields before_run_;
};

}  // namespace orvanta::session
