// What the executable needs of the client state: the actions the page's
// commands call, the tick, the view and artwork documents, and the close
// decision. The workspace implements it; the shell reaches it only through
// `Host`, always under the host lock, so implementations need no locking of
// their own for these calls.
//
// Every action checks its own preconditions and either acts or does nothing;
// none fails towards the caller: what the person must see is left in the
// next view.
#pragma once

#include <cstdint>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>

#include "desktop/core/src/values/tab.h"

namespace orvanta::app {

using view::Tab;

// The screen shown: its kind and, for new_upload, delivery and download, the
// id of what it shows (empty for the other kinds).
struct ScreenRef {
  enum class Kind : std::uint8_t {
    sign_in,
    list,
    account,
    new_upload,
    delivery,
    download,
    archives
  };
  Kind kind = Kind::sign_in;
  std::string id;

  // The same screen: the same kind and, for the kinds with an id, the same
  // id byte for byte.
  friend bool operator==(const ScreenRef&, const ScreenRef&) = default;
};

// Writes a document taken from the workspace: it holds its own copy of what
// it writes and never touches the workspace, so that it runs after the host
// lock is released.
using DocumentWriter = std::function<std::string()>;

// One whole view, taken under the lock, and the window title it carries;
// `write_json` serializes it as the page receives it.
struct BuiltView {
  std::string window_title;
  DocumentWriter write_json;
};

class WorkspacePort {
 public:
  virtual ~WorkspacePort() = default;

  // --- What the publisher and the data commands read. They change nothing.
  virtual BuiltView build_view() = 0;
  // A fingerprint of everything the artwork document would carry.
  virtual std::uint64_t published_artwork() = 0;
  // The artwork document as it is now, whatever its fingerprint.
  virtual DocumentWriter take_artwork() = 0;
  virtual ScreenRef screen() = 0;

  // --- Tick and closing.
  // Applies every result and session message that arrived since the last tick.
  virtual void tick() = 0;
  // Asks running transfers to pause or stop; true when nothing runs and the
  // window may close now.
  virtual bool request_close() = 0;
  // A close was asked earlier and everything has stopped since.
  virtual bool close_ready() = 0;

  // --- Links, folders and reveal.
  virtual void handle_deep_link(const std::string& link) = 0;
  // The folder picked on the new-upload screen (none after a cancel).
  virtual void source_folder_chosen(const std::optional<std::filesystem::path>& folder) = 0;
  // The folder picked for the upload shown; nothing when no upload is shown.
  virtual void shown_upload_folder_chosen(const std::optional<std::filesystem::path>& folder) = 0;
  virtual void download_folder_chosen(const std::optional<std::filesystem::path>& folder) = 0;
  // The folder of a download, when it has one.
  virtual std::optional<std::filesystem::path> download_folder(const std::string& id) = 0;

  // --- Actions of the page's commands, with the commands' argument values.
  virtual void open_delivery(const std::string& id) = 0;
  virtual void refresh() = 0;
  virtual void set_filter(const std::optional<std::string>& organization) = 0;
  virtual void sign_in(const std::string& email) = 0;
  virtual void verify_code(const std::string& code) = 0;
  virtual void restart_sign_in() = 0;
  virtual void sign_out() = 0;
  virtual void open_account() = 0;
  virtual void open_account_to_create() = 0;
  virtual void account_rename(const std::string& name) = 0;
  virtual void account_set_language(const std::string& locale) = 0;
  virtual void account_select_organization(const std::string& id) = 0;
  virtual void account_create_organization(const std::string& name) = 0;
  virtual void account_rename_organization(const std::string& name) = 0;
  virtual void account_invite_member(const std::string& email, const std::string& role) = 0;
  virtual void account_change_role(const std::string& account_id, const std::string& role) = 0;
  virtual void account_remove_member(const std::string& account_id) = 0;
  virtual void account_revoke_invitation(const std::string& id) = 0;
  virtual void account_leave_organization() = 0;
  virtual void account_accept_invitation(const std::string& id) = 0;
  virtual void account_move_delivery(const std::string& id, const std::string& organization) = 0;
  virtual void new_upload(const std::string& id) = 0;
  virtual void save_note(const std::string& note) = 0;
  virtual void save_title(const std::string& title) = 0;
  virtual void abandon_upload(const std::string& id, bool confirmed) = 0;
  // Forgets the abandon waiting for confirmation, if any.
  virtual void clear_confirm_abandon() = 0;
  virtual void send_again(const std::string& id) = 0;
  virtual void account_move_authorization(const std::string& id,
                                          const std::string& organization) = 0;
  virtual void open_share(const std::string& dcp_id) = 0;
  // Whether a share form is open with its request in flight.
  virtual bool share_request_in_flight() = 0;
  // Drops the share form with its typed addresses (nothing when none is open).
  virtual void close_share_form() = 0;
  virtual void edit_share_addresses(const std::string& text) = 0;
  virtual void share_dcp(const std::string& text, std::optional<std::int64_t> expires_at,
                         const std::string& instructions) = 0;
  virtual void revoke_share(const std::string& id) = 0;
  virtual void delete_dcp(const std::string& dcp_id, bool confirmed) = 0;
  // Forgets the deletion waiting for confirmation, if any.
  virtual void clear_confirm_delete_dcp() = 0;
  virtual void open_transfer(const std::string& id) = 0;
  virtual void back_to_list() = 0;
  virtual void archive(const std::string& id, bool archived) = 0;
  virtual void open_archives() = 0;
  virtual void set_source_check(bool enabled) = 0;
  virtual void start() = 0;
  // Asks the upload shown to pause when its run is going and no pause was
  // asked yet; otherwise nothing.
  virtual void pause_shown_upload() = 0;
  // Stores the tab (also when it is already the current one).
  virtual void set_tab(Tab tab) = 0;
  // Writes the preferences file.
  virtual void save_preferences() = 0;
  virtual void set_collapsed(const std::string& id, bool collapsed) = 0;
  virtual void open_download(const std::string& id) = 0;
  virtual void resume_existing() = 0;
  virtual void write_beside() = 0;
  // Drops the pending existing-folder choice of the download shown.
  virtual void cancel_shown_download_choice() = 0;
  virtual void start_download() = 0;
  // Asks the download shown to stop when its run is going and no stop was
  // asked yet; otherwise nothing.
  virtual void stop_shown_download() = 0;
  // One update check of the session shown (the draft when no upload is shown).
  virtual void check_updates() = 0;
  virtual void dismiss_offer() = 0;
};

}  // namespace orvanta::app
