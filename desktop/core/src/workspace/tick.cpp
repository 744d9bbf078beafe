#include "base/src/unicode.h"
#include "desktop/core/src/session/download_session.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

namespace {

// The id of an opened session: the file name of its state database without
// the extension; none without run options or when the name is not UTF-8.
std::optional<std::string> opened_session_id(const session::UploadSession& upload) {
  if (!upload.options()) return std::nullopt;
  std::string name = upload.options()->state.stem().string();
  if (!base::is_valid_utf8(name)) return std::nullopt;
  return name;
}

}  // namespace

void Workspace::tick() {
  while (auto result = results_.receiver.try_receive()) apply_result(std::move(*result));

  if (auto vault = client_->take_vault_error(); !vault) {
    list_notice_ = Notice{NoticeTone::warning, text::service_error_text(vault.error())};
  }

  if (!client_->is_signed_in() && screen_.kind != ScreenState::Kind::SignIn) {
    screen_ = ScreenState::of(ScreenState::Kind::SignIn);
    set_language(system_language());
    if (!sign_in_busy_ && !sign_in_error_) sign_in_error_ = words("error.session_expired");
  }

  for (auto& entry : uploads_) entry.session->drain_messages();
  draft_->drain_messages();
  for (auto& entry : downloads_) entry.session->drain_events();

  if (draft_->session_record()) {
    promote_opened_draft();
  } else if (opening_delivery_ && !delivery_fetch_running_ && !draft_->busy() &&
             !draft_->options()) {
    // The draft gave up the opening: its notice tells why, on the list. A
    // start that waited for this session goes with it.
    if (requested_delivery_ == opening_delivery_) requested_delivery_.reset();
    if (pending_start_ && pending_start_->delivery_id == opening_delivery_) pending_start_.reset();
    opening_delivery_.reset();
    list_notice_ = draft_->take_notice();
  }

  open_queued_delivery();
  start_facts_reports();
  mark_shown_upload();
}

void Workspace::promote_opened_draft() {
  auto opened = std::exchange(draft_, fresh_draft_session());
  const auto id = opened_session_id(*opened);
  auto status = opened->saved_status();
  // A session that cannot be named or saved, or an upload held already, is
  // dropped with its lock.
  if (!id || !status || upload_by_id(*id) != nullptr) return;

  UploadEntry entry{opened, *id, std::move(*status), std::nullopt};
  if (const auto* delivery = upload_delivery_by_id(*id)) {
    entry.organization.emplace(delivery->organization.id, delivery->organization.name);
  }
  uploads_.insert(uploads_.begin(), std::move(entry));

  // An opening that the sign-out or a new sign-in gave up leaves the upload
  // held here but unknown to the person signed in now.
  if (opening_delivery_ == *id) {
    created_deliveries_.insert(*id);
    opening_delivery_.reset();
    list_notice_.reset();
    if (requested_delivery_ == *id) {
      requested_delivery_.reset();
      screen_ = ScreenState::with_id(ScreenState::Kind::Delivery, *id);
    } else if (!queued_delivery_ && (screen_.kind == ScreenState::Kind::List ||
                                     screen_.kind == ScreenState::Kind::NewUpload)) {
      screen_ = ScreenState::with_id(ScreenState::Kind::Delivery, *id);
    }
  }

  // A start made on the new-upload screen goes on in the opened session.
  if (pending_start_ && pending_start_->delivery_id == *id) {
    const auto start_request = std::exchange(pending_start_, std::nullopt);
    opened->set_source_check(start_request->source_check);
    opened->folder_chosen(start_request->folder);
    if (screen_.is(ScreenState::Kind::Delivery, *id)) start_as_of(start_request->closes_asked);
  }
}

void Workspace::open_queued_delivery() {
  if (opening_delivery_ || draft_->busy() || draft_->session_record()) return;
  if (auto id = std::exchange(queued_delivery_, std::nullopt)) {
    requested_delivery_ = *id;
    open_delivery(*id);
  }
}

bool Workspace::request_close() {
  bool busy = false;
  const auto pause = [&busy](session::UploadSession& upload) {
    if (!upload.busy()) return;
    if (upload.fields().job_running) upload.pause();  // an update check is waited for
    busy = true;
  };
  for (auto& entry : uploads_) pause(*entry.session);
  pause(*draft_);
  for (auto& entry : downloads_) {
    if (!entry.session->busy()) continue;
    entry.session->request_stop();  // once: a second request changes nothing
    busy = true;
  }
  if (busy) {
    close_pending_ = true;
    ++closes_asked_;
  }
  return !busy;
}

bool Workspace::close_ready() const {
  if (!close_pending_) return false;
  if (draft_->busy()) return false;
  for (const auto& entry : uploads_) {
    if (entry.session->busy()) return false;
  }
  for (const auto& entry : downloads_) {
    if (entry.session->busy()) return false;
  }
  return true;
}

}  // namespace orvanta::workspace
