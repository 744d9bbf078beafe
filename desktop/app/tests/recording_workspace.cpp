#include "desktop/app/tests/recording_workspace.h"

#include <utility>

#include "base/src/json.h"

namespace orvanta::app::testing {

namespace {

std::string shown(const std::string& s) {
  std::string out;
  base::append_json_string(out, s);
  return out;
}
std::string shown(bool b) { return b ? "true" : "false"; }
std::string shown(std::int64_t n) { return std::to_string(n); }
std::string shown(const std::filesystem::path& p) { return shown(p.string()); }
template <class T>
std::string shown(const std::optional<T>& value) {
  return value ? shown(*value) : "none";
}
std::string shown(Tab tab) { return std::string(view::tab_name(tab)); }

}  // namespace

template <class... Values>
void RecordingWorkspace::record(const char* name, const Values&... values) {
  std::string line = std::string(name) + "(";
  bool first = true;
  ((line += (first ? "" : ", ") + shown(values), first = false), ...);
  line += ")";
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(line));
}

std::vector<std::string> RecordingWorkspace::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> RecordingWorkspace::take_calls() {
  std::lock_guard lock(mutex_);
  return std::exchange(calls_, {});
}

// The writers record when they run, and call the test's hook then.
DocumentWriter RecordingWorkspace::writer(const char* name, std::string json) {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    hook = state_.while_writing;
  }
  return [this, name, json = std::move(json), hook = std::move(hook)] {
    record(name);
    if (hook) hook();
    return json;
  };
}

BuiltView RecordingWorkspace::build_view() {
  record("build_view");
  State::View view;
  {
    std::lock_guard lock(mutex_);
    view = state_.view;
  }
  return {view.window_title, writer("write_view", view.json)};
}
std::uint64_t RecordingWorkspace::published_artwork() {
  std::lock_guard lock(mutex_);
  return state_.artwork_fingerprint;
}
DocumentWriter RecordingWorkspace::take_artwork() {
  record("take_artwork");
  std::string artwork;
  {
    std::lock_guard lock(mutex_);
    artwork = state_.artwork;
  }
  return writer("write_artwork", std::move(artwork));
}
ScreenRef RecordingWorkspace::screen() {
  std::lock_guard lock(mutex_);
  return state_.screen;
}
void RecordingWorkspace::tick() { record("tick"); }
bool RecordingWorkspace::request_close() {
  record("request_close");
  std::lock_guard lock(mutex_);
  return state_.close_allowed;
}
bool RecordingWorkspace::close_ready() {
  std::lock_guard lock(mutex_);
  return state_.close_ready;
}
void RecordingWorkspace::handle_deep_link(const std::string& link) {
  record("handle_deep_link", link);
}
void RecordingWorkspace::source_folder_chosen(const std::optional<std::filesystem::path>& f) {
  record("source_folder_chosen", f);
}
void RecordingWorkspace::shown_upload_folder_chosen(const std::optional<std::filesystem::path>& f) {
  record("shown_upload_folder_chosen", f);
}
void RecordingWorkspace::download_folder_chosen(const std::optional<std::filesystem::path>& f) {
  record("download_folder_chosen", f);
}
std::optional<std::filesystem::path> RecordingWorkspace::download_folder(const std::string& id) {
  record("download_folder", id);
  std::lock_guard lock(mutex_);
  return state_.download_folder;
}
void RecordingWorkspace::open_delivery(const std::string& id) { record("open_delivery", id); }
void RecordingWorkspace::refresh() { record("refresh"); }
void RecordingWorkspace::set_filter(const std::optional<std::string>& organization) {
  record("set_filter", organization);
}
void RecordingWorkspace::sign_in(const std::string& email) { record("sign_in", email); }
void RecordingWorkspace::verify_code(const std::string& code) { record("verify_code", code); }
void RecordingWorkspace::restart_sign_in() { record("restart_sign_in"); }
void RecordingWorkspace::sign_out() { record("sign_out"); }
void RecordingWorkspace::open_account() { record("open_account"); }
void RecordingWorkspace::open_account_to_create() { record("open_account_to_create"); }
void RecordingWorkspace::account_rename(const std::string& name) { record("account_rename", name); }
void RecordingWorkspace::account_set_language(const std::string& locale) {
  record("account_set_language", locale);
}
void RecordingWorkspace::account_select_organization(const std::string& id) {
  record("account_select_organization", id);
}
void RecordingWorkspace::account_create_organization(const std::string& name) {
  record("account_create_organization", name);
}
void RecordingWorkspace::account_rename_organization(const std::string& name) {
  record("account_rename_organization", name);
}
void RecordingWorkspace::account_invite_member(const std::string& email, const std::string& role) {
  record("account_invite_member", email, role);
}
void RecordingWorkspace::account_change_role(const std::string& account_id,
                                             const std::string& role) {
  record("account_change_role", account_id, role);
}
void RecordingWorkspace::account_remove_member(const std::string& account_id) {
  record("account_remove_member", account_id);
}
void RecordingWorkspace::account_revoke_invitation(const std::string& id) {
  record("account_revoke_invitation", id);
}
void RecordingWorkspace::account_leave_organization() { record("account_leave_organization"); }
void RecordingWorkspace::account_accept_invitation(const std::string& id) {
  record("account_accept_invitation", id);
}
void RecordingWorkspace::account_move_delivery(const std::string& id,
                                               const std::string& organization) {
  record("account_move_delivery", id, organization);
}
void RecordingWorkspace::new_upload(const std::string& id) { record("new_upload", id); }
void RecordingWorkspace::save_note(const std::string& note) { record("save_note", note); }
void RecordingWorkspace::save_title(const std::string& title) { record("save_title", title); }
void RecordingWorkspace::abandon_upload(const std::string& id, bool confirmed) {
  record("abandon_upload", id, confirmed);
}
void RecordingWorkspace::clear_confirm_abandon() { record("clear_confirm_abandon"); }
void RecordingWorkspace::send_again(const std::string& id) { record("send_again", id); }
void RecordingWorkspace::account_move_authorization(const std::string& id,
                                                    const std::string& organization) {
  record("account_move_authorization", id, organization);
}
void RecordingWorkspace::open_share(const std::string& dcp_id) { record("open_share", dcp_id); }
bool RecordingWorkspace::share_request_in_flight() {
  std::lock_guard lock(mutex_);
  return state_.share_in_flight;
}
void RecordingWorkspace::close_share_form() { record("close_share_form"); }
void RecordingWorkspace::edit_share_addresses(const std::string& text) {
  record("edit_share_addresses", text);
}
void RecordingWorkspace::share_dcp(const std::string& text, std::optional<std::int64_t> expires_at,
                                   const std::string& instructions) {
  record("share_dcp", text, expires_at, instructions);
}
void RecordingWorkspace::revoke_share(const std::string& id) { record("revoke_share", id); }
void RecordingWorkspace::delete_dcp(const std::string& dcp_id, bool confirmed) {
  record("delete_dcp", dcp_id, confirmed);
}
void RecordingWorkspace::clear_confirm_delete_dcp() { record("clear_confirm_delete_dcp"); }
void RecordingWorkspace::open_transfer(const std::string& id) { record("open_transfer", id); }
void RecordingWorkspace::back_to_list() { record("back_to_list"); }
void RecordingWorkspace::archive(const std::string& id, bool archived) {
  record("archive", id, archived);
}
void RecordingWorkspace::open_archives() { record("open_archives"); }
void RecordingWorkspace::set_source_check(bool enabled) { record("set_source_check", enabled); }
void RecordingWorkspace::start() { record("start"); }
void RecordingWorkspace::pause_shown_upload() { record("pause_shown_upload"); }
void RecordingWorkspace::set_tab(Tab tab) { record("set_tab", tab); }
void RecordingWorkspace::save_preferences() { record("save_preferences"); }
void RecordingWorkspace::set_collapsed(const std::string& id, bool collapsed) {
  record("set_collapsed", id, collapsed);
}
void RecordingWorkspace::open_download(const std::string& id) { record("open_download", id); }
void RecordingWorkspace::resume_existing() { record("resume_existing"); }
void RecordingWorkspace::write_beside() { record("write_beside"); }
void RecordingWorkspace::cancel_shown_download_choice() { record("cancel_shown_download_choice"); }
void RecordingWorkspace::start_download() { record("start_download"); }
void RecordingWorkspace::stop_shown_download() { record("stop_shown_download"); }
void RecordingWorkspace::check_updates() { record("check_updates"); }
void RecordingWorkspace::dismiss_offer() { record("dismiss_offer"); }

}  // namespace orvanta::app::testing
