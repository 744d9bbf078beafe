#include "uploader/src/engine/upload/run_upload.h"

#include <system_error>

#include "base/src/http_client.h"
#include "base/src/json.h"
#include "base/src/service_request.h"
#include "platform/src/atomic_file.h"
#include "platform/src/console.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/journal.h"
#include "uploader/src/engine/service.h"
#include "uploader/src/engine/state_files.h"
#include "uploader/src/engine/upload/session_resolution.h"
#include "uploader/src/engine/upload/state_db.h"
#include "uploader/src/engine/upload/upload_routine.h"

namespace orvanta::engine {
namespace fs = std::filesystem;
using base::fail;
using base::Failure;
using base::Result;

namespace {

struct CheckedPaths {
  fs::path folder;  // canonical source folder
  fs::path state;   // absolute state path
};

Result<CheckedPaths> check_paths(const UploadOptions& options) {
  std::error_code error;
  fs::path folder = fs::canonical(options.folder, error);
  if (error) {
    return fail(
        Failure::message("Source folder not found").caused_by(Failure::os(error.value()).text()));
  }
  if (!fs::is_directory(folder, error)) return fail("--folder must be a directory");
  auto absolute = absolute_path(options.state);
  if (!absolute) return fail(std::move(absolute.error()));
  fs::path state = std::move(*absolute);
  if (!state.has_parent_path() || !state.has_filename()) return fail("Invalid state path");
  // Judged once before the missing folders are made, so that a refused state
  // path leaves no folder behind inside the source folder.
  const fs::path planned = fs::weakly_canonical(state.parent_path(), error);
  if (!error && is_within(planned, folder)) {
    return fail("The state database must be outside the source folder");
  }
  if (auto created = platform::create_private_folder(state.parent_path()); !created) {
    return fail(std::move(created.error()));
  }
  const fs::path parent = fs::canonical(state.parent_path(), error);
  if (error) return fail(Failure::os(error.value()));
  if (is_within(parent, folder)) {
    return fail("The state database must be outside the source folder");
  }
  return CheckedPaths{std::move(folder), std::move(state)};
}

// The whole run but for the handling of a pause.
Result<void> run_checked(const UploadOptions& options, const std::atomic<bool>& pause,
                         const TransferCallback& callback, const RunEnvironment& environment) {
  auto paths = check_paths(options);
  if (!paths) return fail(std::move(paths.error()));
  auto client = build_http_client(options.allow_http);
  if (!client) return fail(std::move(client.error()));
  auto session = resolve_upload_session(options, paths->state, *client, environment.console);
  if (!session) return fail(std::move(session.error()));
  const std::string receiver = base::trim_trailing_slashes(session->receiver_url);

  auto state = UploadState::open(paths->state, receiver, session->delivery_id,
                                 folder_binding(paths->folder));
  if (!state) return fail(std::move(state.error()));
  auto journal = Journal::open(paths->state, paths->folder, *environment.clock);
  if (!journal) return fail(std::move(journal.error()));
  if (auto attached = journal->attach_sender(
          receiver, "/v1/deliveries/" + base::path_segment(session->delivery_id) + "/journal",
          session->upload_token, options.allow_http);
      !attached) {
    return fail(std::move(attached.error()));
  }
  journal->record(JournalLevel::info, "transfer.started", "",
                  base::JsonValue::object({{"client", client_description(options)},
                                           {"local_validation", options.local_validation}}));
  journal->send_pending();

  const EventSink sink{*journal, callback};
  UploadRoutine routine{.service = {receiver, session->upload_token, &*client},
                        .delivery_id = session->delivery_id,
                        .options = &options,
                        .state = &*state,
                        .folder = paths->folder,
                        .pause = &pause,
                        .sink = &sink,
                        .sleeper = environment.sleeper,
                        .console = &environment.console,
                        .base = {},
                        .policy = RetryPolicy::standard()};
  Result<void> outcome = upload_delivery(routine);
  if (outcome || outcome.error().is<PauseRequested>()) {
    journal->send_pending();
  } else {
    journal->record_error(outcome.error());
  }
  return outcome;
}

}  // namespace

Result<void> run_upload(const UploadOptions& options, const std::atomic<bool>& pause,
                        const TransferCallback& callback, const RunEnvironment& environment) {
  platform::ignore_broken_pipe();
  Result<void> outcome = check_pause(pause);
  if (outcome) outcome = run_checked(options, pause, callback, environment);
  if (!outcome && outcome.error().is<PauseRequested>()) {
    // Given after the journal and the state database were closed; a run
    // without a callback has nobody to tell.
    if (callback) callback(TransferEvent{TransferEvent::TransferPaused{}});
    return {};
  }
  return outcome;
}

}  // namespace orvanta::engine
