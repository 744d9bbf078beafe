// The jobs that the sessions start: each runs on a detached thread of its
// own (an image fetch on a worker of the artwork queue), owns everything it
// needs (the job record is moved in), reports only by
// sending on its session's channel and waking the publisher after each
// successful send, and ends. Nothing waits for a job and nothing stops it
// but the pause flag of an engine run.
//
// An engine job (opening, upload, download) holds a busy registration and
// gives it back before it sends its last message, on every path, so that the
// tick applying that message may start the next engine job.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/core/src/service/service_client.h"
#include "desktop/core/src/session/download_failure.h"
#include "desktop/core/src/session/session_environment.h"
#include "desktop/core/src/session/session_message.h"
#include "desktop/core/src/state/busy_guard.h"
#include "desktop/updater/src/update_checker.h"

namespace orvanta::session {

// Runs `body` on a new detached thread. A thread that cannot be made is a
// broken invariant: the program stops.
void start_job(std::function<void()> body);

struct OpenJob {
  engine::UploadOptions options;  // with the grant
  std::filesystem::path data_dir;
  std::string id;
  state::BusyRegistration busy;
  SessionSender sender;
  WakeCallback wake;
  std::function<base::Result<engine::DeliveryOverview>(const engine::UploadOptions&)>
      fetch_delivery_state;
};

// Asks the engine for the delivery's state; on success points the
// last-session file at the id (its failure ignored). A failure becomes a
// ConnectFailure: the network issue; rejected for HTTP 401, 403, 404, 409 and
// 410; failed otherwise. Releases the registration, then sends Opened.
void run_open_session_job(OpenJob job);

// The connect failure an engine failure of the opening stands for.
ConnectFailure connect_failure_of(const base::Failure& failure);

struct UploadJob {
  engine::UploadOptions options;
  std::shared_ptr<std::atomic<bool>> pause;
  state::BusyRegistration busy;
  SessionSender sender;
  WakeCallback wake;
  std::function<base::Result<void>(const engine::UploadOptions&, const std::atomic<bool>&,
                                   const engine::TransferCallback&)>
      run_upload;
};

// The event callback of an upload run: each event goes, unchanged, as a
// Progress message.
engine::TransferCallback forward_upload_progress(SessionSender sender, WakeCallback wake);

// First looks at the DCP folder (it may sit on a share that no longer
// answers, so never on the window's thread): when it is not a folder there,
// sends FolderMissing and runs nothing. Else runs the upload with
// forward_upload_progress; when it fails with the service code exactly
// "authorization_unavailable" sends AuthorizationUnavailable, when it fails
// on a file of the saved state that cannot be read
// (platform::FileTrouble::unreadable) StateUnreadable, and when it fails and
// the folder is no longer there FolderMissing {after_run}. Releases the
// registration; sends WorkerStopped {clean = the run returned without error}
// last.
void run_upload_job(UploadJob job);

struct ArtworkRequest {
  SessionSender sender;
  std::string address;
  WakeCallback wake;
  std::uint64_t generation = 0;
  bool allow_http = false;
  ArtworkKind kind = ArtworkKind::logo;
  // Whether the session is the one shown: its fetch then takes the screen's
  // turns, else the list's (see service::lane_of).
  service::ArtworkQueue::Shown shown;
  service::FetchTimes times;
};

// Fetches the image; on success sends its Artwork message, else nothing.
// Runs as a job of the session's artwork queue, flagged with `shown`, and
// tells whether the image's host answered.
service::HostAnswer run_session_artwork_job(ArtworkRequest request, const ArtworkFetcher& fetch);

// Runs the checker's check and sends UpdateChecked with its answer.
void run_update_check_job(std::shared_ptr<updater::UpdateChecker> checker, SessionSender sender,
                          WakeCallback wake);

using DownloadSender = base::ChannelSender<DownloadEvent>;
using DownloadReceiver = base::ChannelReceiver<DownloadEvent>;

// Where a download job gets its access token: the service client's
// access_token in the product.
using TokenSource = std::function<service::ServiceResult<std::string>()>;

struct DownloadJob {
  engine::DownloadOptions options;  // without the token
  std::shared_ptr<std::atomic<bool>> stop;
  state::BusyRegistration busy;
  DownloadSender sender;
  WakeCallback wake;
  TokenSource token;
  std::function<base::Result<void>(const engine::DownloadOptions&, const std::atomic<bool>&,
                                   engine::DownloadCallback)>
      run_download;
};

// The event callback of a download run: each event goes unchanged.
engine::DownloadCallback forward_download_event(DownloadSender sender, WakeCallback wake);

// Gets a token (a failure ends the run as that service failure, without
// calling the engine), runs the download with forward_download_event,
// classifies an engine failure, releases the registration, and sends
// WorkerFinished last.
void run_download_job(DownloadJob job);

}  // namespace orvanta::session
