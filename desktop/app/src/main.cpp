// orvanta-desktop: the program a person starts.
#include "desktop/app/src/gtk_app.h"
#include "platform/src/data_folder.h"

namespace orvanta::app {
namespace {

// Stands in for the client state until the workspace is built: every action
// does nothing and the view is empty, so the window shows the page frame
// without content.
class EmptyWorkspace final : public WorkspacePort {
 public:
  BuiltView build_view() override { return {std::string(kProductName), "null"}; }
  std::uint64_t published_artwork() override { return 0; }
  std::string artwork_json() override { return "null"; }
  ScreenRef screen() override { return {}; }
  void tick() override {}
  bool request_close() override { return true; }
  bool close_ready() override { return false; }
  void handle_deep_link(const std::string&) override {}
  void source_folder_chosen(const std::optional<std::filesystem::path>&) override {}
  void shown_upload_folder_chosen(const std::optional<std::filesystem::path>&) override {}
  void download_folder_chosen(const std::optional<std::filesystem::path>&) override {}
  std::optional<std::filesystem::path> download_folder(const std::string&) override {
    return std::nullopt;
  }
  void open_delivery(const std::string&) override {}
  void refresh() override {}
  void set_filter(const std::optional<std::string>&) override {}
  void sign_in(const std::string&) override {}
  void verify_code(const std::string&) override {}
  void restart_sign_in() override {}
  void sign_out() override {}
  void open_account() override {}
  void open_account_to_create() override {}
  void account_rename(const std::string&) override {}
  void account_set_language(const std::string&) override {}
  void account_select_organization(const std::string&) override {}
  void account_create_organization(const std::string&) override {}
  void account_rename_organization(const std::string&) override {}
  void account_invite_member(const std::string&, const std::string&) override {}
  void account_change_role(const std::string&, const std::string&) override {}
  void account_remove_member(const std::string&) override {}
  void account_revoke_invitation(const std::string&) override {}
  void account_leave_organization() override {}
  void account_accept_invitation(const std::string&) override {}
  void account_move_delivery(const std::string&, const std::string&) override {}
  void new_upload(const std::string&) override {}
  void save_note(const std::string&) override {}
  void save_title(const std::string&) override {}
  void abandon_upload(const std::string&, bool) override {}
  void clear_confirm_abandon() override {}
  void send_again(const std::string&) override {}
  void account_move_authorization(const std::string&, const std::string&) override {}
  void open_share(const std::string&) override {}
  bool share_request_in_flight() override { return false; }
  void close_share_form() override {}
  void edit_share_addresses(const std::string&) override {}
  void share_dcp(const std::string&, std::optional<std::int64_t>, const std::string&) override {}
  void revoke_share(const std::string&) override {}
  void delete_dcp(const std::string&, bool) override {}
  void clear_confirm_delete_dcp() override {}
  void open_transfer(const std::string&) override {}
  void back_to_list() override {}
  void archive(const std::string&, bool) override {}
  void open_archives() override {}
  void set_source_check(bool) override {}
  void start() override {}
  void pause_shown_upload() override {}
  void set_tab(Tab) override {}
  void save_preferences() override {}
  void set_collapsed(const std::string&, bool) override {}
  void open_download(const std::string&) override {}
  void resume_existing() override {}
  void write_beside() override {}
  void cancel_shown_download_choice() override {}
  void start_download() override {}
  void stop_shown_download() override {}
  void check_updates() override {}
  void dismiss_offer() override {}
};

}  // namespace
}  // namespace orvanta::app

int main(int argc, char** argv) {
  using namespace orvanta;
  app::AppHooks hooks;
  hooks.open_data_folder = [] { return platform::app_data_dir("Orvanta"); };
  hooks.make_workspace =
      [](const std::filesystem::path&, const app::CoreConfig&,
         app::WakeCallback) -> base::Result<std::unique_ptr<app::WorkspacePort>> {
    return std::make_unique<app::EmptyWorkspace>();
  };
  return app::run_desktop(argc, argv, std::move(hooks));
}
