#include <algorithm>
#include <system_error>

#include "base/src/json.h"
#include "base/src/unicode.h"
#include "desktop/core/src/service/delivery_calls.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/state/session_files.h"
#include "desktop/core/src/state/workspace_files.h"
#include "desktop/core/src/text/dcp_text.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/workspace/ids.h"
#include "desktop/core/src/workspace/workspace.h"
#include "platform/src/atomic_file.h"

namespace orvanta::workspace {

namespace {

constexpr std::size_t kNoteLimit = 1000;
constexpr std::size_t kTitleLimit = 200;

// Code points of a text that is valid UTF-8 (the page's texts are); an
// invalid text counts as too long.
std::size_t code_points(std::string_view text) {
  const auto decoded = base::decode_utf8(text);
  return decoded ? decoded->size() : SIZE_MAX;
}

bool accepts_new_upload(const service::Authorization& authorization) {
  return authorization.state == "active" && authorization.in_progress < authorization.remaining;
}

using session::StepState;
using session::UploadSession;

bool running(const UploadSession& upload) { return upload.fields().job_running; }

bool refused_at_arrival(const UploadSession& upload) {
  return upload.fields().arrival_step == StepState::failed;
}

bool has_folder(const UploadSession& upload) {
  return upload.options() && !upload.options()->folder.empty();
}

// Nothing keeps the session from starting a run: no job or update check,
// not received or refused, a folder chosen.
bool startable(const UploadSession& upload) {
  const auto& f = upload.fields();
  return !upload.busy() && !f.received && !refused_at_arrival(upload) && !f.refused_before_upload &&
         has_folder(upload);
}

// The status of an entry: its session's once the session holds its record,
// else the one read at start-up.
state::UploadStatus status_of(const UploadEntry& entry) {
  if (entry.session) {
    if (auto status = entry.session->upload_status()) return *status;
  }
  return entry.saved_status.status;
}

std::uint64_t sent_bytes(const UploadEntry& entry) {
  if (entry.session && entry.session->session_record()) {
    return entry.session->fields().completed_bytes;
  }
  return entry.saved_status.completed_bytes;
}

bool never_started(const UploadEntry& entry) {
  return !entry.session || (!entry.session->fields().started && !running(*entry.session));
}

// The local upload has not left its starting point: not started, nothing
// sent, never begun and no worker running.
bool untouched(const UploadEntry& entry) {
  return status_of(entry) == state::UploadStatus::not_started && sent_bytes(entry) == 0 &&
         never_started(entry);
}

// The size limit a session checks the DCP against before sending it.
std::optional<text::SizeLimit> size_limit_of(const service::Delivery& delivery) {
  const auto bytes = Workspace::delivery_size_limit(delivery);
  if (!bytes) return std::nullopt;
  return text::SizeLimit{*bytes, delivery.dcp_kind, delivery.authorization_id.has_value()};
}

}  // namespace

std::optional<std::uint64_t> Workspace::delivery_size_limit(const service::Delivery& delivery) {
  if (delivery.max_bytes) return delivery.max_bytes;
  switch (delivery.dcp_kind) {
    case service::DcpKind::trailer:
      return 4'000'000'000ULL;
    case service::DcpKind::short_:
      return 40'000'000'000ULL;
    case service::DcpKind::feature:
      return 400'000'000'000ULL;
    case service::DcpKind::any:
      break;
  }
  return std::nullopt;
}

const UploadDraftInputs* Workspace::shown_upload_draft() const {
  if (screen_.kind != ScreenState::Kind::NewUpload) return nullptr;
  const auto found = upload_drafts_.find(screen_.id);
  return found == upload_drafts_.end() ? nullptr : &found->second;
}

const UploadEntry* Workspace::shown_upload() const {
  if (screen_.kind != ScreenState::Kind::Delivery) return nullptr;
  for (const auto& entry : uploads_) {
    if (entry.delivery_id == screen_.id) return &entry;
  }
  return nullptr;
}

session::UploadSession& Workspace::shown_session() const {
  const auto* entry = shown_upload();
  return entry != nullptr && entry->session ? *entry->session : *draft_;
}

void Workspace::set_source_check(bool enabled) {
  if (screen_.kind == ScreenState::Kind::NewUpload) {
    const auto found = upload_drafts_.find(screen_.id);
    if (!creating_delivery_ && found != upload_drafts_.end()) found->second.source_check = enabled;
    return;
  }
  const auto* entry = shown_upload();
  if (entry == nullptr || !entry->session) return;
  auto& upload = *entry->session;
  if (upload.busy() || upload.fields().started || upload.fields().received) return;
  upload.set_source_check(enabled);
}

void Workspace::pause() {
  const auto* entry = shown_upload();
  // The session raises its pause flag once per run, and only while it runs.
  if (entry != nullptr && entry->session) entry->session->pause();
}

void Workspace::dismiss_offer() { shown_session().dismiss_offer(); }

void Workspace::new_upload(const std::string& raw_id) {
  const std::string id = clean_id(raw_id);
  if (!is_lowercase_uuid(id) || !signed_in()) return;
  list_notice_.reset();
  if (!creating_delivery_) upload_notice_.reset();
  if (!authorizations_loaded_) {
    pending_authorization_link_ = id;
    return;
  }
  const auto authorization = std::ranges::find(authorizations_, id, &service::Authorization::id);
  if (authorization == authorizations_.end()) {
    screen_ = ScreenState::of(ScreenState::Kind::List);
    list_notice_ = Notice{NoticeTone::info, words("error.authorization_unavailable")};
    return;
  }
  // A pending delivery of this authorisation that never sent anything is
  // opened instead of a new one.
  for (const auto& delivery : upload_deliveries_) {
    if (delivery.authorization_id != id || delivery.state != "pending") continue;
    const auto* entry = upload_by_id(delivery.id);
    if (entry != nullptr && !untouched(*entry)) continue;
    screen_ = ScreenState::of(ScreenState::Kind::List);
    open_delivery(delivery.id);
    return;
  }
  if (!accepts_new_upload(*authorization)) {
    screen_ = ScreenState::of(ScreenState::Kind::List);
    list_notice_ = Notice{NoticeTone::info, words(authorization->state == "active"
                                                      ? "error.too_many_in_progress"
                                                      : "error.authorization_unavailable")};
    return;
  }
  upload_drafts_.try_emplace(id);
  screen_ = ScreenState::with_id(ScreenState::Kind::NewUpload, id);
}

void Workspace::source_folder_chosen(std::optional<std::filesystem::path> folder) {
  if (creating_delivery_ || !folder) return;
  if (!base::is_valid_utf8(folder->native())) {
    upload_notice_ = Notice{NoticeTone::error, words("folder.path_unusable")};
    return;
  }
  auto found = upload_drafts_.end();
  if (screen_.kind == ScreenState::Kind::NewUpload) found = upload_drafts_.find(screen_.id);
  if (found == upload_drafts_.end()) return;
  found->second.folder = std::move(*folder);
  upload_notice_.reset();
}

void Workspace::save_note(const std::string& note) { save_delivery_text(note, false); }

void Workspace::save_title(const std::string& title) { save_delivery_text(title, true); }

void Workspace::save_delivery_text(const std::string& typed, bool title) {
  if (screen_.kind == ScreenState::Kind::NewUpload) {
    const auto found = upload_drafts_.find(screen_.id);
    if (creating_delivery_ || found == upload_drafts_.end()) return;
    (title ? found->second.title : found->second.note) = typed;
    return;
  }
  const auto* entry = shown_upload();
  if (entry == nullptr) return;
  // A title is fixed once the upload has begun.
  if (title && (!never_started(*entry) || (entry->session && entry->session->fields().received))) {
    return;
  }
  const auto* delivery = upload_delivery_by_id(entry->delivery_id);
  if (delivery == nullptr || !delivery->authorization_id) return;
  std::string trimmed(base::trim_white_space(typed));
  const auto& current = title ? delivery->title : delivery->sender_note;
  if (trimmed == current.value_or("")) return;
  if (code_points(trimmed) > (title ? kTitleLimit : kNoteLimit)) return;
  start_call([id = delivery->id, trimmed, title](service::ServiceClient& c) -> WorkerMessage {
    if (title) return TitleSaved{id, trimmed, service::save_title(c, id, trimmed)};
    return NoteSaved{id, trimmed, service::save_note(c, id, trimmed)};
  });
}

void Workspace::validate_note_title(std::string_view raw_authorization_id, std::string_view note,
                                    std::string_view title) {
  const std::string id = clean_id(raw_authorization_id);
  const auto authorization = std::ranges::find(authorizations_, id, &service::Authorization::id);
  if (authorization == authorizations_.end() || creating_delivery_) return;
  const std::string trimmed_note(base::trim_white_space(note));
  const std::string trimmed_title(base::trim_white_space(title));
  const auto refuse = [&](std::string_view key) {
    upload_notice_ = Notice{NoticeTone::error, words(key)};
  };
  if (code_points(trimmed_note) > kNoteLimit) return refuse("error.note_too_long");
  if (code_points(trimmed_title) > kTitleLimit) return refuse("error.title_too_long");
  if (authorization->state != "active") return refuse("error.authorization_unavailable");
  if (authorization->in_progress >= authorization->remaining) {
    return refuse("error.too_many_in_progress");
  }
  upload_notice_.reset();
  creating_delivery_ = true;
  start_call([id, trimmed_note, trimmed_title](service::ServiceClient& c) -> WorkerMessage {
    return UploadCreated{service::create_delivery(c, id, trimmed_note, trimmed_title)};
  });
}

void Workspace::start() { start_as_of(closes_asked_); }

void Workspace::start_as_of(std::uint64_t closes_asked) {
  if (overtaken_by_close(closes_asked)) return;
  if (screen_.kind == ScreenState::Kind::NewUpload) {
    const auto found = upload_drafts_.find(screen_.id);
    if (found == upload_drafts_.end() || !found->second.folder) return;
    if (creating_delivery_ || pending_start_) return;
    const auto& form = found->second;
    pending_start_ = PendingStart{*form.folder, form.source_check, std::nullopt, screen_.id,
                                  std::nullopt, closes_asked};
    const std::string authorization_id = screen_.id;
    validate_note_title(authorization_id, form.note, form.title);
    if (!creating_delivery_) pending_start_.reset();
    return;
  }
  if (screen_.kind == ScreenState::Kind::Delivery) start_delivery(screen_.id, closes_asked);
  // Starting anew withdraws a close that waited for the transfers to stop.
  const auto* shown = shown_upload();
  if (shown != nullptr && shown->session && running(*shown->session) &&
      !shown->session->fields().pausing) {
    withdraw_close(closes_asked);
  }
}

void Workspace::start_delivery(const std::string& id, std::uint64_t closes_asked) {
  auto* entry = upload_by_id(id);
  UploadSession* upload = entry != nullptr ? entry->session.get() : nullptr;
  const auto* delivery = upload_delivery_by_id(id);
  if (delivery != nullptr && upload != nullptr) upload->set_size_limit(size_limit_of(*delivery));
  if (delivery != nullptr && delivery->authorization_id) {
    // The grant is read again first: the authorisation may have been
    // withdrawn since the upload was opened. DeliveryReread starts the run.
    if (upload == nullptr || !startable(*upload) || reread_before_start_) return;
    reread_before_start_ = id;
    reread_closes_asked_ = closes_asked;
    start_call([id](service::ServiceClient& c) -> WorkerMessage {
      auto grant = service::request_delivery_grant(c, id);
      if (!grant) return DeliveryReread{id, std::unexpected(std::move(grant.error()))};
      return DeliveryReread{id, {}};
    });
    return;
  }
  if (upload != nullptr) upload->start();
}

bool Workspace::can_abandon(std::string_view id) const {
  const auto* delivery = upload_delivery_by_id(id);
  if (delivery == nullptr || !delivery->authorization_id) return false;
  if (delivery->state != "pending" && delivery->state != "abandoning") return false;
  for (const auto& entry : uploads_) {
    if (entry.delivery_id != id) continue;
    if (entry.session && entry.session->fields().pausing) return false;
    // Another copy of the program holds it and may be sending it.
    const bool taken_up = entry.session && entry.session->session_record();
    if (!taken_up && held_elsewhere_.contains(entry.delivery_id)) return false;
    // Without its record the saved status tells what the upload is doing.
    using S = state::UploadStatus;
    const auto status = status_of(entry);
    return status == S::not_started || status == S::paused || status == S::interrupted;
  }
  return true;
}

void Workspace::abandon_upload(const std::string& raw_id, bool confirmed) {
  const std::string id = clean_id(raw_id);
  if (creating_delivery_ || !can_abandon(id)) {
    confirm_abandon_.reset();
    return;
  }
  const bool again = upload_delivery_by_id(id)->state == "abandoning";
  if (!again && !confirmed) {
    confirm_abandon_ = id;
    return;
  }
  confirm_abandon_.reset();
  upload_notice_.reset();
  creating_delivery_ = true;
  start_call([id](service::ServiceClient& c) -> WorkerMessage {
    return Abandoned{id, service::abandon_delivery(c, id)};
  });
}

bool Workspace::upload_resend_state(std::string_view id) const {
  const UploadEntry* entry = upload_by_id(id);
  if (entry == nullptr || !entry->session) return false;
  const auto& upload = *entry->session;
  if (creating_delivery_ || pending_start_ || opening_delivery_) return false;
  if (!refused_at_arrival(upload) || !has_folder(upload) || upload.busy()) return false;
  if (const auto again = sent_again_.find(std::string(id)); again != sent_again_.end()) {
    // The delivery made to send it again waits, unless it was started here.
    const bool started_here = upload_by_id(again->second) != nullptr;
    return !started_here && upload_delivery_by_id(again->second) != nullptr;
  }
  const auto* delivery = upload_delivery_by_id(id);
  if (delivery == nullptr || !delivery->authorization_id) return false;
  const auto authorization =
      std::ranges::find(authorizations_, *delivery->authorization_id, &service::Authorization::id);
  return authorization != authorizations_.end() && accepts_new_upload(*authorization);
}

void Workspace::send_again(const std::string& raw_id) {
  const std::string id = clean_id(raw_id);
  if (!upload_resend_state(id)) return;
  const auto& upload = *upload_by_id(id)->session;
  const auto* delivery = upload_delivery_by_id(id);
  const std::filesystem::path folder = upload.options()->folder;
  const bool source_check = upload.source_check();
  list_notice_.reset();

  if (const auto again = sent_again_.find(id); again != sent_again_.end()) {
    // The delivery made for it earlier is opened and started.
    const std::string target = again->second;
    pending_start_ = PendingStart{folder, source_check, id, std::nullopt, target, closes_asked_};
    requested_delivery_ = target;
    open_delivery(target);
    if (opening_delivery_ != target) pending_start_.reset();
    return;
  }
  // upload_resend_state found the delivery with its authorisation.
  const std::string authorization_id = *delivery->authorization_id;
  const std::string note = delivery->sender_note.value_or("");
  const std::string title = delivery->title.value_or("");
  pending_start_ =
      PendingStart{folder, source_check, id, std::nullopt, std::nullopt, closes_asked_};
  validate_note_title(authorization_id, note, title);
  if (creating_delivery_) return;
  pending_start_.reset();
  // The refusal is shown where the person pressed the button: on the list.
  list_notice_ = std::exchange(upload_notice_, std::nullopt);
}

void Workspace::save_sent_again() {
  std::string json = "{";
  for (const auto& [refused, created] : sent_again_) {  // std::map: ascending bytes
    if (json.size() > 1) json += ',';
    base::append_json_string(json, refused);
    json += ':';
    base::append_json_string(json, created);
  }
  json += '}';
  // The map in memory stays the reference when the file cannot be written.
  (void)platform::write_file_atomically(data_dir_ / state::kSentAgainFile, json,
                                        platform::Durability::unsynced);
}

void Workspace::forget_upload(const std::string& id) {
  list_notice_.reset();
  drop_upload(id);
}

void Workspace::drop_upload(const std::string& id) {
  const UploadEntry* entry = upload_by_id(id);
  if (entry == nullptr) return;
  // Nothing is deleted under a running worker, nor while another copy of
  // the program holds the upload.
  if (entry->session && running(*entry->session)) return;
  if (!reopen_upload_session(id)) return;
  // The id names files of the data folder: only an id of the files' own form
  // is used as a prefix.
  const bool deletable = is_lowercase_uuid(id);
  const auto found = std::ranges::find(uploads_, id, &UploadEntry::delivery_id);
  auto session = std::move(found->session);
  uploads_.erase(found);
  if (deletable) {
    const std::string prefix = id + ".";
    const std::string lock_name = id + ".lock";
    std::error_code error;
    for (std::filesystem::directory_iterator it(data_dir_, error), end; !error && it != end;
         it.increment(error)) {
      // Direct entries only: the iterator does not descend, and a symbolic
      // link is removed itself, never followed.
      const std::string name = it->path().filename().string();
      if (!base::is_valid_utf8(name) || !name.starts_with(prefix) || name == lock_name) continue;
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
    state::clear_last_session_pointer(data_dir_, id);
  }
  if (session) session->release_lock();
  session.reset();
  if (deletable) {
    std::error_code ignored;
    std::filesystem::remove(data_dir_ / (id + ".lock"), ignored);
  }
  if (screen_.is(ScreenState::Kind::Delivery, id))
    screen_ = ScreenState::of(ScreenState::Kind::List);
}

std::shared_ptr<session::UploadSession> Workspace::fresh_draft_session() {
  session::ClientConfig config{core_config_.service_url, core_config_.version, core_config_.build,
                               core_config_.allow_http};
  return std::make_shared<session::UploadSession>(data_dir_, std::move(config), wake_, busy_,
                                                  update_checker_, session_environment_);
}

void Workspace::apply(UploadCreated&& m) {
  creating_delivery_ = false;
  if (!m.result) {
    const auto& error = m.result.error();
    if (error.kind == service::ServiceError::Kind::Unauthorized) {
      pending_start_.reset();
      return;
    }
    const std::string text = text::service_error_text(error);
    const auto start = std::exchange(pending_start_, std::nullopt);
    if (start && start->sent_again_of) list_notice_ = Notice{NoticeTone::error, text};
    upload_notice_ = Notice{NoticeTone::error, text};
    refresh();
    return;
  }
  auto delivery = std::move(*m.result);
  delivery.id = base::to_lower_full(delivery.id);
  const std::string id = delivery.id;
  if (pending_start_ && !pending_start_->delivery_id) {
    pending_start_->delivery_id = id;
    if (pending_start_->sent_again_of) {
      sent_again_.insert_or_assign(*pending_start_->sent_again_of, id);
      save_sent_again();
    }
    if (auto authorization = std::exchange(pending_start_->authorization_id, std::nullopt)) {
      upload_drafts_.erase(*authorization);
      if (screen_.is(ScreenState::Kind::NewUpload, *authorization)) {
        screen_ = ScreenState::of(ScreenState::Kind::List);
      }
    }
  }
  const auto same = std::ranges::find(upload_deliveries_, id, &service::Delivery::id);
  if (same != upload_deliveries_.end()) {
    *same = std::move(delivery);
  } else {
    upload_deliveries_.push_back(std::move(delivery));
  }
  refresh();
  if (opening_delivery_ || draft_->busy()) {
    queued_delivery_ = id;
  } else {
    requested_delivery_ = id;
    open_delivery(id);
  }
}

namespace {

// The rule of NoteSaved and TitleSaved, on their field: the text sent, or
// none when it was empty.
void apply_saved_text(std::string_view delivery_id, const std::string& sent,
                      const CallResult<void>& result, std::vector<service::Delivery>& deliveries,
                      std::optional<std::string> service::Delivery::*field,
                      std::optional<Notice>& list_notice) {
  if (!result) {
    if (result.error().kind != service::ServiceError::Kind::Unauthorized) {
      list_notice = Notice{NoticeTone::error, text::service_error_text(result.error())};
    }
    return;
  }
  const auto delivery = std::ranges::find(deliveries, delivery_id, &service::Delivery::id);
  if (delivery == deliveries.end()) return;
  auto& value = (*delivery).*field;
  if (sent.empty()) {
    value.reset();
  } else {
    value = sent;
  }
}

}  // namespace

void Workspace::apply(NoteSaved&& m) {
  apply_saved_text(m.delivery_id, m.note, m.result, upload_deliveries_,
                   &service::Delivery::sender_note, list_notice_);
}

void Workspace::apply(TitleSaved&& m) {
  apply_saved_text(m.delivery_id, m.title, m.result, upload_deliveries_, &service::Delivery::title,
                   list_notice_);
}

void Workspace::apply(Abandoned&& m) {
  creating_delivery_ = false;
  const auto delivery = [&]() -> service::Delivery* {
    const auto found = std::ranges::find(upload_deliveries_, m.delivery_id, &service::Delivery::id);
    return found == upload_deliveries_.end() ? nullptr : &*found;
  };
  if (m.result) {
    if (auto* d = delivery()) d->state = "abandoned";
    let_go_of_abandoned(m.delivery_id);
    if (screen_.is(ScreenState::Kind::Delivery, m.delivery_id)) {
      screen_ = ScreenState::of(ScreenState::Kind::List);
    }
    list_notice_ = Notice{NoticeTone::info, words("authorization.abandoned")};
    refresh();
    return;
  }
  const auto& error = m.result.error();
  using K = service::ServiceError::Kind;
  if (error.kind == K::Unauthorized) return;
  if (error.kind == K::NodeUnavailable) {
    if (auto* d = delivery()) d->state = "abandoning";
    refresh();
    list_notice_ = Notice{NoticeTone::error, text::service_error_text(error)};
    return;
  }
  refresh();
  const bool arrived = error.kind == K::Http && error.status == 409;
  list_notice_ = Notice{NoticeTone::error, arrived ? words("error.already_received")
                                                   : text::service_error_text(error)};
}

void Workspace::let_go_of_abandoned(const std::string& id) {
  auto* entry = upload_by_id(id);
  if (entry == nullptr) return;
  if (entry->session && running(*entry->session)) {
    entry->session->pause();
  } else {
    drop_upload(id);
  }
}

void Workspace::apply(DeliveryReread&& m) {
  if (reread_before_start_ != m.delivery_id) return;
  reread_before_start_.reset();
  std::optional<std::string> refusal;
  if (!m.result) {
    using K = service::ServiceError::Kind;
    const auto& error = m.result.error();
    switch (error.kind) {
      case K::Unauthorized:
        return;
      case K::Network:
        break;  // the run waits for the network itself
      case K::AuthorizationUnavailable:
        refusal = words("error.authorization_unavailable");
        break;
      case K::DeliveryUnavailable:
        refusal = words("error.upload_unavailable");
        break;
      default:
        refusal = text::service_error_text(error);
        break;
    }
  }
  auto* entry = upload_by_id(m.delivery_id);
  if (entry == nullptr || !entry->session) return;
  auto& upload = *entry->session;
  if (refusal) {
    upload.set_error_notice(std::move(*refusal));
    return;
  }
  if (overtaken_by_close(reread_closes_asked_)) return;
  upload.start();
  if (running(upload) && !upload.fields().pausing) withdraw_close(reread_closes_asked_);
}

}  // namespace orvanta::workspace
