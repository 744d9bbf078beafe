// The client's one state object: the screen, the lists loaded from the
// service, the uploads and downloads of this computer, the forms, notices and
// confirmations. Only two kinds of code touch it, both under the host lock:
// a command's action and the publisher's tick. Background work reaches it
// only as WorkerMessages on the result channel and as session messages, both
// applied by `tick`.
//
// Where each area lives (one .cpp per area; each defines the members of its
// area declared below, including its result rules `apply(const Kind&)`):
//   workspace.cpp        construction (`create`), the start-up scan and
//                        orders, small lookups shared by every area
//   apply.cpp            apply_message: the dispatch of all 26 kinds
//   tick.cpp             tick, request_close, close_ready
//   sign_in.cpp          sign_in, verify_code, restart_sign_in, sign_out,
//                        deep links; CodeRequested, CodeVerified, SignedOut
//   account_results.cpp  the six account kinds (apply_account_message) and
//                        MeRefreshed
//   facts.cpp            the facts reports of the tick; FactsReported
//   preferences.cpp      set_collapsed, save_preferences, the file's form
//   deliveries.cpp       refresh, reload_lists, open_delivery, set_filter,
//                        clear_account_data, delivery_known, upload_by_id;
//                        DeliveriesLoaded, AuthorizationsLoaded, DcpsLoaded,
//                        DeliveryOpened
//   uploads.cpp          new uploads, drafts, notes and titles, start,
//                        abandon, send again, forget_upload, sent_again.json;
//                        UploadCreated, NoteSaved, TitleSaved, Abandoned,
//                        DeliveryReread
//   downloads.cpp        download actions; DownloadPrepared
//   dcps.cpp             kept DCPs and shares; DcpShared, DcpDeleted,
//                        ShareRevoked, pending_revocations.json
//   account.cpp          the account screen's actions, apply_account,
//                        load_account
//   lists.cpp            list rows, filter and order
//   archives.cpp         archive, set_archived; ArchiveSet
//   view.cpp             build_view
//   artwork.cpp          fetch_artwork, drop_ended_artwork, mark_shown_upload,
//                        screen_key, published_artwork; ArtworkFetched
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/src/clock.h"
#include "desktop/core/src/service/artwork_queue.h"
#include "desktop/core/src/service/records.h"
#include "desktop/core/src/service/service_client.h"
#include "desktop/core/src/session/session_environment.h"
#include "desktop/core/src/state/busy_guard.h"
#include "desktop/core/src/state/saved_status.h"
#include "desktop/core/src/values/language.h"
#include "desktop/core/src/values/notice.h"
#include "desktop/core/src/values/tab.h"
#include "desktop/core/src/view/artwork.h"
#include "desktop/core/src/view/lists.h"
#include "desktop/core/src/view/view.h"
#include "desktop/core/src/workspace/core_config.h"
#include "desktop/core/src/workspace/jobs.h"
#include "desktop/core/src/workspace/worker_message.h"
#include "platform/src/secret_store.h"
#include "uploader/src/engine/upload/session_resolution.h"

namespace orvanta::session {
class UploadSession;
class DownloadSession;
}  // namespace orvanta::session
namespace orvanta::updater {
class UpdateChecker;
}
namespace orvanta::view {
struct TransferCardInput;
}

namespace orvanta::workspace {

using view::Notice;
using view::NoticeTone;
using view::Tab;

// The screen the person is on. `id` is set for new_upload (authorisation),
// delivery and download, and empty for the other kinds.
struct ScreenState {
  enum class Kind : std::uint8_t { SignIn, List, Account, NewUpload, Delivery, Download, Archives };
  Kind kind = Kind::SignIn;
  std::string id;

  static ScreenState of(Kind kind) { return ScreenState{kind, {}}; }
  static ScreenState with_id(Kind kind, std::string id) { return ScreenState{kind, std::move(id)}; }
  // The same screen: equal kinds and, for the kinds with an id, equal ids.
  bool operator==(const ScreenState&) const = default;
  bool is(Kind k, std::string_view with) const { return kind == k && id == with; }
};

// One upload known here. `delivery_id` is also the session's id, a lowercase
// UUID naming its files; no two entries share one.
struct UploadEntry {
  std::shared_ptr<session::UploadSession> session;
  std::string delivery_id;
  // The status as read at start-up or built when the entry was made; its
  // `updated_at` orders the list at start-up.
  state::SavedStatus saved_status;
  // (id, name) of the delivery's organisation; none until the deliveries
  // list holds the delivery.
  std::optional<std::pair<std::string, std::string>> organization;
};

// One received download.
struct DownloadEntry {
  std::string download_id;
  std::shared_ptr<session::DownloadSession> session;
};

// What the person typed and chose on the new-upload screen of one
// authorisation.
struct UploadDraftInputs {
  std::string note;
  std::string title;
  std::optional<std::filesystem::path> folder;
  bool source_check = true;
};

// A start made on the new-upload screen, kept until its delivery's session
// is open.
struct PendingStart {
  std::filesystem::path folder;
  bool source_check = true;
  std::optional<std::string> sent_again_of;  // the refused delivery this start sends again
  std::optional<std::string> authorization_id;
  std::optional<std::string> delivery_id;  // once the service created it
  std::uint64_t closes_asked = 0;          // Workspace::closes_asked_ when it was made
};

// The open share form of a kept DCP.
struct ShareForm {
  std::string dcp_id;
  std::string addresses;  // the text as typed
  bool busy = false;
  std::string title;                 // the DCP's title as shown
  std::vector<std::string> valid;    // the valid addresses of the last text, in order
  std::vector<std::string> invalid;  // the pieces that are no address, in order
  std::optional<std::uint32_t> accepted;
  std::vector<std::string> failed;
  std::optional<std::string> error;
};

// The account screen's state.
struct AccountState {
  std::optional<service::Me> me;
  std::optional<std::string> selected_organization;
  // (organisation id, its members and invitations)
  std::optional<std::pair<std::string, service::Members>> members;
  std::optional<Notice> account_notice;
  std::uint32_t account_requests = 0;  // account jobs in flight
  std::uint32_t create_counter = 0;    // raised by open_account_to_create
};

// Everything the workspace is built from. Only `data_dir`, `config`, `wake`
// and `secrets` are needed; the rest have product defaults.
struct WorkspaceSetup {
  std::filesystem::path data_dir;
  CoreConfig config;
  WakeCallback wake;
  std::shared_ptr<platform::SecretStore> secrets;
  // Null: one detached thread per job.
  std::shared_ptr<JobRunner> jobs;
  // Empty: the operating system's language (text::system_language).
  std::function<text::Language()> system_language;
  // Null: the system clock. Must outlive the workspace.
  const base::Clock* clock = nullptr;
  // Makes the update checker around the shared busy guard when the build has
  // updater settings; empty: no checker (the built-in configuration).
  std::function<std::shared_ptr<updater::UpdateChecker>(std::shared_ptr<state::BusyGuard>)>
      make_update_checker;
  // The post of a delivery's facts; empty: service::send_facts.
  FactsPoster post_facts;
  // What every transfer session reaches outside itself: the engine, the
  // artwork fetch, the clocks. The default is the product's own.
  session::SessionEnvironment session_environment = {};
};

// The rows of the lists and the sources of the receptions (list_rows.h).
struct ListRow;
struct ReceptionSource;

class Workspace {
 public:
  // Builds the workspace: busy guard, update checker, draft, client, first
  // screen, result channel, the three workspace files, the language, the
  // transfers restored from the data folder in their start-up orders, and the
  // first refresh of the lists. Never fails: file problems fall back to
  // defaults.
  static std::unique_ptr<Workspace> create(WorkspaceSetup setup);
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  // ---- tick and closing (tick.cpp)
  // Applies every result and session message waiting, watches for a lost
  // sign-in, promotes an opened draft, opens a queued delivery and starts the
  // facts reports. Never blocks.
  void tick();
  // Pauses running uploads and stops running downloads; true when nothing
  // ran, so the window may close now.
  bool request_close();
  // A close was asked and everything has stopped since.
  bool close_ready() const;

  // ---- results (apply.cpp); called by tick only
  // Applies a result from the channel: one of an earlier sign-in generation
  // only gives back what its request holds here and is dropped.
  void apply_result(JobResult result);
  void apply_message(WorkerMessage message);

  // ---- sign-in and links (sign_in.cpp)
  void sign_in(const std::string& email);
  void verify_code(const std::string& code);
  void restart_sign_in();
  void sign_out();
  void handle_deep_link(std::string_view link);
  // The id after `prefix` (query cut, trailing '/' removed, lower-cased),
  // when it is a lowercase UUID.
  static std::optional<std::string> strip_link_prefix(std::string_view link,
                                                      std::string_view prefix);
  // (code, attempt) of "orvanta://login?..." or "orvanta://login/?...".
  static std::optional<std::pair<std::string, std::string>> parse_login_link(
      std::string_view link);

  // ---- preferences (preferences.cpp)
  void set_tab(Tab tab) { tab_ = tab; }
  void set_collapsed(std::string_view id, bool collapsed);
  void save_preferences();

  // ---- lists and deliveries (deliveries.cpp)
  void refresh();
  void reload_lists(bool with_deliveries);
  void open_delivery(const std::string& id);
  void set_filter(std::optional<std::string> organization);
  void clear_account_data();
  // The authorisation id of the listed upload delivery `id`, or none.
  std::optional<std::string> delivery_known(std::string_view id) const;
  UploadEntry* upload_by_id(std::string_view id);
  const UploadEntry* upload_by_id(std::string_view id) const;

  // ---- uploads (uploads.cpp)
  void new_upload(const std::string& authorization_id);
  void start();
  void forget_upload(const std::string& id);
  void save_sent_again();
  std::shared_ptr<session::UploadSession> fresh_draft_session();

  // ---- downloads (downloads.cpp)
  void open_download(const std::string& id);
  // The download folder picked on the download screen (none after a
  // cancel); the shell hands it on only while that screen is still shown.
  // Starts the preparation of the shown download with it.
  void download_folder_chosen(std::optional<std::filesystem::path> folder);
  // The two answers to the existing-folder question of the shown download.
  void resume_existing();
  void write_beside();
  void start_download();
  // Stops the shown download's run, once; nothing when none runs.
  void pause_download();
  // Drops the existing-folder question of the shown download, if any.
  void cancel_download_choice();
  DownloadEntry* download_by_id(std::string_view id);
  const DownloadEntry* download_by_id(std::string_view id) const;
  // The entry of the download screen shown, if any.
  DownloadEntry* shown_download();
  const DownloadEntry* shown_download() const;
  // The folder of a completed download, to show in the file manager; none
  // for an unknown id and for a download that has not completed.
  std::optional<std::filesystem::path> download_folder(std::string_view id) const;
  // The refusal shown on the download screen, if any.
  const std::optional<session::DownloadError>& download_problem() const {
    return download_problem_;
  }

  // ---- account (account.cpp)
  void load_account();
  // The account as the service answered it; `languages_saved` is
  // languages_saved_ when it was asked for: an answer asked before the last
  // language change keeps the language shown.
  void apply_account(service::Me me, std::uint64_t languages_saved);

  // ---- artwork (artwork.cpp)
  void fetch_artwork();

  // ---- list actions (deliveries.cpp), continued
  // Shows the delivery screen of an upload held here, reopening its session.
  void open_transfer(const std::string& id);
  void back_to_list();
  // The first listed upload delivery with this id.
  const service::Delivery* upload_delivery_by_id(std::string_view id) const;
  // Whether an upload of this delivery may be shown: signed in, and listed,
  // opened in this run, or restored before the first list of a run without
  // a fresh sign-in.
  bool delivery_is_known(std::string_view id) const;
  // The title of a sent delivery in rows and on the account screen.
  std::string upload_title(const service::Delivery& delivery) const;
  // Makes sure the upload of delivery `id` holds its session record,
  // restoring it from the data folder when it has none and no job runs.
  // False when there is no such upload or it cannot be had; a lock held by
  // another copy of the program says "list.held_elsewhere" on the list.
  bool reopen_upload_session(std::string_view id);

  // ---- new uploads (uploads.cpp), continued
  void source_folder_chosen(std::optional<std::filesystem::path> folder);
  void save_note(const std::string& note);
  void save_title(const std::string& title);
  // Checks the note, the title and the authorisation, then starts the
  // creation of a delivery; `creating_delivery` tells whether it went out.
  void validate_note_title(std::string_view authorization_id, std::string_view note,
                           std::string_view title);
  void abandon_upload(const std::string& id, bool confirmed);
  void cancel_abandon() { confirm_abandon_.reset(); }
  bool can_abandon(std::string_view id) const;
  // The form of the shown new-upload screen, if any.
  const UploadDraftInputs* shown_upload_draft() const;
  // The upload of the shown delivery screen, if any.
  const UploadEntry* shown_upload() const;
  // The session of the shown upload, else the draft: the one whose update
  // check the footer shows.
  session::UploadSession& shown_session() const;
  // The source-check switch of the shown form, or of the shown upload while
  // it has never started and nothing runs.
  void set_source_check(bool enabled);
  // Asks the shown upload's running worker to pause, once.
  void pause();
  // Drops the update offer of the shown session.
  void dismiss_offer();
  // Whether the upload of delivery `id`, refused at arrival, may be sent
  // again: it has its folder, nothing runs, no creation, start or opening is
  // under way, and its authorisation still takes an upload (or the delivery
  // made to send it again waits, never started here).
  bool upload_resend_state(std::string_view id) const;
  // Sends a refused upload's folder again, as a new delivery of the same
  // authorisation or through the one made earlier for it.
  void send_again(const std::string& id);
  // The largest DCP size a delivery accepts: its max_bytes, else the limit
  // of its kind (none for `any`).
  static std::optional<std::uint64_t> delivery_size_limit(const service::Delivery& delivery);

  // ---- kept DCPs and shares (dcps.cpp)
  void open_share(const std::string& dcp_id);
  void edit_share_addresses(const std::string& text);
  void share_dcp(const std::string& text, std::optional<std::int64_t> expires_at,
                 const std::string& instructions);
  // Drops the form unless its request is in flight.
  void close_share();
  void revoke_share(const std::string& id);
  void delete_dcp(const std::string& dcp_id, bool confirmed);
  void cancel_delete_dcp() { confirm_delete_dcp_.reset(); }
  // The pending revocations as written to pending_revocations.json: compact,
  // ids in ascending byte order.
  static std::string revocations_json(const std::set<std::string>& ids);

  // ---- account screen (account.cpp), continued
  void open_account();
  void open_account_to_create();
  void load_members(const std::string& organization_id);
  void account_select_organization(const std::string& id);
  void account_rename(const std::string& name);
  void account_create_organization(const std::string& name);
  void account_rename_organization(const std::string& name);
  void account_invite_member(const std::string& email, const std::string& role);
  void account_change_role(const std::string& account_id, const std::string& role);
  void account_remove_member(const std::string& account_id);
  void account_revoke_invitation(const std::string& id);
  void account_leave_organization();
  void account_accept_invitation(const std::string& id);
  void account_move_delivery(const std::string& id, const std::string& organization);
  void account_move_authorization(const std::string& id, const std::string& organization);
  void account_set_language(const std::string& locale);
  const service::Organization* selected_shared_organization() const;

  // ---- list rows, filter and order (lists.cpp)
  bool matches_organization_filter(std::optional<std::string_view> organization_id) const;
  bool can_archive(std::string_view id) const;
  // The kept DCP of a shareable delivery, once the kept DCPs list holds it.
  std::optional<std::string> shareable_dcp_id(const service::Delivery* delivery) const;
  // Personal spaces first, then shared organisations; names by bytes; stable.
  static void sort_organizations(std::vector<service::Organization>& organizations);
  // The cards in their order, each batch gathered where it first appears.
  static std::vector<view::ReceptionCard> group_receptions(std::vector<view::ReceptionCard> cards);
  // Whether an uploads entry belongs in the uploads list (archived false) or
  // in the archives: its delivery is known and archived as asked.
  bool upload_row_visible(const UploadEntry& entry, bool archived) const;
  // The rows of the uploads list (archived false) or of the archives,
  // unfiltered and unsorted: the visible uploads entries in their order,
  // then the listed deliveries that have no uploads entry.
  std::vector<ListRow> delivery_rows(bool archived) const;
  // The card of one row, in the current language.
  view::UploadCard list_row(const ListRow& row) const;
  // The uploads tab: the rows that pass the filter, the upload rows ordered
  // and before the delivery rows, each card with its row's authorisation.
  std::vector<view::TransferCardInput> transfer_cards() const;
  // The same of rows already built by delivery_rows(false).
  std::vector<view::TransferCardInput> transfer_cards(std::vector<ListRow> rows) const;
  // The receptions, unfiltered: the incoming deliveries not archived, then,
  // before the first list of a run without a fresh sign-in, the downloads
  // that no incoming delivery names. Empty when signed out.
  std::vector<ReceptionSource> transfer_summary() const;

  // ---- archives (archives.cpp)
  void archive(const std::string& id, bool archived);
  // Sets the local flag of the first delivery with this id, the upload list
  // first; false when neither list has it.
  bool set_archived(std::string_view id, bool archived);
  void open_archives();
  // The archives screen's rows: archived uploads, then archived receptions;
  // empty when signed out.
  std::vector<view::ArchiveRow> archive_rows() const;

  // ---- artwork (artwork.cpp), continued
  // The key of the current screen, below 2^53: Artwork.generation and the
  // view's artworkGeneration.
  std::uint64_t screen_key() const;
  // A fingerprint of everything the artwork payload carries but the images.
  std::uint64_t published_artwork() const;
  view::Artwork artwork() const;

  // ---- the view (view.cpp)
  // The whole view of this moment, from the workspace's state and its
  // sessions' copies.
  view::View build_view() const;
  // The poster thumbnail of an incoming delivery, once fetched.
  std::optional<view::ArtworkImage> reception_poster(std::string_view id) const;

  // ---- state read by the view and the shell
  const ScreenState& screen() const { return screen_; }
  text::Language language() const { return language_; }
  Tab tab() const { return tab_; }
  const std::vector<std::string>& collapsed() const { return collapsed_; }
  const std::optional<Notice>& list_notice() const { return list_notice_; }
  const std::optional<std::string>& sign_in_error() const { return sign_in_error_; }
  std::optional<std::uint32_t> attempts_left() const { return attempts_left_; }
  bool sign_in_busy() const { return sign_in_busy_; }
  const std::optional<std::string>& link_email() const { return link_email_; }
  const service::ServiceClient& client() const { return *client_; }
  const std::vector<UploadEntry>& uploads() const { return uploads_; }
  const std::vector<DownloadEntry>& downloads() const { return downloads_; }
  const AccountState& account_state() const { return account_state_; }
  const std::optional<ShareForm>& share_form() const { return share_form_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }

  // The data folder joined with id + ".sqlite"; its companions replace the
  // extension.
  static std::filesystem::path session_base_path(const std::filesystem::path& data_dir,
                                                 std::string_view id);

  // The start-up orders: downloads by id (bytes, ascending); uploads newest
  // `updated_at` first, equal times by id. Both stable.
  static void sort_restored(std::vector<UploadEntry>& uploads, std::vector<DownloadEntry>& downloads);

 private:
  explicit Workspace(WorkspaceSetup& setup);

  // Sets `language_` and the process-wide language together.
  void set_language(text::Language language);
  text::Language system_language() const;
  JobHandles job_handles() const;
  // Starts `job` through the job runner.
  void start_job(std::function<void()> job);
  // The text of `key` in the current language.
  static std::string words(std::string_view key);

  // result rules, one per kind, each in its area's file
  void apply(CodeRequested&& m);
  void apply(CodeVerified&& m);
  void apply(SignedOut&& m);
  void apply(DeliveriesLoaded&& m);
  void apply(DeliveryOpened&& m);
  void apply(MeRefreshed&& m);
  void apply(AuthorizationsLoaded&& m);
  void apply(UploadCreated&& m);
  void apply(FactsReported&& m);
  void apply(NoteSaved&& m);
  void apply(TitleSaved&& m);
  void apply(Abandoned&& m);
  void apply(DeliveryReread&& m);
  void apply(DcpsLoaded&& m);
  void apply(DcpShared&& m);
  void apply(DcpDeleted&& m);
  void apply(ShareRevoked&& m);
  void apply(DownloadPrepared&& m);
  void apply(ArtworkFetched&& m);
  // A poster fetched for a sign-in that has ended: its image is kept, a
  // failure is not (its address left the cache with the sign-in).
  void apply_ended_artwork(ArtworkFetched&& m);
  // The posters of the sign-in that ended, still waiting, are not fetched,
  // and their addresses leave the cache, to be asked for again.
  void drop_ended_artwork();
  void apply(ArchiveSet&& m);
  // What a dropped result's request holds beyond its sign-in: the kept DCPs'
  // request, an archive change, a download preparation (apply.cpp).
  void give_back(const WorkerMessage& message);
  // A sign-in or a sign-out: results of jobs started before it are dropped,
  // facts reports still retrying end at their next wait, and posters not
  // fetched yet are not fetched for it (see drop_ended_artwork).
  void next_sign_in_generation();
  // The six account kinds (account_results.cpp).
  void apply_account_message(WorkerMessage&& message);
  void apply_sign_in_result(const CallResult<void>& result);
  void start_facts_reports();
  // tick steps (tick.cpp): the opened draft becomes an upload; a queued
  // delivery opens once the draft is idle.
  void promote_opened_draft();
  void open_queued_delivery();
  // Tells each upload's session whether it is the one shown, so that the
  // shown one's images take the artwork queue's workers and turns of the
  // screen and no other's do (artwork.cpp).
  void mark_shown_upload();

  // start-up (workspace.cpp)
  void restore_transfers();
  // The status file as written, else one built from the saved session.
  static state::SavedStatus restored_status(const std::filesystem::path& base_path,
                                            const engine::DeliveryOverview& saved,
                                            std::uint64_t entry_time);
  // The session of a saved upload, and whether another copy of the program
  // holds it.
  std::pair<std::shared_ptr<session::UploadSession>, bool> restore_upload_session(
      const std::filesystem::path& base_path);
  // The session of a saved download (downloads.cpp).
  std::shared_ptr<session::DownloadSession> restore_download(const std::string& id);
  // Ends one preparation job of `m`'s download; true when it is the latest
  // of that download (or none was counted) and so may apply.
  bool end_preparation(const DownloadPrepared& m);
  // resume_existing (true) and write_beside (false).
  void answer_existing_folder(bool resume);
  // The labels and the service's state of every download that the incoming
  // list holds.
  void relabel_downloads();

  // Starts one service call on a job thread; its message goes to the result
  // channel (deliveries.cpp).
  void start_call(std::function<WorkerMessage(service::ServiceClient&)> call);
  bool signed_in() const { return client_->is_signed_in(); }
  // Starts an account change when no account request is in flight.
  void start_account_change(std::function<WorkerMessage(service::ServiceClient&)> call);
  // save_note (title false) and save_title (true).
  void save_delivery_text(const std::string& typed, bool title);
  // `start` as the person made it when closes_asked_ was `closes_asked`.
  void start_as_of(std::uint64_t closes_asked);
  // `start` on the delivery screen of `id`.
  void start_delivery(const std::string& id, std::uint64_t closes_asked);
  // A transfer that now runs, started by the person when closes_asked_ was
  // `closes_asked`, withdraws a close asked before that start.
  void withdraw_close(std::uint64_t closes_asked) {
    if (closes_asked == closes_asked_) close_pending_ = false;
  }
  // A start made when closes_asked_ was `closes_asked`, before a close that
  // still waits: it begins nothing, so that the window closes once the
  // transfers that ran at the close have stopped.
  bool overtaken_by_close(std::uint64_t closes_asked) const {
    return close_pending_ && closes_asked != closes_asked_;
  }
  // One request of the kept DCPs has answered.
  void end_dcp_request() {
    if (dcp_requests_ > 0) --dcp_requests_;
  }
  // Writes pending_revocations.json from the set; failures are ignored.
  void save_pending_revocations();
  // What a revocation's answer changes in the pending revocations and their
  // file, whoever is signed in when it arrives.
  void record_revocation(const ShareRevoked& m);
  // The delivery was abandoned at the service: a running upload of it is
  // paused, an idle one forgotten with its files.
  void let_go_of_abandoned(const std::string& id);
  // forget_upload without touching the list's notice.
  void drop_upload(const std::string& id);

  // ---- handles, channels and configuration
  std::shared_ptr<session::UploadSession> draft_;
  base::Channel<JobResult> results_ = base::Channel<JobResult>::open(kResultChannelCapacity);
  std::filesystem::path data_dir_;
  CoreConfig core_config_;
  std::shared_ptr<service::ServiceClient> client_;
  WakeCallback wake_;
  std::shared_ptr<state::BusyGuard> busy_;
  std::shared_ptr<updater::UpdateChecker> update_checker_;
  std::shared_ptr<JobRunner> jobs_;
  std::function<text::Language()> system_language_;
  const base::Clock* clock_ = nullptr;
  FactsPoster post_facts_;
  // Where the lists' posters and the sessions' images wait for a worker.
  // Made with the fetches' time-outs (see the constructor).
  std::shared_ptr<service::ArtworkQueue> artwork_queue_;
  session::SessionEnvironment session_environment_;

  // ---- screen, messages and closing
  ScreenState screen_;
  std::optional<Notice> list_notice_;
  text::Language language_ = text::Language::en;
  Tab tab_ = Tab::uploads;
  std::vector<std::string> collapsed_;
  bool close_pending_ = false;
  // How many times a close was left waiting for the transfers; a start
  // withdraws the waiting close only when it was made after the last one.
  std::uint64_t closes_asked_ = 0;

  // ---- sign-in and links
  std::optional<std::string> sign_in_error_;
  std::optional<std::uint32_t> attempts_left_;
  bool sign_in_busy_ = false;
  // Bumped at each sign-in and sign-out; every job carries the value of its
  // start.
  std::uint64_t sign_in_generation_ = 0;
  std::optional<std::string> link_email_;
  std::optional<std::string> pending_delivery_link_;
  std::optional<std::string> pending_download_link_;
  std::optional<std::string> pending_authorization_link_;

  // ---- lists from the service and their state
  std::vector<service::Delivery> upload_deliveries_;
  std::vector<service::Delivery> incoming_deliveries_;
  std::vector<service::Authorization> authorizations_;
  std::vector<service::StoredDcp> stored_dcps_;
  bool authorizations_loaded_ = false;
  bool deliveries_loaded_ = false;
  bool signed_in_this_run_ = false;
  std::optional<std::string> organization_filter_;
  std::map<std::string, bool> pending_archive_;
  std::map<std::string, std::optional<std::string>> artwork_cache_;
  // The addresses in the cache whose fetch for this sign-in has not
  // answered yet.
  std::set<std::string> artwork_asked_;
  // sign_in_generation_, as the artwork queue's jobs read it.
  std::shared_ptr<std::atomic<std::uint64_t>> artwork_sign_in_ =
      std::make_shared<std::atomic<std::uint64_t>>(0);

  // ---- transfers
  std::vector<UploadEntry> uploads_;
  std::vector<DownloadEntry> downloads_;
  std::set<std::string> created_deliveries_;
  // Uploads whose lock another copy of the program held when this one last
  // tried to take it up: that copy may be sending them.
  std::set<std::string> held_elsewhere_;
  std::optional<session::DownloadError> download_problem_;
  std::optional<std::string> preparing_download_;
  // The preparations of each download whose jobs have not answered yet: how
  // many run, and the number of the latest, the only one that applies.
  struct Preparations {
    std::uint32_t running = 0;
    std::uint64_t latest = 0;
  };
  std::map<std::string, Preparations> preparations_;
  std::uint64_t preparations_started_ = 0;

  // ---- opening, creating and starting uploads
  std::optional<std::string> opening_delivery_;
  bool delivery_fetch_running_ = false;
  std::optional<std::string> requested_delivery_;
  std::optional<std::string> queued_delivery_;
  std::map<std::string, UploadDraftInputs> upload_drafts_;
  std::optional<Notice> upload_notice_;
  bool creating_delivery_ = false;
  std::optional<PendingStart> pending_start_;
  std::optional<std::string> reread_before_start_;
  // closes_asked_ when the person made the start behind the opening and the
  // re-read in flight.
  std::uint64_t opening_closes_asked_ = 0;
  std::uint64_t reread_closes_asked_ = 0;
  std::optional<std::string> confirm_abandon_;
  std::map<std::string, std::string> sent_again_;

  // ---- kept DCPs and shares
  std::optional<ShareForm> share_form_;
  std::optional<std::string> confirm_delete_dcp_;
  std::uint32_t dcp_requests_ = 0;
  std::set<std::string> pending_revocations_;

  // ---- account
  AccountState account_state_;
  // Raised each time a saved language is applied.
  std::uint64_t languages_saved_ = 0;

  // ---- facts reports
  std::vector<std::chrono::milliseconds> facts_retry_delays_{
      std::chrono::seconds(5), std::chrono::seconds(30), std::chrono::seconds(120)};
  std::map<std::string, dcp::DcpFacts> reported_facts_;
  std::set<std::string> failed_facts_reports_;
  std::map<std::string, ReportCounter> facts_generations_;

  friend class WorkspaceTestAccess;
};

}  // namespace orvanta::workspace
