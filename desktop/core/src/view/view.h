// The View: the complete description of what the window shows at one
// moment, rebuilt from the workspace on every publish and written as one
// JSON document (view_json.h). This header holds the root record, the
// records of the screen frame and the cards of the main area; lists.h and
// transfer.h hold the rest.
//
// Plain data: every text is final text in `locale`, ids are the service's
// as received, paths are the system's paths of folders and files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "desktop/core/src/values/badges.h"
#include "desktop/core/src/values/language.h"
#include "desktop/core/src/values/notice.h"
#include "desktop/core/src/values/tab.h"
#include "desktop/core/src/values/transfer.h"
#include "desktop/core/src/view/lists.h"

namespace orvanta::view {

// Written "signIn", "list", "account", "newUpload", "delivery", "download",
// "archives".
enum class Screen : std::uint8_t {
  sign_in = 0,
  list = 1,
  account = 2,
  new_upload = 3,
  delivery = 4,
  download = 5,
  archives = 6,
};

// Whose screen this is.
struct Identity {
  std::string name;  // a partner's name or the product's name
  std::optional<std::string> environment;  // set only for the pre-production service

  bool operator==(const Identity&) const = default;
};

// Written "done", "current", "upcoming", "skippedWarning", "skipped",
// "failed"; the two skipped states occur only on an upload's source check.
enum class StepStatus : std::uint8_t {
  done = 0,
  current = 1,
  upcoming = 2,
  skipped_warning = 3,
  skipped = 4,
  failed = 5,
};

// One step of the step rail.
struct Step {
  std::uint8_t number = 1;  // counted from 1
  std::string label;
  StepStatus status = StepStatus::upcoming;

  bool operator==(const Step&) const = default;
};

// The film panel of an open delivery.
struct FilmDetails {
  std::optional<std::string> title;
  std::optional<std::string> distributor_name;
  std::optional<std::string> instructions;
  std::vector<Tag> tags;
  std::vector<std::string> cpls;  // one line per composition
  std::optional<std::string> note;
  std::optional<std::string> details;

  bool operator==(const FilmDetails&) const = default;
};

struct Footer {
  std::string version;
  std::optional<std::string> build;  // none without a build label
  std::string update_status;
  bool can_check_updates = false;
  std::optional<std::string> offer;

  bool operator==(const Footer&) const = default;
};

// The captions of the list screen and of the abandon confirmation.
struct ListTexts {
  std::string title;
  std::string account;
  std::string all_organizations;
  std::string back;
  std::string empty;
  std::string cancel;
  std::string new_upload;
  std::string confirm_abandon_title;
  std::string confirm_abandon_message;
  std::string confirm_abandon;

  bool operator==(const ListTexts&) const = default;
};

// Written "email" (the address is asked), "code" (a code was sent).
enum class SignInStep : std::uint8_t { email = 0, code = 1 };

// The sign-in screen's card.
struct SignInCard {
  std::string email;
  SignInStep step = SignInStep::email;
  std::optional<std::string> error;
  std::optional<std::uint32_t> attempts_left;  // when the service gave a number
  bool busy = false;

  bool operator==(const SignInCard&) const = default;
};

// The card of a screen without one of its own (the list, the archives).
struct EmptyCard {
  bool operator==(const EmptyCard&) const = default;
};

// An editable text of the folder card.
struct TextField {
  std::string label;
  std::string placeholder;
  std::string value;
  std::uint32_t max = 0;  // the longest value accepted
  bool editable = false;

  bool operator==(const TextField&) const = default;
};

// An upload not started yet.
struct FolderCard {
  std::optional<std::string> folder;  // none before a folder is chosen
  bool source_check = true;
  bool can_choose = false;
  bool can_toggle = false;
  std::string start_label;
  bool can_start = false;
  std::optional<std::string> warning;  // while the source check is off
  std::optional<Notice> status;
  std::optional<Notice> cloud;
  std::optional<TextField> note;  // only on a new upload
  std::optional<TextField> title;

  bool operator==(const FolderCard&) const = default;
};

// An upload whose arrival check runs. The three measures are none while
// nothing is measured.
struct ArrivalCard {
  std::string folder;
  std::string message;
  std::optional<std::uint8_t> percent;
  std::optional<float> fraction;
  std::optional<std::string> size_label;

  bool operator==(const ArrivalCard&) const = default;
};

// An upload refused before sending or at arrival.
struct RefusedCard {
  std::string title;
  std::string message;
  std::optional<std::string> folder;
  bool can_retry = false;
  bool can_choose = false;
  bool can_send_again = false;

  bool operator==(const RefusedCard&) const = default;
};

// The screen's main content, tagged by kind in this order: "signIn",
// "empty", "folder", "transfer", "account", "download", "arrival",
// "refused" (the variant's index is the kind's position).
using Card = std::variant<SignInCard, EmptyCard, FolderCard, TransferView, AccountView, DownloadView,
                          ArrivalCard, RefusedCard>;

// The root record.
struct View {
  text::Language locale = text::Language::en;
  Screen screen = Screen::sign_in;
  std::string window_title;
  Identity identity;
  std::vector<Step> steps;
  std::optional<FilmDetails> film;
  Card card = EmptyCard{};
  Footer footer;
  std::uint64_t artwork_generation = 0;
  std::vector<UploadCard> transfers;
  std::vector<AuthorizationCard> authorizations;
  std::vector<std::string> summary;
  bool can_go_back = false;
  std::optional<std::string> confirm_remove;
  std::optional<std::string> confirm_abandon;
  std::optional<Notice> list_notice;
  ListTexts texts;
  std::vector<OrganizationOption> organizations;
  std::optional<std::string> filter;  // none for all organisations
  bool signed_in = false;
  std::optional<AccountSummary> account;
  std::vector<TabEntry> tabs;
  Tab tab = Tab::uploads;
  std::vector<ReceptionCard> receptions;
  std::vector<DcpRow> dcps;
  bool dcps_busy = false;
  std::optional<ShareForm> share_form;
  std::optional<std::string> confirm_delete_dcp;
  std::vector<std::string> collapsed;  // folded section ids
  std::vector<ArchiveRow> archives;

  bool operator==(const View&) const = default;
};

}  // namespace orvanta::view
