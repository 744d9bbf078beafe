// The desktop side of one received download: one share of a DCP kept by the
// central service, named by the download's id (a lowercase UUID). It keeps
// the destination folder and the choice around it, runs the engine's
// download on a job, applies the engine's events, keeps the record
// <id>.download.json up to date, follows what the service lists for the
// download, and puts its failures into words.
//
// Ownership and threads: the workspace owns each session (neither copied nor
// moved: hold it by pointer) and calls every member under its one lock; the session has no lock of its own.
// The download job owns copies of what it needs and reports only through the
// session's channel (16 events; it waits while the channel is full) and the
// wake-up callable; the one value shared live with it is the stop flag. A
// session destroyed while its job runs closes the channel: the job's sends
// fail and it ends on its own.
//
// The lock <id>.download.lock keeps a second copy of the program off the
// download: it is held from `start` to the job's end, and for each write of
// the record outside a run. A start clears the temporary files that cut
// writes of the download's files left.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "desktop/core/src/service/service_client.h"
#include "desktop/core/src/session/download_failure.h"
#include "desktop/core/src/session/session_environment.h"
#include "desktop/core/src/session/session_jobs.h"
#include "desktop/core/src/session/session_support.h"
#include "desktop/core/src/state/busy_guard.h"
#include "desktop/core/src/state/saved_download.h"
#include "desktop/core/src/text/rate_meter.h"
#include "desktop/core/src/values/transfer.h"
#include "platform/src/session_lock.h"
#include "uploader/src/engine/download/records.h"

namespace orvanta::session {

// The phase of a download, with the names and numbers of the view.
using DownloadState = view::DownloadState;

// One listed file of the DCP.
struct DownloadFile {
  std::string path;  // inside the DCP, as the share lists it
  std::uint64_t size = 0;
  std::uint64_t done = 0;  // bytes written
  bool finished = false;   // downloaded and checked
  bool ready = false;      // the storage has it ready
  bool operator==(const DownloadFile&) const = default;
};

// The rows of a share's listing, in its order: done 0, not finished, ready
// exactly when the storage's state is "ready".
std::vector<DownloadFile> download_file_records(std::span<const engine::ShareFile> files);

// `database` with each suffix appended to its file name as it is ("" gives
// the database itself, "-wal" its write-ahead log), one path per suffix.
std::vector<std::filesystem::path> database_file_paths(const std::filesystem::path& database,
                                                       std::span<const std::string_view> suffixes);

// A destination folder waiting for the person: resume in it, write beside
// it, or cancel.
struct DestinationChoice {
  std::filesystem::path folder;  // the chosen folder
  std::string name;              // the DCP's folder name
  std::uint64_t total_bytes = 0;
  DownloadState previous_state = DownloadState::ready;  // restored by a cancel
};

// What `prepare_download_folder` did.
struct DestinationExists {
  std::filesystem::path target;
  bool own = false;  // this download's own earlier destination
};
struct DestinationCreated {
  std::filesystem::path target;
};
using DestinationOutcome = std::variant<DestinationExists, DestinationCreated>;

// Free bytes on the volume of a path; the product's query walks up to the
// first existing folder (the current folder when none exists).
using FreeSpaceQuery = std::function<base::Result<std::uint64_t>(const std::filesystem::path&)>;
base::Result<std::uint64_t> free_space_query(const std::filesystem::path& path);

// The space a DCP of `total` bytes needs: total + total / 100, at most the
// largest 64-bit count.
std::uint64_t space_needed(std::uint64_t total);

// Whether `name` can be a folder name on every system the program runs on
// (1 to 200 bytes; not "." or ".."; not ending in a space or "."; no control
// character, U+007F-U+009F or / \ : * ? " < > |; no reserved device stem
// CON, PRN, AUX, NUL, COM1-9, LPT1-9, whatever the letter case).
bool is_usable_folder_name(std::string_view name);

// What the prepare job needs (the workspace runs it).
struct PrepareRequest {
  std::string id;
  std::filesystem::path database_path;
  std::filesystem::path folder;
  std::shared_ptr<service::ServiceClient> client;
};

class DownloadSession {
 public:
  // Builds the session of download `id` and restores its record from the
  // data folder. An id that is not a lowercase UUID names no file: the
  // session stays fresh (state ready) and never starts.
  DownloadSession(std::string id, const std::filesystem::path& data_dir,
                  std::shared_ptr<service::ServiceClient> client,
                  SessionEnvironment environment = {});
  DownloadSession(const DownloadSession&) = delete;
  DownloadSession& operator=(const DownloadSession&) = delete;

  // Replaces the session's own guard and its no-op wake-up (the workspace
  // calls it right after construction).
  void set_handles(std::shared_ptr<state::BusyGuard> busy, WakeCallback wake);
  // Replaces the free-space query and the token source.
  void set_free_space(FreeSpaceQuery query) { free_space_ = std::move(query); }
  void set_token_source(TokenSource token) { token_ = std::move(token); }

  // ---- labels and the service's view
  void update_labels(std::optional<std::string> title, std::optional<std::string> sender);
  void set_remote_state(std::string state);
  void reopen();
  void mark_unavailable();
  // Whether a preparation job of this program runs for the download (the
  // workspace says so at the first one's start and after the last one's
  // end). Such a job holds the download's lock: meanwhile the record's
  // writes and the removal of the session files wait, and the end of the
  // last preparation makes them.
  void set_preparing(bool preparing);

  // ---- the destination
  std::variant<PrepareRequest, DownloadError> prepare_request(const std::filesystem::path& folder) const;
  std::variant<DestinationOutcome, DownloadError> prepare_download_folder(
      const std::filesystem::path& folder, const engine::DownloadDetails& opened);
  void apply_prepared(const engine::DownloadDetails& opened);
  std::optional<DownloadError> check_free_space(const std::filesystem::path& folder,
                                                std::uint64_t needed) const;
  void commit_destination(std::filesystem::path target);
  std::optional<std::pair<std::filesystem::path, bool>> existing_target() const;
  bool is_own_destination(const std::filesystem::path& path) const;
  std::variant<std::filesystem::path, DownloadError> resume_existing();
  std::variant<std::filesystem::path, DownloadError> write_beside();
  void cancel_choice();

  // ---- running
  // Starts the download job; does nothing while busy, with a choice
  // pending, once completed or revoked, or without a destination. A lock
  // held elsewhere gives the text "list.last_held_elsewhere". Read `busy()`
  // to learn whether a job started.
  void start();
  // Raises the stop flag of the running job, once.
  void request_stop();
  // Applies every waiting event in arrival order; true when there was one.
  bool drain_events();
  // Writes the record when it is due (always when forced), under the
  // download's lock: outside a run the lock is taken for the write, and
  // nothing is written while another copy of the program holds it. While a
  // preparation of this program holds it, the write is made at its end. A
  // lock that cannot be taken for another reason (the data folder cannot be
  // written, something in the lock file's place) is said in `error_text`.
  void persist(bool forced);
  // Deletes <id>.download.session.json and, unless the lock is held, the
  // lock file. The state database and the record stay, so that a download
  // listed again resumes.
  void remove_session_files();

  // ---- reading
  const std::string& id() const { return id_; }
  const std::filesystem::path& database_path() const { return database_path_; }
  DownloadState state() const { return state_; }
  const std::optional<std::string>& title() const { return title_; }
  const std::optional<std::string>& sender() const { return sender_; }
  const std::optional<std::filesystem::path>& destination() const { return destination_; }
  const std::optional<DestinationChoice>& choice() const { return choice_; }
  const std::optional<engine::NetworkIssue>& waiting_cause() const { return waiting_cause_; }
  const std::optional<DownloadFailure>& failure() const { return failure_; }
  const std::optional<std::uint64_t>& missing_bytes() const { return missing_bytes_; }
  const std::optional<std::pair<std::uint64_t, std::uint64_t>>& verification() const {
    return verification_;
  }
  std::uint64_t bytes() const { return bytes_; }
  std::uint64_t total_bytes() const { return total_bytes_; }
  std::uint64_t files_done() const { return files_done_; }
  std::uint64_t file_count() const { return file_count_; }
  const std::vector<DownloadFile>& files() const { return files_; }
  const text::RateMeter& rate() const { return rate_; }
  bool busy() const { return busy_; }
  bool stopping() const { return stopping_; }
  bool holds_lock() const { return lock_.has_value(); }
  const std::optional<state::SavedDownload>& last_saved() const { return last_saved_; }
  const std::optional<std::string>& remote_state() const { return remote_state_; }
  // The stored error, else the failure's text, else none.
  std::optional<std::string> error_text() const;

 private:
  void restore_record();
  void apply_event(engine::DownloadRunEvent event);
  void apply_worker_finished(std::optional<DownloadFailure> failure);
  void reset_foreign_database();
  DownloadFile& row_of(const std::string& path, std::uint64_t size_if_new);
  std::filesystem::path companion(std::string_view extension) const;

  std::string id_;
  bool valid_id_ = false;
  std::filesystem::path database_path_;
  SessionEnvironment env_;
  base::Channel<DownloadEvent> channel_;
  std::optional<std::string> title_;
  std::optional<std::string> sender_;
  std::optional<std::filesystem::path> destination_;
  std::optional<DestinationChoice> choice_;
  DownloadState state_ = DownloadState::ready;
  std::optional<engine::NetworkIssue> waiting_cause_;
  std::optional<DownloadFailure> failure_;
  std::optional<std::string> stored_error_;
  std::optional<std::uint64_t> missing_bytes_;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> verification_;
  std::uint64_t bytes_ = 0;
  std::uint64_t total_bytes_ = 0;
  std::uint64_t files_done_ = 0;
  std::uint64_t file_count_ = 0;
  std::vector<DownloadFile> files_;
  text::RateMeter rate_;
  bool busy_ = false;
  bool stopping_ = false;
  std::optional<platform::SessionLock> lock_;
  std::optional<state::SavedDownload> last_saved_;
  // The record exists but could not be read: no write until it reads.
  bool record_blocked_ = false;
  // A preparation holds the lock; a record write and the removal of the
  // session files wait for its end.
  bool preparing_ = false;
  bool record_owed_ = false;
  bool removal_owed_ = false;
  std::optional<std::chrono::steady_clock::time_point> last_saved_at_;
  std::optional<std::string> remote_state_;
  std::shared_ptr<service::ServiceClient> client_;
  FreeSpaceQuery free_space_;
  TokenSource token_;
  std::shared_ptr<state::BusyGuard> busy_guard_;
  WakeCallback wake_;
  std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace orvanta::session
