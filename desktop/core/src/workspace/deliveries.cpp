#include <algorithm>

#include "base/src/unicode.h"
#include "desktop/core/src/service/account_calls.h"
#include "desktop/core/src/service/delivery_calls.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/text/status_labels.h"
#include "desktop/core/src/workspace/ids.h"
#include "desktop/core/src/workspace/list_rows.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

namespace {

// The text of a delivery state that keeps it from being opened.
std::optional<std::string_view> closed_state_text(std::string_view state) {
  if (state == "abandoning") return "delivery.abandoning";
  if (state == "abandoned") return "delivery.abandoned";
  if (state == "revoked") return "delivery.revoked";
  if (state == "expired") return "delivery.expired";
  return std::nullopt;
}

}  // namespace

void Workspace::start_call(std::function<WorkerMessage(service::ServiceClient&)> call) {
  start_job([handles = job_handles(), call = std::move(call)] {
    send_worker_message(handles, call(*handles.client));
  });
}

void Workspace::refresh() {
  if (!signed_in()) return;
  start_call([saved = languages_saved_](service::ServiceClient& c) -> WorkerMessage {
    return MeRefreshed{service::me(c), saved};
  });
  start_call([](service::ServiceClient& c) -> WorkerMessage {
    return DeliveriesLoaded{service::list_deliveries(c)};
  });
  start_call([](service::ServiceClient& c) -> WorkerMessage {
    return AuthorizationsLoaded{service::list_authorizations(c)};
  });
  start_call([](service::ServiceClient& c) -> WorkerMessage {
    return DcpsLoaded{service::list_dcps(c)};
  });
  // Reports that failed for a reason that may pass are sent again by the
  // next tick.
  for (const auto& id : failed_facts_reports_) reported_facts_.erase(id);
  failed_facts_reports_.clear();
}

void Workspace::reload_lists(bool with_deliveries) {
  start_call([](service::ServiceClient& c) -> WorkerMessage {
    return DcpsLoaded{service::list_dcps(c)};
  });
  if (!with_deliveries) return;
  start_call([](service::ServiceClient& c) -> WorkerMessage {
    return DeliveriesLoaded{service::list_deliveries(c)};
  });
}

void Workspace::open_delivery(const std::string& raw_id) {
  const std::string id = clean_id(raw_id);
  list_notice_.reset();
  if (upload_by_id(id) != nullptr) {
    open_transfer(id);
    return;
  }
  if (!is_lowercase_uuid(id) || !signed_in()) return;
  if (const auto* delivery = upload_delivery_by_id(id)) {
    if (const auto text = closed_state_text(delivery->state)) {
      list_notice_ = Notice{NoticeTone::info, words(*text)};
      return;
    }
  }
  // One opening at a time, into an idle draft; a second request is not
  // queued.
  if (opening_delivery_ || draft_->busy()) {
    list_notice_ = Notice{NoticeTone::info, words("list.opening")};
    return;
  }
  opening_delivery_ = id;
  delivery_fetch_running_ = true;
  // The start behind this opening, if any, was made when the person pressed
  // Start on the new-upload form.
  opening_closes_asked_ = pending_start_ && pending_start_->delivery_id == id
                              ? pending_start_->closes_asked
                              : closes_asked_;
  list_notice_ = Notice{NoticeTone::info, words("list.opening")};
  start_call([id](service::ServiceClient& c) -> WorkerMessage {
    return DeliveryOpened{id, service::request_delivery_grant(c, id)};
  });
}

void Workspace::open_transfer(const std::string& id) {
  list_notice_.reset();
  if (!delivery_is_known(id) || !reopen_upload_session(id)) return;
  screen_ = ScreenState::with_id(ScreenState::Kind::Delivery, id);
}

bool Workspace::reopen_upload_session(std::string_view id) {
  auto* entry = upload_by_id(id);
  if (entry == nullptr) return false;
  if (!entry->session) entry->session = fresh_draft_session();
  auto& upload = *entry->session;
  if (upload.session_record()) return true;
  if (upload.busy()) return false;
  const auto restored = upload.restore(id);
  if (restored == session::RestoreResult::held_elsewhere) {
    held_elsewhere_.insert(std::string(id));
  } else {
    held_elsewhere_.erase(std::string(id));
  }
  switch (restored) {
    case session::RestoreResult::restored:
      return true;
    case session::RestoreResult::held_elsewhere:
      list_notice_ = Notice{NoticeTone::warning, words("list.held_elsewhere")};
      return false;
    case session::RestoreResult::damaged:
      list_notice_ = Notice{NoticeTone::warning, words("session.damaged")};
      return false;
    case session::RestoreResult::unwritable:
      list_notice_ = upload.take_notice();
      return false;
    case session::RestoreResult::unreadable:
      break;
  }
  return false;
}

void Workspace::back_to_list() {
  list_notice_.reset();
  if (!signed_in()) return;
  screen_ = ScreenState::of(ScreenState::Kind::List);
  refresh();
}

void Workspace::set_filter(std::optional<std::string> organization) {
  if (!organization) {
    organization_filter_.reset();
    return;
  }
  const bool held =
      std::ranges::any_of(upload_deliveries_,
                          [&](const auto& d) { return d.organization.id == *organization; }) ||
      std::ranges::any_of(authorizations_,
                          [&](const auto& a) { return a.organization.id == *organization; });
  if (held) {
    organization_filter_ = std::move(organization);
  } else {
    organization_filter_.reset();
  }
}

void Workspace::clear_account_data() {
  upload_deliveries_.clear();
  incoming_deliveries_.clear();
  stored_dcps_.clear();
  authorizations_.clear();
  deliveries_loaded_ = false;
  authorizations_loaded_ = false;
  share_form_.reset();
  confirm_delete_dcp_.reset();
  download_problem_.reset();
  preparing_download_.reset();
  upload_notice_.reset();
  creating_delivery_ = false;
  reread_before_start_.reset();
  confirm_abandon_.reset();
  pending_start_.reset();
  queued_delivery_.reset();
  requested_delivery_.reset();
  opening_delivery_.reset();
  delivery_fetch_running_ = false;
  reported_facts_.clear();
  failed_facts_reports_.clear();
  created_deliveries_.clear();
  organization_filter_.reset();
  for (auto& entry : uploads_) entry.organization.reset();
}

const service::Delivery* Workspace::upload_delivery_by_id(std::string_view id) const {
  const auto found = std::ranges::find(upload_deliveries_, id, &service::Delivery::id);
  return found == upload_deliveries_.end() ? nullptr : &*found;
}

std::optional<std::string> Workspace::delivery_known(std::string_view id) const {
  const auto* delivery = upload_delivery_by_id(id);
  if (delivery == nullptr) return std::nullopt;
  return delivery->authorization_id;
}

bool Workspace::delivery_is_known(std::string_view id) const {
  if (!signed_in()) return false;
  if (upload_delivery_by_id(id) != nullptr) return true;
  if (created_deliveries_.contains(std::string(id))) return true;
  return !deliveries_loaded_ && !signed_in_this_run_;
}

UploadEntry* Workspace::upload_by_id(std::string_view id) {
  const auto found = std::ranges::find(uploads_, id, &UploadEntry::delivery_id);
  return found == uploads_.end() ? nullptr : &*found;
}

const UploadEntry* Workspace::upload_by_id(std::string_view id) const {
  return const_cast<Workspace*>(this)->upload_by_id(id);
}

std::string Workspace::upload_title(const service::Delivery& delivery) const {
  if (!delivery.authorization_id) {
    if (auto film = text::non_blank(delivery.film)) return *film;
    return delivery.partner.name;
  }
  // The DCP title as the upload's status holds it now: a new upload's title
  // is known before the lists load again.
  std::optional<std::string> local_title;
  if (const auto* entry = upload_by_id(delivery.id)) local_title = facts_title(*entry);
  return text::upload_title(delivery.title, local_title, delivery.dcp_title);
}

void Workspace::apply(DeliveriesLoaded&& m) {
  if (!m.result) return;
  std::vector<service::Delivery> uploads;
  std::vector<service::Delivery> incoming;
  for (auto& delivery : *m.result) {
    delivery.id = base::to_lower_full(delivery.id);
    // An archive change not yet confirmed wins over the list.
    if (const auto pending = pending_archive_.find(delivery.id);
        pending != pending_archive_.end()) {
      delivery.archived = pending->second;
    }
    (delivery.direction == service::Direction::download ? incoming : uploads)
        .push_back(std::move(delivery));
  }
  incoming_deliveries_ = std::move(incoming);
  fetch_artwork();
  relabel_downloads();
  deliveries_loaded_ = true;
  for (auto& entry : uploads_) {
    const auto found = std::ranges::find(uploads, entry.delivery_id, &service::Delivery::id);
    if (found == uploads.end()) {
      entry.organization.reset();
    } else {
      entry.organization.emplace(found->organization.id, found->organization.name);
      if (entry.session) entry.session->set_logo_url(found->partner.logo_url);
    }
  }
  upload_deliveries_ = std::move(uploads);
  set_filter(std::exchange(organization_filter_, std::nullopt));
  if (!signed_in()) return;
  if (auto id = std::exchange(pending_delivery_link_, std::nullopt)) open_delivery(*id);
  if (auto id = std::exchange(pending_download_link_, std::nullopt)) open_download(*id);
}

void Workspace::apply(AuthorizationsLoaded&& m) {
  if (!m.result) return;
  for (auto& authorization : *m.result) {
    authorization.id = base::to_lower_full(authorization.id);
  }
  authorizations_ = std::move(*m.result);
  authorizations_loaded_ = true;
  set_filter(std::exchange(organization_filter_, std::nullopt));
  if (!signed_in()) return;
  if (auto id = std::exchange(pending_authorization_link_, std::nullopt)) new_upload(*id);
}

void Workspace::apply(DcpsLoaded&& m) {
  if (m.result && signed_in()) {
    stored_dcps_ = std::move(*m.result);
  } else {
    stored_dcps_.clear();
  }
}

void Workspace::apply(DeliveryOpened&& m) {
  if (opening_delivery_ != m.delivery_id) return;
  delivery_fetch_running_ = false;
  if (m.result && overtaken_by_close(opening_closes_asked_)) {
    // Opened before the close that waits now: the delivery stays unopened,
    // and a start made with it goes too.
    if (requested_delivery_ == m.delivery_id) requested_delivery_.reset();
    if (pending_start_ && pending_start_->delivery_id == m.delivery_id) pending_start_.reset();
    opening_delivery_.reset();
    list_notice_.reset();
    return;
  }
  if (m.result) {
    const auto* delivery = upload_delivery_by_id(m.delivery_id);
    draft_->set_logo_url(delivery != nullptr ? delivery->partner.logo_url : std::nullopt);
    // The draft's own job opens the session; the tick makes it an upload and
    // clears `opening_delivery` then.
    draft_->open(m.delivery_id, std::move(*m.result));
    // A new transfer withdraws a close that was waiting, when it was asked
    // for after the close.
    if (draft_->fields().job_running) withdraw_close(opening_closes_asked_);
    return;
  }
  const auto& error = m.result.error();
  opening_delivery_.reset();
  if (error.kind == service::ServiceError::Kind::Unauthorized) {
    list_notice_.reset();
    pending_delivery_link_ = m.delivery_id;
    return;
  }
  if (pending_start_ && pending_start_->delivery_id == m.delivery_id) pending_start_.reset();
  const bool upload_gone = error.kind == service::ServiceError::Kind::DeliveryUnavailable &&
                           delivery_known(m.delivery_id).has_value();
  list_notice_ = Notice{NoticeTone::error, upload_gone ? words("error.upload_unavailable")
                                                       : text::service_error_text(error)};
}

}  // namespace orvanta::workspace
