// The records of the lists (uploads by authorisation, incoming deliveries,
// kept DCPs with their shares, archived items, tabs, organisation choices),
// of the signed-in person's summary and of the account screen.
//
// Plain data, built anew for every view and only written (view_json.h).
// Every text is final text in the view's language; an absent optional is
// written as null, an empty list as an empty array.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/values/badges.h"
#include "desktop/core/src/values/notice.h"
#include "desktop/core/src/values/tab.h"

namespace orvanta::view {

// One upload row of the list: in View::transfers and in
// AuthorizationCard::uploads.
struct UploadCard {
  std::string id;
  std::string title;
  std::string recipient;
  std::optional<std::string> organization;
  std::optional<std::string> poster_key;  // an ArtworkImage::key of the artwork
  std::vector<Tag> tags;
  std::string status_label;
  BadgeTone tone = BadgeTone::neutral;
  std::optional<std::uint8_t> percent;  // 0 to 100; none when the state has no progress
  float fraction = 0;                   // 0 to 1; always written as a number
  bool moving = false;
  bool can_remove = false;
  bool remove_needs_confirm = false;
  std::optional<std::string> abandon;       // caption of the abandon action, when offered
  std::optional<std::string> share_dcp_id;  // the kept DCP this upload produced, when shareable
  std::optional<std::string> send_again;    // caption of the send-again action, when offered
  bool can_archive = false;

  bool operator==(const UploadCard&) const = default;
};

// One upload authorisation of the list with its own upload rows.
struct AuthorizationCard {
  std::string id;
  std::string title;
  std::string partner;
  std::string quota;
  std::optional<std::string> expires;
  std::optional<std::string> instructions;
  std::optional<std::string> organization;
  std::optional<std::string> state_label;  // why it cannot be used; none while it can
  std::optional<std::string> dcp_kind;     // none when it accepts any kind
  bool can_new_upload = false;
  std::optional<std::string> unavailable_reason;
  std::vector<UploadCard> uploads;
  bool collapsed = false;
  std::optional<std::string> summary;

  bool operator==(const AuthorizationCard&) const = default;
};

// One incoming delivery.
struct ReceptionCard {
  std::string id;
  std::string title;
  std::string sender;
  bool via_orvanta = false;
  std::optional<std::string> poster_key;
  std::uint64_t total_bytes = 0;
  std::string size_label;
  std::optional<std::string> expires_at;
  std::optional<std::string> instructions;
  ReceptionBadge badge;
  std::string status_label;
  BadgeTone tone = BadgeTone::neutral;
  std::optional<std::uint8_t> percent;
  std::optional<std::string> batch_id;
  std::optional<std::string> film;
  std::optional<std::string> distributor;
  std::vector<CplRow> cpls;
  bool can_archive = false;

  bool operator==(const ReceptionCard&) const = default;
};

// One share of a kept DCP.
struct ShareRow {
  std::string id;
  std::string recipient_email;
  std::string state;  // the service's state word, as received
  std::string status_label;
  BadgeTone tone = BadgeTone::neutral;
  std::optional<std::string> expires_at;
  std::optional<std::string> completed_at;
  bool revoked = false;
  bool can_revoke = false;
  bool retry_revoke = false;

  bool operator==(const ShareRow&) const = default;
};

// One DCP that the service keeps for the person's organisations.
struct DcpRow {
  std::string dcp_id;
  std::string title;
  std::uint64_t total_bytes = 0;
  std::string size_label;  // empty when the size is 0
  std::optional<std::string> received_at;
  std::string organization;
  std::vector<ShareRow> shares;

  bool operator==(const DcpRow&) const = default;
};

// The open form that shares a kept DCP with e-mail addresses.
struct ShareForm {
  std::string dcp_id;
  std::string title;
  bool busy = false;
  std::uint32_t address_count = 0;
  std::vector<std::string> invalid;
  bool too_many = false;
  std::optional<std::string> error;
  std::optional<std::uint32_t> accepted;  // none before a request answered
  std::vector<std::string> failed;

  bool operator==(const ShareForm&) const = default;
};

// One archived item.
struct ArchiveRow {
  std::string id;
  Tab direction = Tab::uploads;
  std::string title;
  std::string detail;
  std::optional<std::string> organization_id;
  std::optional<std::string> organization;
  std::string status_label;
  BadgeTone tone = BadgeTone::neutral;
  bool busy = false;

  bool operator==(const ArchiveRow&) const = default;
};

// One tab of the list screen with its count.
struct TabEntry {
  Tab id = Tab::uploads;
  std::string label;
  std::uint32_t count = 0;

  bool operator==(const TabEntry&) const = default;
};

// One organisation as a choice.
struct OrganizationOption {
  std::string id;
  std::string name;

  bool operator==(const OrganizationOption&) const = default;
};

// The signed-in person in brief.
struct AccountSummary {
  std::optional<std::string> name;
  std::string email;
  std::string initials;
  std::optional<std::string> organization;
  std::optional<std::string> more_organizations;  // "+" and a count
  std::optional<std::string> organizations_title;
  std::optional<std::string> create_organization;  // only when the person has none
  std::string title;

  bool operator==(const AccountSummary&) const = default;
};

// One of the person's organisations on the account screen.
struct OrganizationRow {
  std::string id;
  std::string name;
  bool personal = false;
  bool admin = false;
  std::string role_label;

  bool operator==(const OrganizationRow&) const = default;
};

// One member of the selected organisation.
struct MemberRow {
  std::string account_id;
  std::string email;
  std::string role;  // the service's role word, as received
  std::string role_label;
  bool me = false;

  bool operator==(const MemberRow&) const = default;
};

// One open invitation of the selected organisation.
struct InvitationRow {
  std::string id;
  std::string email;
  std::string role_label;
  std::optional<std::string> expires;

  bool operator==(const InvitationRow&) const = default;
};

// One invitation that waits for the person's answer.
struct ReceivedInvitation {
  std::string id;
  std::string organization;
  std::optional<std::string> invited_by;

  bool operator==(const ReceivedInvitation&) const = default;
};

// One delivery or authorisation with the organisation that holds it.
struct AccountItemRow {
  std::string id;
  std::string title;
  std::string organization_id;
  std::string organization;
  std::optional<OrganizationOption> suggestion;

  bool operator==(const AccountItemRow&) const = default;
};

// One language to choose from: the language and its own name.
using LanguageOption = text::LanguageOption;

// The account screen (the card "account").
struct AccountView {
  std::string email;
  std::string device;
  std::vector<OrganizationRow> organizations;
  std::optional<std::string> selected;
  std::vector<MemberRow> members;
  std::vector<InvitationRow> invitations;
  std::vector<ReceivedInvitation> pending_member_invitations;
  std::vector<AccountItemRow> deliveries;
  std::vector<AccountItemRow> authorizations;
  bool can_manage = false;
  bool can_leave = false;
  bool busy = false;
  std::optional<Notice> notice;
  std::optional<std::string> name;
  // Grows by one each time the screen opens to create an organisation; 0
  // until the first time, never 0 again (after 4294967295 comes 1).
  std::uint32_t focus_create = 0;
  text::Language locale = text::Language::en;
  std::vector<LanguageOption> languages;

  bool operator==(const AccountView&) const = default;
};

}  // namespace orvanta::view
