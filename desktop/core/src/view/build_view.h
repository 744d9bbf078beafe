// The whole View of one moment, built from what the workspace holds: the
// screen and its card, the frame, the three lists with their tabs and
// summary, the dialogs waiting for a confirmation and the account block.
//
// build_view is pure: it reads its ViewSource and nothing else (no clock,
// no file, no global but CURRENT_LANGUAGE inside the size and date
// formatters), so two builds of an unchanged source are equal. The source
// holds views (spans, pointers) into the workspace's state; they must stay
// valid and unchanged for the call, which the host lock guarantees.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "desktop/core/src/service/records.h"
#include "desktop/core/src/service/service_client.h"
#include "desktop/core/src/values/language.h"
#include "desktop/core/src/view/account_view.h"
#include "desktop/core/src/view/list_cards.h"
#include "desktop/core/src/view/view.h"
#include "desktop/core/src/view/view_inputs.h"

namespace orvanta::view {

// Which screen the workspace is on; `id` names the delivery, the
// authorisation of a new upload, or the download.
enum class ScreenKind : std::uint8_t {
  sign_in,
  list,
  account,
  archives,
  delivery,
  new_upload,
  download
};

struct ScreenState {
  ScreenKind kind = ScreenKind::sign_in;
  std::string id;
};

// One upload of this computer.
struct UploadEntryInput {
  std::string delivery_id;
  UploadState session;
  std::optional<std::string> facts_title;  // the DCP title of its status snapshot
  bool can_send_again = false;             // the workspace's resend rule
};

struct DownloadEntryInput {
  std::string id;
  DownloadInput session;
};

// The new-upload form of one authorisation.
struct UploadDraftInput {
  std::string note;
  std::string title;
  std::optional<std::filesystem::path> folder;
  bool source_check = true;
};

// One card of the uploads tab with the authorisation of its row.
struct TransferCardInput {
  std::optional<std::string> authorization_id;
  UploadCard card;
};

struct ViewSource {
  text::Language language = text::Language::en;
  ScreenState screen;
  std::uint64_t screen_key = 0;
  const UploadState* draft = nullptr;  // never null
  std::span<const UploadEntryInput> uploads;
  std::span<const DownloadEntryInput> downloads;
  std::span<const service::Delivery> upload_deliveries;
  // The title of each delivery of upload_deliveries, in the same order.
  std::span<const std::string> upload_titles;
  std::span<const service::Delivery> incoming_deliveries;
  std::span<const service::Authorization> authorizations;
  std::span<const service::StoredDcp> stored_dcps;
  const std::map<std::string, UploadDraftInput>* upload_drafts = nullptr;
  std::optional<Notice> upload_notice;
  bool creating_delivery = false;
  bool pending_start = false;
  std::optional<std::string> confirm_abandon;
  std::optional<std::string> confirm_delete_dcp;
  std::optional<Notice> list_notice;
  std::optional<ShareForm> share_form;  // too_many is derived from address_count
  std::uint64_t dcp_requests = 0;
  std::optional<std::string> organization_filter;
  Tab tab = Tab::uploads;
  std::span<const std::string> collapsed;
  const std::set<std::string>* pending_revocations = nullptr;  // none: no revocation waits
  // Sign-in.
  service::SessionState session = service::SignedOut{};
  std::optional<std::string> client_email;
  std::optional<std::string> sign_in_error;
  std::optional<std::uint32_t> attempts_left;
  bool sign_in_busy = false;
  std::optional<std::string> link_email;
  // The account screen (its two item lists are filled here).
  AccountInput account;
  // Downloads.
  std::optional<DownloadProblem> download_problem;
  std::optional<std::string> preparing_download;
  // The list pipeline's results: the uploads tab's cards (filtered and
  // ordered), the status of every row of the uploads list before the filter,
  // the reception sources before the filter, and the archived items.
  std::span<const TransferCardInput> transfer_cards;
  std::span<const text::UploadRowStatus> row_statuses;
  std::span<const ReceptionInput> reception_sources;
  std::span<const ArchiveRow> archive_rows;
};

View build_view(const ViewSource& source);

// The organisation choices of the filter: every organisation of the upload
// deliveries, then of the authorisations, once; empty below two; sorted by
// name, then id, bytewise.
std::vector<OrganizationOption> organization_options(std::span<const service::Delivery> deliveries,
                                                     std::span<const service::Authorization> authorizations);

}  // namespace orvanta::view
