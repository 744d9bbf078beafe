#include <algorithm>
#include <utility>
#include <variant>

#include "base/src/unicode.h"
#include "desktop/core/src/session/download_session.h"
#include "desktop/core/src/text/status_labels.h"
#include "desktop/core/src/workspace/ids.h"
#include "desktop/core/src/workspace/workspace.h"
#include "platform/src/session_lock.h"
#include "uploader/src/engine/download/session.h"

namespace orvanta::workspace {

namespace {

using session::DownloadError;
using session::DownloadFailure;

// The prepare job's body: an access token, then the share's download session
// at the storage, opened or taken up again, with the share's details. The
// session's file is written under the download's lock, as every file of the
// download is: while another copy of the program holds it, the download is
// busy there, and a lock that cannot be taken at all (the data folder cannot
// be written, something in the lock file's place) ends the preparation.
DownloadPrepared prepare_download(service::ServiceClient& client, session::PrepareRequest request) {
  auto outcome = [&]() -> PrepareOutcome {
    auto lock = platform::lock_session_file(request.database_path);
    if (!lock) {
      if (lock.error().is<platform::LockHeldElsewhere>()) {
        return std::unexpected(DownloadError::of(DownloadError::Kind::busy));
      }
      return std::unexpected(
          DownloadError::data_folder_unwritable(request.database_path.parent_path()));
    }
    auto token = client.access_token();
    if (!token) return std::unexpected(DownloadError::service_error(std::move(token.error())));
    engine::DownloadOptions options;
    options.central_url = client.base_url();
    options.access_token = std::move(*token);
    options.download_id = request.id;
    options.state_path = request.database_path;
    options.allow_http = client.allow_http();
    auto opened = engine::open_download_session(options);
    if (opened) return std::move(*opened);
    DownloadFailure failure = session::classify_download_error(opened.error());
    if (failure.kind == DownloadFailure::Kind::service) {
      return std::unexpected(DownloadError::service_error(std::move(failure.error)));
    }
    return std::unexpected(DownloadError::run_failure(std::move(failure)));
  }();
  return DownloadPrepared{std::move(outcome), std::move(request.id), std::move(request.folder)};
}

// The first entry of `entries` for the download `id`, or null.
template <class Entries>
auto entry_of(Entries& entries, std::string_view id) -> decltype(&*entries.begin()) {
  const auto found = std::ranges::find(entries, id, &DownloadEntry::download_id);
  return found == entries.end() ? nullptr : &*found;
}

const service::Delivery* incoming_by_id(std::span<const service::Delivery> deliveries,
                                        std::string_view id) {
  const auto found = std::ranges::find(deliveries, id, &service::Delivery::id);
  return found == deliveries.end() ? nullptr : &*found;
}

// The delivery's title (with the download's own title as the last choice
// when `local` is given) and its sender, when it names one.
void update_labels(session::DownloadSession& download, const service::Delivery& delivery,
                   const text::LocalDownload* local) {
  std::optional<std::string> sender;
  if (delivery.sender) sender = delivery.sender->name;
  download.update_labels(text::delivery_title(&delivery, local), std::move(sender));
}

}  // namespace

void Workspace::open_download(const std::string& raw_id) {
  const std::string id = base::to_lower_full(raw_id);
  if (!signed_in() || !is_lowercase_uuid(id)) return;
  list_notice_.reset();
  const service::Delivery* delivery = incoming_by_id(incoming_deliveries_, id);
  DownloadEntry* entry = download_by_id(id);
  if (entry == nullptr) {
    auto download = restore_download(id);
    // A download that ended revoked or expired here may be listed again.
    if (delivery) download->set_remote_state(delivery->state);
    downloads_.push_back(DownloadEntry{id, std::move(download)});
    entry = &downloads_.back();
  }
  if (delivery) {
    text::LocalDownload local;
    local.title = entry->session->title();
    update_labels(*entry->session, *delivery, &local);
  }
  download_problem_.reset();
  preparing_download_.reset();
  screen_ = ScreenState::with_id(ScreenState::Kind::Download, id);
}

void Workspace::relabel_downloads() {
  for (auto& entry : downloads_) {
    const service::Delivery* delivery = incoming_by_id(incoming_deliveries_, entry.download_id);
    if (delivery == nullptr || !entry.session) continue;
    update_labels(*entry.session, *delivery, nullptr);
    entry.session->set_remote_state(delivery->state);
  }
}

std::shared_ptr<session::DownloadSession> Workspace::restore_download(const std::string& id) {
  auto download =
      std::make_shared<session::DownloadSession>(id, data_dir_, client_, session_environment_);
  download->set_handles(busy_, wake_);
  return download;
}

DownloadEntry* Workspace::download_by_id(std::string_view id) { return entry_of(downloads_, id); }

const DownloadEntry* Workspace::download_by_id(std::string_view id) const {
  return entry_of(downloads_, id);
}

DownloadEntry* Workspace::shown_download() {
  if (screen_.kind != ScreenState::Kind::Download) return nullptr;
  return download_by_id(screen_.id);
}

const DownloadEntry* Workspace::shown_download() const {
  if (screen_.kind != ScreenState::Kind::Download) return nullptr;
  return download_by_id(screen_.id);
}

void Workspace::download_folder_chosen(std::optional<std::filesystem::path> folder) {
  if (!folder || preparing_download_) return;
  DownloadEntry* entry = shown_download();
  if (entry == nullptr) return;
  auto request = entry->session->prepare_request(*folder);
  download_problem_.reset();
  if (auto* refused = std::get_if<DownloadError>(&request)) {
    download_problem_ = std::move(*refused);
    return;
  }
  preparing_download_ = entry->download_id;
  // Reopening the screen clears the mark, so an earlier preparation of this
  // download may still run: only the latest one applies.
  const std::uint64_t number = ++preparations_started_;
  auto& preparations = preparations_[entry->download_id];
  ++preparations.running;
  preparations.latest = number;
  entry->session->set_preparing(true);
  start_call([request = std::move(std::get<session::PrepareRequest>(request)),
              number](service::ServiceClient& client) -> WorkerMessage {
    auto prepared = prepare_download(client, request);
    prepared.number = number;
    return prepared;
  });
}

bool Workspace::end_preparation(const DownloadPrepared& m) {
  const auto found = preparations_.find(m.download_id);
  if (found == preparations_.end()) return true;
  const bool latest = found->second.latest == m.number;
  if (--found->second.running == 0) {
    preparations_.erase(found);
    // The lock is free again: what waited for it is written now.
    if (DownloadEntry* entry = download_by_id(m.download_id)) entry->session->set_preparing(false);
  }
  return latest;
}

void Workspace::apply(DownloadPrepared&& m) {
  // An older choice of folder, given up for a newer one, changes nothing.
  if (!end_preparation(m)) return;
  if (preparing_download_ == m.download_id) preparing_download_.reset();
  DownloadEntry* entry = download_by_id(m.download_id);
  std::optional<DownloadError> problem;
  if (m.outcome) {
    if (entry) {
      auto placed = entry->session->prepare_download_folder(m.folder, *m.outcome);
      if (auto* refused = std::get_if<DownloadError>(&placed)) problem = std::move(*refused);
    }
  } else if (m.outcome.error().kind == DownloadError::Kind::failure &&
             m.outcome.error().failure.kind == DownloadFailure::Kind::gone) {
    // The share was revoked or has expired: nothing to show but its state.
    if (entry) entry->session->mark_unavailable();
  } else {
    problem = std::move(m.outcome.error());
  }
  if (screen_.is(ScreenState::Kind::Download, m.download_id)) download_problem_ = std::move(problem);
}

void Workspace::resume_existing() { answer_existing_folder(true); }

void Workspace::write_beside() { answer_existing_folder(false); }

void Workspace::answer_existing_folder(bool resume) {
  DownloadEntry* entry = shown_download();
  if (entry == nullptr) return;
  auto answer = resume ? entry->session->resume_existing() : entry->session->write_beside();
  if (auto* refused = std::get_if<DownloadError>(&answer)) {
    download_problem_ = std::move(*refused);
  } else {
    download_problem_.reset();
  }
}

void Workspace::start_download() {
  download_problem_.reset();
  DownloadEntry* entry = shown_download();
  if (entry == nullptr) return;
  // A preparation still opening this download's state database comes first.
  if (preparations_.contains(entry->download_id)) return;
  entry->session->start();
  // A new transfer withdraws a close that was waiting.
  if (entry->session->busy()) close_pending_ = false;
}

void Workspace::pause_download() {
  if (DownloadEntry* entry = shown_download()) entry->session->request_stop();
}

void Workspace::cancel_download_choice() {
  if (DownloadEntry* entry = shown_download()) entry->session->cancel_choice();
}

std::optional<std::filesystem::path> Workspace::download_folder(std::string_view id) const {
  const DownloadEntry* entry = download_by_id(id);
  if (entry == nullptr || !entry->session) return std::nullopt;
  const session::DownloadSession& download = *entry->session;
  if (download.state() != session::DownloadState::completed) return std::nullopt;
  return download.destination();
}

}  // namespace orvanta::workspace
