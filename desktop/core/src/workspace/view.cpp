#include <ranges>
#include <span>

#include "desktop/core/src/session/download_session.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/view/build_view.h"
#include "desktop/core/src/view/session_inputs.h"
#include "desktop/core/src/workspace/list_rows.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

namespace {

view::ScreenKind view_screen_kind(ScreenState::Kind kind) {
  switch (kind) {
    case ScreenState::Kind::SignIn: return view::ScreenKind::sign_in;
    case ScreenState::Kind::List: return view::ScreenKind::list;
    case ScreenState::Kind::Account: return view::ScreenKind::account;
    case ScreenState::Kind::NewUpload: return view::ScreenKind::new_upload;
    case ScreenState::Kind::Delivery: return view::ScreenKind::delivery;
    case ScreenState::Kind::Download: return view::ScreenKind::download;
    case ScreenState::Kind::Archives: return view::ScreenKind::archives;
  }
  return view::ScreenKind::sign_in;
}

// What the list pipeline gives the view builder. The row statuses point
// into `rows`, the reception sources into the workspace and `downloads`.
struct ListInputs {
  std::vector<ListRow> rows;
  std::vector<text::UploadRowStatus> row_statuses;
  std::vector<view::TransferCardInput> transfer_cards;
  std::vector<view::ReceptionInput> reception_sources;
  std::vector<view::ArchiveRow> archive_rows;
};

ListInputs list_inputs(const Workspace& w, std::span<const view::DownloadEntryInput> downloads) {
  ListInputs lists;
  lists.rows = w.delivery_rows(false);
  lists.row_statuses.reserve(lists.rows.size());
  for (const ListRow& row : lists.rows) {
    std::optional<std::string_view> authorization;
    if (row.authorization_id) authorization = *row.authorization_id;
    lists.row_statuses.push_back({authorization, row.status});
  }
  lists.transfer_cards = w.transfer_cards(lists.rows);
  for (const ReceptionSource& source : w.transfer_summary()) {
    const view::DownloadInput* download = nullptr;
    for (const auto& entry : downloads) {
      if (entry.id == source.id) {
        download = &entry.session;
        break;
      }
    }
    std::optional<std::string> poster_key;
    if (auto poster = w.reception_poster(source.id)) poster_key = std::move(poster->key);
    lists.reception_sources.push_back(
        {source.id, source.delivery, download, w.can_archive(source.id), std::move(poster_key)});
  }
  lists.archive_rows = w.archive_rows();
  return lists;
}

}  // namespace

view::View Workspace::build_view() const {
  const view::ReleaseInfo release{core_config_.version, core_config_.build,
                                  core_config_.environment};
  // Until the draft session exists the new-upload screen reads an idle one.
  view::UploadState draft;
  if (draft_) {
    draft = view::upload_state(*draft_, release);
  } else {
    draft.release = release;
  }

  std::vector<view::UploadEntryInput> uploads;
  uploads.reserve(uploads_.size());
  for (const auto& entry : uploads_) {
    if (!entry.session) continue;
    uploads.push_back({entry.delivery_id, view::upload_state(*entry.session, release),
                       facts_title(entry), upload_resend_state(entry.delivery_id)});
  }
  std::vector<view::DownloadEntryInput> downloads;
  downloads.reserve(downloads_.size());
  for (const auto& entry : downloads_) {
    if (!entry.session) continue;
    downloads.push_back({entry.download_id, view::download_input(*entry.session)});
  }
  const ListInputs lists = list_inputs(*this, downloads);
  std::vector<std::string> upload_titles;
  upload_titles.reserve(upload_deliveries_.size());
  for (const auto& delivery : upload_deliveries_) upload_titles.push_back(upload_title(delivery));
  std::map<std::string, view::UploadDraftInput> upload_drafts;
  for (const auto& [id, inputs] : upload_drafts_) {
    upload_drafts.emplace(id, view::UploadDraftInput{inputs.note, inputs.title, inputs.folder,
                                                     inputs.source_check});
  }
  std::optional<view::ShareForm> share_form;
  if (share_form_) {
    share_form = view::ShareForm{.dcp_id = share_form_->dcp_id,
                                 .title = share_form_->title,
                                 .busy = share_form_->busy,
                                 .address_count = static_cast<std::uint32_t>(share_form_->valid.size()),
                                 .invalid = share_form_->invalid,
                                 .too_many = false,
                                 .error = share_form_->error,
                                 .accepted = share_form_->accepted,
                                 .failed = share_form_->failed};
  }

  view::ViewSource source;
  source.language = language_;
  source.screen = {view_screen_kind(screen_.kind), screen_.id};
  source.screen_key = screen_key();
  source.draft = &draft;
  source.uploads = uploads;
  source.downloads = downloads;
  source.upload_deliveries = upload_deliveries_;
  source.upload_titles = upload_titles;
  source.incoming_deliveries = incoming_deliveries_;
  source.authorizations = authorizations_;
  source.stored_dcps = stored_dcps_;
  source.upload_drafts = &upload_drafts;
  source.upload_notice = upload_notice_;
  source.creating_delivery = creating_delivery_;
  source.pending_start = pending_start_.has_value();
  source.confirm_abandon = confirm_abandon_;
  source.confirm_delete_dcp = confirm_delete_dcp_;
  source.list_notice = list_notice_;
  source.share_form = std::move(share_form);
  source.dcp_requests = dcp_requests_;
  source.organization_filter = organization_filter_;
  source.tab = tab_;
  source.collapsed = collapsed_;
  source.pending_revocations = &pending_revocations_;
  source.session = client_->session_state();
  source.client_email = client_->email();
  source.sign_in_error = sign_in_error_;
  source.attempts_left = attempts_left_;
  source.sign_in_busy = sign_in_busy_;
  source.link_email = link_email_;
  source.account.me = account_state_.me;
  source.account.selected = account_state_.selected_organization;
  source.account.members = account_state_.members;
  source.account.requests = account_state_.account_requests;
  source.account.notice = account_state_.account_notice;
  source.account.create_requests = account_state_.create_counter;
  source.account.client_email = source.client_email;
  source.account.device = client_->device();
  if (download_problem_) {
    source.download_problem = view::DownloadProblem{
        download_problem_->kind == session::DownloadError::Kind::not_enough_space
            ? std::optional<std::uint64_t>(download_problem_->missing)
            : std::nullopt,
        session::download_error_text(*download_problem_)};
  }
  source.preparing_download = preparing_download_;
  // Opening the screen again clears the mark, not the preparation: the
  // download shows busy until every preparation of it has answered.
  if (screen_.kind == ScreenState::Kind::Download && preparations_.contains(screen_.id)) {
    source.preparing_download = screen_.id;
  }
  source.transfer_cards = lists.transfer_cards;
  source.row_statuses = lists.row_statuses;
  source.reception_sources = lists.reception_sources;
  source.archive_rows = lists.archive_rows;
  return view::build_view(source);
}

}  // namespace orvanta::workspace
