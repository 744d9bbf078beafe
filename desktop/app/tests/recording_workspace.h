// A workspace that records every call as one line ("open_delivery(\"x\")")
// and answers what the test set. Shared by the tests without a display and
// the window tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/app/src/workspace_port.h"

namespace orvanta::app::testing {

class RecordingWorkspace : public WorkspacePort {
 public:
  // What the workspace answers; tests change them between calls.
  struct State {
    ScreenRef screen;
    struct View {
      std::string window_title;
      std::string json;
    } view{"Orvanta", "{\"screen\":\"signIn\"}"};
    std::uint64_t artwork_fingerprint = 1;
    std::string artwork = "{\"generation\":\"\"}";
    bool close_allowed = true;
    bool close_ready = false;
    bool share_in_flight = false;
    std::optional<std::filesystem::path> download_folder;
    // Called each time a view or artwork document is written.
    std::function<void()> while_writing;
  };

  // Calls so far, and takes them (thread-safe: the publisher records too).
  std::vector<std::string> calls() const;
  std::vector<std::string> take_calls();
  // Runs `f(state)` under the recorder's own lock.
  template <class F>
  void change(F&& f) {
    std::lock_guard lock(mutex_);
    f(state_);
  }

  BuiltView build_view() override;
  std::uint64_t published_artwork() override;
  DocumentWriter take_artwork() override;
  ScreenRef screen() override;
  void tick() override;
  bool request_close() override;
  bool close_ready() override;
  void handle_deep_link(const std::string& link) override;
  void source_folder_chosen(const std::optional<std::filesystem::path>& folder) override;
  void shown_upload_folder_chosen(const std::optional<std::filesystem::path>& folder) override;
  void download_folder_chosen(const std::optional<std::filesystem::path>& folder) override;
  std::optional<std::filesystem::path> download_folder(const std::string& id) override;
  void open_delivery(const std::string& id) override;
  void refresh() override;
  void set_filter(const std::optional<std::string>& organization) override;
  void sign_in(const std::string& email) override;
  void verify_code(const std::string& code) override;
  void restart_sign_in() override;
  void sign_out() override;
  void open_account() override;
  void open_account_to_create() override;
  void account_rename(const std::string& name) override;
  void account_set_language(const std::string& locale) override;
  void account_select_organization(const std::string& id) override;
  void account_create_organization(const std::string& name) override;
  void account_rename_organization(const std::string& name) override;
  void account_invite_member(const std::string& email, const std::string& role) override;
  void account_change_role(const std::string& account_id, const std::string& role) override;
  void account_remove_member(const std::string& account_id) override;
  void account_revoke_invitation(const std::string& id) override;
  void account_leave_organization() override;
  void account_accept_invitation(const std::string& id) override;
  void account_move_delivery(const std::string& id, const std::string& organization) override;
  void new_upload(const std::string& id) override;
  void save_note(const std::string& note) override;
  void save_title(const std::string& title) override;
  void abandon_upload(const std::string& id, bool confirmed) override;
  void clear_confirm_abandon() override;
  void send_again(const std::string& id) override;
  void account_move_authorization(const std::string& id, const std::string& organization) override;
  void open_share(const std::string& dcp_id) override;
  bool share_request_in_flight() override;
  void close_share_form() override;
  void edit_share_addresses(const std::string& text) override;
  void share_dcp(const std::string& text, std::optional<std::int64_t> expires_at,
                 const std::string& instructions) override;
  void revoke_share(const std::string& id) override;
  void delete_dcp(const std::string& dcp_id, bool confirmed) override;
  void clear_confirm_delete_dcp() override;
  void open_transfer(const std::string& id) override;
  void back_to_list() override;
  void archive(const std::string& id, bool archived) override;
  void open_archives() override;
  void set_source_check(bool enabled) override;
  void start() override;
  void pause_shown_upload() override;
  void set_tab(Tab tab) override;
  void save_preferences() override;
  void set_collapsed(const std::string& id, bool collapsed) override;
  void open_download(const std::string& id) override;
  void resume_existing() override;
  void write_beside() override;
  void cancel_shown_download_choice() override;
  void start_download() override;
  void stop_shown_download() override;
  void check_updates() override;
  void dismiss_offer() override;

 private:
  template <class... Values>
  void record(const char* name, const Values&... values);
  DocumentWriter writer(const char* name, std::string json);

  mutable std::mutex mutex_;
  State state_;
  std::vector<std::string> calls_;
};

}  // namespace orvanta::app::testing
