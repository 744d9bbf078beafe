#include "desktop/app/src/core_workspace.h"

#include <utility>

#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/view/view_json.h"
#include "desktop/core/src/workspace/workspace.h"
#include "platform/src/secret_store.h"

namespace orvanta::app {
namespace {

ScreenRef::Kind screen_kind(workspace::ScreenState::Kind kind) {
  using K = workspace::ScreenState::Kind;
  switch (kind) {
    case K::SignIn:
      return ScreenRef::Kind::sign_in;
    case K::List:
      return ScreenRef::Kind::list;
    case K::Account:
      return ScreenRef::Kind::account;
    case K::NewUpload:
      return ScreenRef::Kind::new_upload;
    case K::Delivery:
      return ScreenRef::Kind::delivery;
    case K::Download:
      return ScreenRef::Kind::download;
    case K::Archives:
      return ScreenRef::Kind::archives;
  }
  return ScreenRef::Kind::sign_in;
}

// Each port call is the workspace action of the same meaning.
class CoreWorkspace final : public WorkspacePort {
 public:
  explicit CoreWorkspace(std::unique_ptr<workspace::Workspace> workspace)
      : w_(std::move(workspace)) {}

  BuiltView build_view() override {
    auto built = std::make_shared<const view::View>(w_->build_view());
    return {built->window_title, [built] { return view::write_view(*built); }};
  }
  std::uint64_t published_artwork() override { return w_->published_artwork(); }
  DocumentWriter take_artwork() override {
    return [artwork = std::make_shared<const view::Artwork>(w_->artwork())] {
      return view::write_artwork(*artwork);
    };
  }
  ScreenRef screen() override { return {screen_kind(w_->screen().kind), w_->screen().id}; }

  void tick() override { w_->tick(); }
  bool request_close() override { return w_->request_close(); }
  bool close_ready() override { return w_->close_ready(); }

  void handle_deep_link(const std::string& link) override { w_->handle_deep_link(link); }
  void source_folder_chosen(const std::optional<std::filesystem::path>& folder) override {
    w_->source_folder_chosen(folder);
  }
  void shown_upload_folder_chosen(const std::optional<std::filesystem::path>& folder) override {
    if (const workspace::UploadEntry* shown = w_->shown_upload(); shown && shown->session) {
      shown->session->folder_chosen(folder);
    }
  }
  void download_folder_chosen(const std::optional<std::filesystem::path>& folder) override {
    w_->download_folder_chosen(folder);
  }
  std::optional<std::filesystem::path> download_folder(const std::string& id) override {
    return w_->download_folder(id);
  }

  void open_delivery(const std::string& id) override { w_->open_delivery(id); }
  void refresh() override { w_->refresh(); }
  void set_filter(const std::optional<std::string>& organization) override {
    w_->set_filter(organization);
  }
  void sign_in(const std::string& email) override { w_->sign_in(email); }
  void verify_code(const std::string& code) override { w_->verify_code(code); }
  void restart_sign_in() override { w_->restart_sign_in(); }
  void sign_out() override { w_->sign_out(); }
  void open_account() override { w_->open_account(); }
  void open_account_to_create() override { w_->open_account_to_create(); }
  void account_rename(const std::string& name) override { w_->account_rename(name); }
  void account_set_language(const std::string& locale) override {
    w_->account_set_language(locale);
  }
  void account_select_organization(const std::string& id) override {
    w_->account_select_organization(id);
  }
  void account_create_organization(const std::string& name) override {
    w_->account_create_organization(name);
  }
  void account_rename_organization(const std::string& name) override {
    w_->account_rename_organization(name);
  }
  void account_invite_member(const std::string& email, const std::string& role) override {
    w_->account_invite_member(email, role);
  }
  void account_change_role(const std::string& account_id, const std::string& role) override {
    w_->account_change_role(account_id, role);
  }
  void account_remove_member(const std::string& account_id) override {
    w_->account_remove_member(account_id);
  }
  void account_revoke_invitation(const std::string& id) override {
    w_->account_revoke_invitation(id);
  }
  void account_leave_organization() override { w_->account_leave_organization(); }
  void account_accept_invitation(const std::string& id) override {
    w_->account_accept_invitation(id);
  }
  void account_move_delivery(const std::string& id, const std::string& organization) override {
    w_->account_move_delivery(id, organization);
  }
  void new_upload(const std::string& id) override { w_->new_upload(id); }
  void save_note(const std::string& note) override { w_->save_note(note); }
  void save_title(const std::string& title) override { w_->save_title(title); }
  void abandon_upload(const std::string& id, bool confirmed) override {
    w_->abandon_upload(id, confirmed);
  }
  void clear_confirm_abandon() override { w_->cancel_abandon(); }
  void send_again(const std::string& id) override { w_->send_again(id); }
  void account_move_authorization(const std::string& id, const std::string& organization) override {
    w_->account_move_authorization(id, organization);
  }
  void open_share(const std::string& dcp_id) override { w_->open_share(dcp_id); }
  bool share_request_in_flight() override {
    return w_->share_form().has_value() && w_->share_form()->busy;
  }
  void close_share_form() override { w_->close_share(); }
  void edit_share_addresses(const std::string& text) override { w_->edit_share_addresses(text); }
  void share_dcp(const std::string& text, std::optional<std::int64_t> expires_at,
                 const std::string& instructions) override {
    w_->share_dcp(text, expires_at, instructions);
  }
  void revoke_share(const std::string& id) override { w_->revoke_share(id); }
  void delete_dcp(const std::string& dcp_id, bool confirmed) override {
    w_->delete_dcp(dcp_id, confirmed);
  }
  void clear_confirm_delete_dcp() override { w_->cancel_delete_dcp(); }
  void open_transfer(const std::string& id) override { w_->open_transfer(id); }
  void back_to_list() override { w_->back_to_list(); }
  void archive(const std::string& id, bool archived) override { w_->archive(id, archived); }
  void open_archives() override { w_->open_archives(); }
  void set_source_check(bool enabled) override { w_->set_source_check(enabled); }
  void start() override { w_->start(); }
  void pause_shown_upload() override { w_->pause(); }
  void set_tab(Tab tab) override { w_->set_tab(tab); }
  void save_preferences() override { w_->save_preferences(); }
  void set_collapsed(const std::string& id, bool collapsed) override {
    w_->set_collapsed(id, collapsed);
  }
  void open_download(const std::string& id) override { w_->open_download(id); }
  void resume_existing() override { w_->resume_existing(); }
  void write_beside() override { w_->write_beside(); }
  void cancel_shown_download_choice() override { w_->cancel_download_choice(); }
  void start_download() override { w_->start_download(); }
  void stop_shown_download() override { w_->pause_download(); }
  void check_updates() override { w_->shown_session().check_updates(); }
  void dismiss_offer() override { w_->dismiss_offer(); }

 private:
  std::unique_ptr<workspace::Workspace> w_;
};

}  // namespace

base::Result<std::unique_ptr<WorkspacePort>> make_core_workspace(
    const std::filesystem::path& data_folder, const CoreConfig& config, WakeCallback wake) {
  workspace::WorkspaceSetup setup;
  setup.data_dir = data_folder;
  setup.config = config;
  setup.wake = std::move(wake);
  setup.secrets = platform::make_credential_store(platform::app_identifier(config.environment));
  return std::unique_ptr<WorkspacePort>(
      std::make_unique<CoreWorkspace>(workspace::Workspace::create(std::move(setup))));
}

}  // namespace orvanta::app
