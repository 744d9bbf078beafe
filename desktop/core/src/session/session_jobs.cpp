#include "desktop/core/src/session/session_jobs.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "desktop/core/src/service/artwork.h"
#include "desktop/core/src/state/session_files.h"
#include "platform/src/read_file.h"
#include "uploader/src/engine/download/run.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/upload/run_upload.h"
#include "uploader/src/engine/upload/state_db.h"

namespace orvanta::session {

namespace {

// The desktop shows progress through events; the engine's console lines go
// nowhere.
engine::Console quiet_console() {
  return engine::Console{[](std::string_view) {}, [](std::string_view) {}};
}

}  // namespace

void start_job(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (...) {
    std::abort();
  }
}

EngineCalls EngineCalls::real() {
  EngineCalls calls;
  calls.fetch_delivery_state = [](const engine::UploadOptions& options) {
    return engine::fetch_delivery_state(options, quiet_console());
  };
  calls.run_upload = [](const engine::UploadOptions& options, const std::atomic<bool>& pause,
                        const engine::TransferCallback& callback) {
    engine::RunEnvironment environment;
    environment.console = quiet_console();
    return engine::run_upload(options, pause, callback, environment);
  };
  calls.run_download = [](const engine::DownloadOptions& options, const std::atomic<bool>& pause,
                          engine::DownloadCallback callback) {
    return engine::run_download(options, pause, std::move(callback));
  };
  return calls;
}

ConnectFailure connect_failure_of(const base::Failure& failure) {
  // The engine's own files first: a damaged or unreadable session file is
  // no connection failure, and trying again would not mend it.
  if (failure.is<platform::FileReadError>()) {
    switch (platform::file_trouble(failure)) {
      case platform::FileTrouble::damaged: return ConnectFailure::damaged;
      case platform::FileTrouble::unreadable: return ConnectFailure::unreadable;
      case platform::FileTrouble::missing: break;
    }
  }
  if (const auto* network = failure.find<engine::NetworkError>()) {
    return text::connect_failure(network->issue);
  }
  if (const auto* http = failure.find<engine::HttpError>()) {
    switch (http->status) {
      case 401:
      case 403:
      case 404:
      case 409:
      case 410: return ConnectFailure::rejected;
      default: break;
    }
  }
  return ConnectFailure::failed;
}

void run_open_session_job(OpenJob job) {
  auto result = std::make_unique<OpenResult>(ConnectFailure::failed);
  if (auto overview = job.fetch_delivery_state(job.options)) {
    (void)state::write_last_session_pointer(job.data_dir, job.id);
    *result = std::move(*overview);
  } else {
    *result = connect_failure_of(overview.error());
  }
  { auto released = std::move(job.busy); }
  send_session_message(job.sender, job.wake,
                       SessionMessage{SessionMessage::Opened{std::move(result)}});
}

engine::TransferCallback forward_upload_progress(SessionSender sender, WakeCallback wake) {
  return [sender = std::move(sender), wake = std::move(wake)](engine::TransferEvent event) {
    send_session_message(sender, wake, SessionMessage{SessionMessage::Progress{std::move(event)}});
  };
}

namespace {

// Whether `folder` is a folder there; it may sit on a share that no longer
// answers, so this is asked on the job's thread only.
bool folder_is_there(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error);
}

}  // namespace

void run_upload_job(UploadJob job) {
  bool clean = false;
  if (!folder_is_there(job.options.folder)) {
    send_session_message(job.sender, job.wake, SessionMessage{SessionMessage::FolderMissing{}});
  } else {
    const auto result =
        job.run_upload(job.options, *job.pause, forward_upload_progress(job.sender, job.wake));
    if (!result && engine::http_error_detail(result.error()) == "authorization_unavailable") {
      send_session_message(job.sender, job.wake,
                           SessionMessage{SessionMessage::AuthorizationUnavailable{}});
    }
    if (!result && platform::is_unreadable_file(result.error())) {
      send_session_message(job.sender, job.wake,
                           SessionMessage{SessionMessage::StateUnreadable{}});
    }
    // A run cut short by its folder going away (a disk unplugged) names it;
    // one refused by the saved state (its path now leads elsewhere) names the
    // folder it began from.
    if (!result && !folder_is_there(job.options.folder)) {
      send_session_message(job.sender, job.wake,
                           SessionMessage{SessionMessage::FolderMissing{.after_run = true}});
    } else if (!result) {
      auto refusing = engine::UploadState::refusing_folder(job.options.state, job.options.folder);
      if (refusing && *refusing) {
        const bool same = names_bound_folder(job.options.folder, **refusing);
        send_session_message(
            job.sender, job.wake,
            SessionMessage{SessionMessage::FolderRefused{std::move(**refusing), same}});
      }
    }
    clean = result.has_value();
  }
  { auto released = std::move(job.busy); }
  send_session_message(job.sender, job.wake, SessionMessage{SessionMessage::WorkerStopped{clean}});
}

service::HostAnswer run_session_artwork_job(ArtworkRequest request, const ArtworkFetcher& fetch) {
  const service::LaneOf lane = [shown = request.shown] { return service::lane_of(shown); };
  service::HostAnswer answer = service::HostAnswer::answered;
  if (!fetch && request.kind == ArtworkKind::poster) {
    // The image and its thumbnail from one decode.
    auto poster =
        service::fetch_poster(request.address, request.allow_http, lane, request.times, &answer);
    if (!poster) return answer;
    ArtworkResult result{std::move(poster->data_url), std::move(poster->thumbnail),
                         request.generation, request.kind};
    send_session_message(request.sender, request.wake,
                         SessionMessage{SessionMessage::Artwork{std::move(result)}});
    return answer;
  }
  std::optional<std::string> data_url =
      fetch ? fetch(request.address, request.allow_http)
            : service::fetch_artwork(request.address, request.allow_http, lane, request.times,
                                     &answer);
  if (!data_url) return answer;
  send_session_message(request.sender, request.wake,
                       artwork_message(std::move(*data_url), request.generation, request.kind));
  return answer;
}

SessionMessage artwork_message(std::string data_url, std::uint64_t generation, ArtworkKind kind) {
  ArtworkResult result;
  if (kind == ArtworkKind::poster) result.thumbnail = service::thumbnail_data_url(data_url);
  result.data_url = std::move(data_url);
  result.generation = generation;
  result.kind = kind;
  return SessionMessage{SessionMessage::Artwork{std::move(result)}};
}

void run_update_check_job(std::shared_ptr<updater::UpdateChecker> checker, SessionSender sender,
                          WakeCallback wake) {
  UpdateCheckResult result = checker->check();
  send_session_message(sender, wake, SessionMessage{SessionMessage::UpdateChecked{std::move(result)}});
}

engine::DownloadCallback forward_download_event(DownloadSender sender, WakeCallback wake) {
  return [sender = std::move(sender), wake = std::move(wake)](engine::DownloadRunEvent event) {
    send_and_wake(sender, wake, DownloadEvent(std::move(event)));
  };
}

void run_download_job(DownloadJob job) {
  std::optional<DownloadFailure> failure;
  if (auto token = job.token()) {
    job.options.access_token = std::move(*token);
    auto result = job.run_download(job.options, *job.stop,
                                   forward_download_event(job.sender, job.wake));
    if (!result) failure = classify_download_error(result.error());
  } else {
    failure = DownloadFailure::service_error(std::move(token.error()));
  }
  { auto released = std::move(job.busy); }
  send_and_wake(job.sender, job.wake, DownloadEvent(WorkerFinished{std::move(failure)}));
}

}  // namespace orvanta::session
