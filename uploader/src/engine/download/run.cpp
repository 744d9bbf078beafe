#include "run.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include "base/src/saturating.h"
#include "base/src/service_request.h"
#include "platform/src/atomic_file.h"
#include "platform/src/free_space.h"
#include "uploader/src/dcp/hash_verify.h"
#include "uploader/src/dcp/package_check.h"
#include "uploader/src/engine/download/file_fetch.h"
#include "uploader/src/engine/download/listing.h"
#include "uploader/src/engine/download/session.h"
#include "uploader/src/engine/download/state_db.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/journal.h"
#include "uploader/src/engine/retry.h"
#include "uploader/src/engine/service.h"
#include "uploader/src/engine/state_files.h"

namespace orvanta::engine {
namespace {

namespace fs = std::filesystem;
namespace ev = download_events;

constexpr std::uint64_t kMaxPollSecs = 300;

base::Failure os_failure(const std::error_code& ec) { return base::Failure::os(ec.value()); }

// What the run keeps from one pass to the next.
struct PassMemory {
  std::optional<ev::ImportFailed> import_error;
};

// How a pass ended when it did not end the run.
enum class PassEnd { next_now, next_after_wait, completed };

std::uint64_t poll_secs(const SessionView& view) {
  return std::clamp<std::uint64_t>(view.poll_after, 1, kMaxPollSecs);
}

// Sleeps the poll interval through the pause-checked wait, and tests the
// pause flag once more at its end.
base::Result<void> wait_poll_interval(const RunContext& run, std::uint64_t secs,
                                      base::Sleeper& sleeper) {
  const PauseCheck pause = pause_check_for(run.pause);
  if (auto waited = wait_unless_paused(std::chrono::milliseconds(secs * 1000), pause, sleeper);
      !waited) {
    return waited;
  }
  return pause();
}

base::Result<void> remove_partials_of(const fs::path& dcp_folder, const std::string& stored,
                                      const std::string& listed) {
  if (auto r = remove_if_present(part_path(dcp_folder / fs::path(stored))); !r) return r;
  return remove_if_present(part_path(dcp_folder / fs::path(listed)));
}

// Fails when the volume lacks room for what is still to fetch plus the margin.
base::Result<void> check_space(const RunContext& run, const std::vector<PlannedFile>& planned,
                               std::uint64_t margin) {
  auto done = run.state.done_file_ids();
  if (!done) return base::fail(done.error());
  std::uint64_t needed = 0;
  for (const auto& file : planned) {
    if (done->contains(file.file_id)) continue;
    const std::uint64_t have = existing_size(part_path(run.dcp_folder / fs::path(file.path)));
    if (have < file.size) needed = base::saturating_add(needed, file.size - have);
  }
  auto free = run.free_space(run.dcp_folder);
  if (!free) return base::fail(free.error());
  // Listed sizes come from the receiver: a sum that would wrap must fail the
  // check, not pass it.
  needed = base::saturating_add(needed, margin);
  if (needed > *free) {
    run.sink.emit(ev::NotEnoughSpace{needed - *free});
    return base::fail("not_enough_space");
  }
  return {};
}

// The failure of a package or hash check as the run reports it: a pause or
// a failure of the system stays what it is.
base::Failure as_verification_failure(const base::Failure& failure) {
  if (failure.is<PauseRequested>() || failure.os_error() != 0) return failure;
  return base::Failure::of(VerificationFailed{failure.full_text()});
}

// The planned file that a check failure names, if any.
const PlannedFile* file_named_by(const base::Failure& failure,
                                 const std::vector<PlannedFile>& planned) {
  const auto* named = failure.find<dcp::FileFailure>();
  if (named == nullptr) return nullptr;
  for (const auto& file : planned) {
    if (file.path == named->path) return &file;
  }
  return nullptr;
}

// The inventory of the downloaded files, or the checker's missing-file or
// size text for the first file that is not in place.
base::Result<void> build_inventory(const RunContext& run, const std::vector<PlannedFile>& planned,
                                   dcp::InventorySizes& sizes, dcp::InventoryLocations& locations) {
  for (const auto& file : planned) {
    const fs::path location = run.dcp_folder / fs::path(file.path);
    std::error_code ec;
    const auto status = fs::symlink_status(location, ec);
    if (ec || !fs::exists(status) || fs::is_directory(status) || fs::is_symlink(status)) {
      return base::fail(dcp::missing_file(file.path));
    }
    const auto size = fs::file_size(location, ec);
    if (ec) return base::fail(dcp::missing_file(file.path));
    if (size != file.size) return base::fail(dcp::wrong_size(file.path));
    sizes[file.path] = size;
    locations[file.path] = location;
  }
  return {};
}

base::Result<void> check_package(const RunContext& run, const std::vector<PlannedFile>& planned) {
  dcp::InventorySizes sizes;
  dcp::InventoryLocations locations;
  if (auto built = build_inventory(run, planned, sizes, locations); !built) return built;
  std::uint64_t total = 0;
  for (const auto& file : planned) total = base::saturating_add(total, file.size);
  run.sink.emit(ev::Verifying{0, total});
  const PauseCheck pause_check = pause_check_for(run.pause);
  auto hashes = dcp::check_dcp_package(sizes, locations, pause_check);
  if (!hashes) return base::fail(hashes.error());
  return dcp::verify_dcp_hashes(
      *hashes, sizes, locations, pause_check,
      [&run](std::string_view, std::uint64_t done, std::uint64_t all) {
        run.sink.emit(ev::Verifying{done, all});
      },
      std::chrono::steady_clock::now, run.digests);
}

// Checks the package; a failure that names a file not yet fetched again
// sends that file back to be fetched. Returns true for such a refetch.
base::Result<bool> verify(const RunContext& run, const std::vector<PlannedFile>& planned) {
  auto checked = check_package(run, planned);
  if (checked) {
    if (auto marked = run.state.set_mark("verified"); !marked) return base::fail(marked.error());
    return false;
  }
  const base::Failure& failure = checked.error();
  const PlannedFile* file = file_named_by(failure, planned);
  if (file == nullptr) return base::fail(as_verification_failure(failure));
  auto refetched = run.state.has_config_key("refetched:" + file->file_id);
  if (!refetched) return base::fail(refetched.error());
  if (*refetched) return base::fail(as_verification_failure(failure));
  if (auto marked = run.state.mark_for_refetch(file->file_id); !marked) {
    return base::fail(marked.error());
  }
  const fs::path target = run.dcp_folder / fs::path(file->path);
  if (auto r = remove_if_present(part_path(target)); !r) return base::fail(r.error());
  if (auto r = remove_if_present(target); !r) return base::fail(r.error());
  run.sink.emit(ev::ChecksumRetry{file->path});
  return true;
}

struct Totals {
  PassTotals pass;
  std::uint64_t margin = 0;
};

Totals pass_totals(const SessionView& view, const std::vector<PlannedFile>& planned) {
  Totals t;
  std::uint64_t listed = 0;
  for (const auto& file : planned) {
    listed = base::saturating_add(listed, file.size);
    if (file.done) {
      t.pass.done_bytes = base::saturating_add(t.pass.done_bytes, file.size);
      t.pass.done_count += 1;
    }
  }
  t.pass.total = std::max(view.dcp.total_bytes, listed);
  t.pass.file_count = planned.size();
  t.margin = t.pass.total / 100;
  return t;
}

// Fetches the ready files that are not done. Returns whether one was
// fetched; stops quietly when the receiver says a file is not ready yet.
base::Result<bool> fetch_ready_files(const RunContext& run, std::vector<PlannedFile>& planned,
                                     Totals& totals) {
  bool fetched = false;
  for (auto& file : planned) {
    if (file.done || file.state != "ready") continue;
    if (auto p = check_pause(run.pause); !p) return base::fail(p.error());
    if (auto space = check_space(run, planned, totals.margin); !space) {
      return base::fail(space.error());
    }
    auto result = fetch_file(run, file, totals.pass);
    if (!result) {
      if (http_error_detail(result.error()) == "file_not_ready") break;
      return base::fail(result.error());
    }
    file.done = true;
    fetched = true;
  }
  return fetched;
}

base::Result<PassEnd> import_failed_step(const RunContext& run, const SessionView& view,
                                         PassMemory& memory) {
  ev::ImportFailed failed;
  if (view.dcp.error) failed = {view.dcp.error->code, view.dcp.error->message};
  if (memory.import_error != failed) {
    run.sink.emit(failed);
    memory.import_error = std::move(failed);
  }
  return PassEnd::next_after_wait;
}

// The end of a pass whose files are all in place: check, then complete.
base::Result<PassEnd> complete(const RunContext& run, const std::vector<PlannedFile>& planned) {
  auto verified = run.state.has_config_key("verified");
  if (!verified) return base::fail(verified.error());
  if (!*verified) {
    auto refetch = verify(run, planned);
    if (!refetch) return base::fail(refetch.error());
    if (*refetch) return PassEnd::next_now;
  }
  auto done = post_to_session(run.net, run.session, "/complete");
  if (done) {
    run.sink.emit(ev::Completed{});
    return PassEnd::completed;
  }
  if (http_error_detail(done.error()) == "dcp_not_ready") return PassEnd::next_after_wait;
  return base::fail(done.error());
}

std::uint64_t files_ready(const std::vector<PlannedFile>& planned) {
  return static_cast<std::uint64_t>(std::count_if(
      planned.begin(), planned.end(), [](const PlannedFile& f) { return f.state == "ready"; }));
}

base::Result<PassEnd> one_pass(const RunContext& run, const SessionView& view, PassMemory& memory) {
  if (auto p = check_pause(run.pause); !p) return base::fail(p.error());
  if (auto listing = check_listing(view.dcp.files); !listing) return base::fail(listing.error());
  auto planned = run.state.apply_listing(
      view.dcp.files, [&run](const std::string& stored, const std::string& listed) {
        return remove_partials_of(run.dcp_folder, stored, listed);
      });
  if (!planned) return base::fail(planned.error());
  if (view.dcp.state == "failed") return import_failed_step(run, view, memory);
  memory.import_error.reset();

  Totals totals = pass_totals(view, *planned);
  auto fetched = fetch_ready_files(run, *planned, totals);
  if (!fetched) return base::fail(fetched.error());
  if (*fetched) return PassEnd::next_now;

  const bool all_done =
      std::all_of(planned->begin(), planned->end(), [](const PlannedFile& f) { return f.done; });
  PassEnd end = PassEnd::next_after_wait;
  if (all_done && view.dcp.state == "ready") {
    auto completed = complete(run, *planned);
    if (!completed) return base::fail(completed.error());
    end = *completed;
  }
  if (end == PassEnd::next_after_wait) {
    run.sink.emit(ev::Waiting{files_ready(*planned), planned->size()});
  }
  return end;
}

base::Result<void> download_files(const RunContext& run, SessionView view, base::Sleeper& sleeper) {
  PassMemory memory;
  for (;;) {
    auto end = one_pass(run, view, memory);
    if (!end) return base::fail(end.error());
    if (*end == PassEnd::completed) return {};
    if (*end == PassEnd::next_after_wait) {
      if (auto waited = wait_poll_interval(run, poll_secs(view), sleeper); !waited) {
        return waited;
      }
    }
    auto fresh = fetch_session_view(run.net, run.session);
    if (!fresh) return base::fail(fresh.error());
    view = std::move(*fresh);
  }
}

// The folders of a run: the canonical DCP folder, and the absolute state
// path, whose folder must lie outside the DCP folder.
struct RunPaths {
  fs::path dcp_folder;
  fs::path state_path;
};

base::Result<RunPaths> prepare_paths(const DownloadOptions& options) {
  std::error_code ec;
  fs::create_directories(options.dcp_folder, ec);
  if (ec) return base::fail(os_failure(ec).wrap("Cannot create the DCP folder"));
  RunPaths paths;
  paths.dcp_folder = fs::canonical(options.dcp_folder, ec);
  if (ec) return base::fail(os_failure(ec));
  auto state_path = absolute_path(options.state_path);
  if (!state_path) return base::fail(state_path.error());
  paths.state_path = std::move(*state_path);
  const fs::path parent = paths.state_path.parent_path();
  if (parent.empty() || !paths.state_path.has_filename()) return base::fail("Invalid state path");
  // The state folder holds the session token: private to this user.
  if (auto made = platform::create_private_folder(parent); !made) return base::fail(made.error());
  const fs::path canonical_parent = fs::canonical(parent, ec);
  if (ec) return base::fail(os_failure(ec));
  if (is_within(canonical_parent, paths.dcp_folder)) {
    return base::fail("The download state must be outside the DCP folder");
  }
  return paths;
}

// The run after its paths are prepared: session, state, journal, passes.
base::Result<void> run_prepared(const DownloadOptions& options, const RunPaths& paths,
                                const std::atomic<bool>& pause, const DownloadCallback& callback,
                                const DownloadTuning& tuning, const base::Clock& clock,
                                base::Sleeper& sleeper) {
  auto client = build_http_client(options.allow_http);
  if (!client) return base::fail(client.error());
  const RetryPolicy policy = RetryPolicy::standard();
  NetworkContext net{policy, *client, pause, callback, sleeper};

  auto session = open_or_resume_download_session(net, options);
  if (!session) return base::fail(session.error());
  std::error_code ec;
  const bool resumed = fs::exists(fs::status(paths.state_path, ec));
  auto state = DownloadState::open(paths.state_path, session->receiver_url, options.download_id,
                                   session->session_id, paths.dcp_folder);
  if (!state) return base::fail(state.error());
  auto journal = Journal::open(paths.state_path, paths.dcp_folder, clock);
  if (!journal) return base::fail(journal.error());
  if (auto attached = journal->attach_sender(
          session->receiver_url,
          "/v1/download-sessions/" + base::path_segment(session->session_id) + "/journal",
          session->token, options.allow_http);
      !attached) {
    return base::fail(attached.error());
  }
  journal->write(
      download_started_row(session->view.dcp.files.size(), session->view.dcp.total_bytes, resumed));

  DownloadEventSink sink(&*journal, callback);
  NetworkContext run_net{policy, *client, pause,
                         [&sink](DownloadRunEvent e) { sink.emit(std::move(e)); }, sleeper};
  const FreeSpaceQuery free_space =
      tuning.free_space ? tuning.free_space : FreeSpaceQuery(platform::free_space);
  dcp::KnownDigests digests;
  RunContext run{*session,           paths.dcp_folder,  run_net,    *state, pause,  sink,
                 options.allow_http, tuning.range_size, free_space, clock,  digests};
  // Ends met from here on are journaled through the sink; run_download
  // turns those met before the journal was open into events.
  auto result = finish_download(download_files(run, session->view, sleeper),
                                [&sink](DownloadRunEvent e) { sink.emit(std::move(e)); });
  if (result) {
    journal->send_pending();
  } else {
    journal->record_error(result.error(), "download.error");
  }
  return result;
}

}  // namespace

base::Result<void> finish_download(base::Result<void> result, const DownloadCallback& callback) {
  if (result) return result;
  const base::Failure& failure = result.error();
  if (failure.is<PauseRequested>()) {
    if (callback) callback(ev::Paused{});
    return {};
  }
  if (const auto* http = failure.find<HttpError>(); http && http->status == 410) {
    const auto detail = http_error_detail(failure);
    if (detail == "download_revoked") {
      if (callback) callback(ev::Revoked{});
      return {};
    }
    if (detail == "download_expired") {
      if (callback) callback(ev::Expired{});
      return {};
    }
  }
  return result;
}

base::Result<void> run_download(const DownloadOptions& options, const std::atomic<bool>& pause,
                                DownloadCallback callback, const DownloadTuning& tuning) {
  const base::Clock& clock = *tuning.environment.clock;
  base::Sleeper& sleeper = *tuning.environment.sleeper;

  base::Result<void> result = check_pause(pause);
  if (result) {
    auto paths = prepare_paths(options);
    result = paths ? run_prepared(options, *paths, pause, callback, tuning, clock, sleeper)
                   : base::fail(paths.error());
  }
  return finish_download(std::move(result), callback);
}

}  // namespace orvanta::engine
