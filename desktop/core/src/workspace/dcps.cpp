#include <algorithm>

#include "base/src/json.h"
#include "desktop/core/src/service/delivery_calls.h"
#include "desktop/core/src/service/field_rules.h"
#include "desktop/core/src/state/workspace_files.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/text/status_labels.h"
#include "desktop/core/src/text/translate.h"
#include "platform/src/atomic_file.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

namespace {

// The most addresses one share request may carry.
constexpr std::size_t kShareLimit = 20;

void take_addresses(ShareForm& form, const std::string& text) {
  auto parsed = service::parse_share_addresses(text);
  form.addresses = text;
  form.valid = std::move(parsed.valid);
  form.invalid = std::move(parsed.invalid);
}

}  // namespace

void Workspace::open_share(const std::string& dcp_id) {
  if (!signed_in()) return;
  const auto dcp = std::ranges::find(stored_dcps_, dcp_id, &service::StoredDcp::dcp_id);
  if (dcp == stored_dcps_.end()) return;
  ShareForm form;
  form.dcp_id = dcp->dcp_id;
  form.title = text::stored_dcp_title(*dcp);
  share_form_ = std::move(form);
}

void Workspace::edit_share_addresses(const std::string& text) {
  if (!share_form_ || share_form_->busy) return;
  take_addresses(*share_form_, text);
  share_form_->error.reset();
}

void Workspace::share_dcp(const std::string& text, std::optional<std::int64_t> expires_at,
                          const std::string& instructions) {
  if (!share_form_ || share_form_->busy || share_form_->accepted) return;
  auto& form = *share_form_;
  take_addresses(form, text);
  form.error.reset();
  if (form.valid.empty() && form.invalid.empty()) {
    form.error = words("share.error_none");
  } else if (!form.invalid.empty()) {
    form.error = words("share.error_invalid");
  } else if (form.valid.size() > kShareLimit) {
    form.error = text::translate(text::current_language(), "share.error_too_many",
                                 {{"max", std::to_string(kShareLimit)}});
  }
  if (form.error) return;
  form.busy = true;
  start_call([dcp_id = form.dcp_id, emails = form.valid, expires_at,
              instructions](service::ServiceClient& c) -> WorkerMessage {
    return DcpShared{dcp_id, service::share_dcp(c, dcp_id, emails, expires_at, instructions)};
  });
}

void Workspace::close_share() {
  if (share_form_ && !share_form_->busy) share_form_.reset();
}

void Workspace::revoke_share(const std::string& id) {
  const bool known = std::ranges::any_of(stored_dcps_, [&](const service::StoredDcp& dcp) {
    return std::ranges::find(dcp.downloads, id, &service::Share::id) != dcp.downloads.end();
  });
  if (!known || dcp_requests_ != 0 || !signed_in()) return;
  list_notice_.reset();
  dcp_requests_ = 1;
  start_call([id](service::ServiceClient& c) -> WorkerMessage {
    return ShareRevoked{id, service::revoke_share(c, id)};
  });
}

void Workspace::delete_dcp(const std::string& dcp_id, bool confirmed) {
  const bool known =
      std::ranges::find(stored_dcps_, dcp_id, &service::StoredDcp::dcp_id) != stored_dcps_.end();
  if (!known || dcp_requests_ != 0 || !signed_in()) {
    confirm_delete_dcp_.reset();
    return;
  }
  if (!confirmed) {
    confirm_delete_dcp_ = dcp_id;
    return;
  }
  confirm_delete_dcp_.reset();
  list_notice_.reset();
  dcp_requests_ = 1;
  start_call([dcp_id](service::ServiceClient& c) -> WorkerMessage {
    return DcpDeleted{service::delete_dcp(c, dcp_id)};
  });
}

std::string Workspace::revocations_json(const std::set<std::string>& ids) {
  std::string json = "[";
  for (const auto& id : ids) {  // std::set: ascending bytes, each once
    if (json.size() > 1) json += ',';
    base::append_json_string(json, id);
  }
  json += ']';
  return json;
}

void Workspace::save_pending_revocations() {
  (void)platform::write_file_atomically(data_dir_ / state::kPendingRevocationsFile,
                                        revocations_json(pending_revocations_),
                                        platform::Durability::unsynced);
}

void Workspace::apply(DcpShared&& m) {
  if (share_form_ && share_form_->dcp_id == m.dcp_id) {
    auto& form = *share_form_;
    form.busy = false;
    if (m.result) {
      form.accepted = static_cast<std::uint32_t>(m.result->downloads.size());
      form.failed = m.result->failed;
    } else {
      form.error = text::service_error_text(m.result.error());
    }
  }
  reload_lists(false);
}

void Workspace::apply(DcpDeleted&& m) {
  end_dcp_request();
  if (!m.result) list_notice_ = Notice{NoticeTone::error, text::service_error_text(m.result.error())};
  reload_lists(true);
}

void Workspace::record_revocation(const ShareRevoked& m) {
  if (m.result || is_final_service_error(m.result.error())) {
    pending_revocations_.erase(m.share_id);
  } else {
    pending_revocations_.insert(m.share_id);
  }
  save_pending_revocations();
}

void Workspace::apply(ShareRevoked&& m) {
  end_dcp_request();
  record_revocation(m);
  if (!m.result) {
    const auto& error = m.result.error();
    const bool storage_away = error.kind == service::ServiceError::Kind::NodeUnavailable;
    list_notice_ = Notice{NoticeTone::error, storage_away ? words("share.revoke_retry")
                                                          : text::service_error_text(error)};
  }
  reload_lists(false);
}

}  // namespace orvanta::workspace
