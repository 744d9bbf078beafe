#include "desktop/core/src/workspace/workspace.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "base/src/unicode.h"
#include "desktop/core/src/service/delivery_calls.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/state/local_readers.h"
#include "desktop/core/src/state/session_files.h"
#include "desktop/core/src/state/workspace_files.h"
#include "desktop/core/src/text/status_labels.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/workspace/ids.h"
#include "desktop/core/src/workspace/startup_scan.h"
#include "platform/src/read_file.h"
#include "uploader/src/engine/upload/session_resolution.h"

namespace orvanta::workspace {

namespace {

// The whole file `name` of the data folder parsed by `parse`; none when it is
// missing, unreadable or malformed.
template <class T, class Parse>
std::optional<T> read_workspace_file(const std::filesystem::path& data_dir, std::string_view name,
                                     Parse parse) {
  auto bytes = platform::read_whole_file(data_dir / std::filesystem::path(std::string(name)));
  if (!bytes) return std::nullopt;
  auto value = parse(*bytes);
  if (!value) return std::nullopt;
  return std::optional<T>(std::move(*value));
}

}  // namespace

std::unique_ptr<Workspace> Workspace::create(WorkspaceSetup setup) {
  std::unique_ptr<Workspace> workspace(new Workspace(setup));
  workspace->refresh();
  return workspace;
}

Workspace::Workspace(WorkspaceSetup& setup)
    : data_dir_(std::move(setup.data_dir)),
      core_config_(std::move(setup.config)),
      wake_(std::move(setup.wake)),
      jobs_(setup.jobs ? std::move(setup.jobs) : std::make_shared<DetachedJobRunner>()),
      system_language_(std::move(setup.system_language)),
      clock_(setup.clock ? setup.clock : &base::system_clock()),
      post_facts_(setup.post_facts ? std::move(setup.post_facts)
                                   : FactsPoster(service::send_facts)),
      session_environment_(std::move(setup.session_environment)) {
  artwork_queue_ = service::make_artwork_queue(session_environment_.artwork_times);
  session_environment_.artwork_queue = artwork_queue_;
  busy_ = std::make_shared<state::BusyGuard>();
  if (setup.make_update_checker) update_checker_ = setup.make_update_checker(busy_);
  draft_ = fresh_draft_session();
  client_ = std::make_shared<service::ServiceClient>(
      data_dir_, core_config_.service_url, service::device_label(core_config_.version),
      std::move(setup.secrets), core_config_.allow_http, *clock_);
  screen_ = ScreenState::of(client_->is_signed_in() ? ScreenState::Kind::List
                                                    : ScreenState::Kind::SignIn);
  if (auto preferences = read_workspace_file<state::Preferences>(
          data_dir_, state::kPreferencesFile, state::parse_preferences_json)) {
    tab_ = preferences->tab;
    collapsed_ = std::move(preferences->collapsed);
  }
  if (auto revocations = read_workspace_file<std::vector<std::string>>(
          data_dir_, state::kPendingRevocationsFile, state::parse_string_list_json)) {
    pending_revocations_.insert(revocations->begin(), revocations->end());
  }
  if (auto pairs = read_workspace_file<std::map<std::string, std::string>>(
          data_dir_, state::kSentAgainFile, state::parse_sent_again_json)) {
    sent_again_ = std::move(*pairs);
  }

  const auto stored = client_->language();
  set_language(stored && client_->is_signed_in() ? *stored : system_language());

  restore_transfers();
}

Workspace::~Workspace() = default;

void Workspace::restore_transfers() {
  for (const auto& found : scan_data_folder(data_dir_)) {
    if (found.kind == FoundTransfer::Kind::download) {
      downloads_.push_back(DownloadEntry{found.id, restore_download(found.id)});
      continue;
    }
    const auto base_path = session_base_path(data_dir_, found.id);
    auto saved = engine::load_saved_session(base_path);
    if (!saved) {
      // A damaged session file is set aside by the restore; the upload
      // shows again once its delivery is opened again.
      if (platform::file_trouble(saved.error()) == platform::FileTrouble::damaged &&
          fresh_draft_session()->restore(found.id) == session::RestoreResult::damaged) {
        list_notice_ = Notice{NoticeTone::warning, words("session.damaged")};
      }
      continue;
    }
    // Read before the session takes the upload up: a damaged status file is
    // set aside then.
    auto status = restored_status(base_path, *saved, found.modified);
    auto [session, held_elsewhere] = restore_upload_session(base_path);
    // Another copy of the program holds it and may be running it: no
    // Abandon here while it does. A run its status tells of is none of this
    // copy's and may have paused or ended since: it shows paused, as after a
    // restart.
    if (held_elsewhere) held_elsewhere_.insert(found.id);
    using S = state::UploadStatus;
    if (status.status == S::running || status.status == S::waiting_network ||
        status.status == S::verifying) {
      status.status = S::paused;
    }
    uploads_.push_back(UploadEntry{std::move(session), found.id, std::move(status), std::nullopt});
  }
  sort_restored(uploads_, downloads_);
}

state::SavedStatus Workspace::restored_status(const std::filesystem::path& base_path,
                                              const engine::DeliveryOverview& saved,
                                              std::uint64_t entry_time) {
  auto read = state::read_saved_status(base_path);
  if (read && *read) return std::move(**read);
  state::SavedStatus built;
  built.recipient = text::partner_display_name(saved.company, saved.context);
  if (saved.context.film) built.film = text::non_blank(*saved.context.film);
  if (!read) {
    built.status = state::UploadStatus::paused;
  } else {
    built.status = state::session_started(base_path) ? state::UploadStatus::paused
                                                     : state::UploadStatus::not_started;
  }
  built.updated_at = entry_time;
  return built;
}

std::pair<std::shared_ptr<session::UploadSession>, bool> Workspace::restore_upload_session(
    const std::filesystem::path& base_path) {
  auto upload = fresh_draft_session();
  const auto id = base_path.stem().string();
  const bool held_elsewhere = upload->restore(id) == session::RestoreResult::held_elsewhere;
  return {std::move(upload), held_elsewhere};
}

void Workspace::sort_restored(std::vector<UploadEntry>& uploads,
                              std::vector<DownloadEntry>& downloads) {
  std::stable_sort(downloads.begin(), downloads.end(),
                   [](const DownloadEntry& a, const DownloadEntry& b) {
                     return a.download_id < b.download_id;
                   });
  std::stable_sort(uploads.begin(), uploads.end(), [](const UploadEntry& a, const UploadEntry& b) {
    if (a.saved_status.updated_at != b.saved_status.updated_at) {
      return a.saved_status.updated_at > b.saved_status.updated_at;
    }
    return a.delivery_id < b.delivery_id;
  });
}

std::filesystem::path Workspace::session_base_path(const std::filesystem::path& data_dir,
                                                   std::string_view id) {
  return data_dir / std::filesystem::path(std::string(id) + ".sqlite");
}

void Workspace::set_language(text::Language language) {
  language_ = language;
  text::set_current_language(language);
}

text::Language Workspace::system_language() const {
  return system_language_ ? system_language_() : text::system_language();
}

JobHandles Workspace::job_handles() const {
  return JobHandles{results_.sender, client_, wake_, sign_in_generation_};
}

void Workspace::start_job(std::function<void()> job) { jobs_->start(std::move(job)); }

std::string Workspace::words(std::string_view key) {
  return text::translate(text::current_language(), key, {});
}

}  // namespace orvanta::workspace
