// The account screen: the person's organisations, the members and open
// invitations of the selected one, the invitations waiting for the person,
// the deliveries and authorisations with the organisation that holds each,
// and the four interface languages. Pure; texts in the language given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "desktop/core/src/service/records.h"
#include "desktop/core/src/values/language.h"
#include "desktop/core/src/values/notice.h"
#include "desktop/core/src/view/lists.h"

namespace orvanta::view {

// Personal organisations (kind other than "shared") first, then by name
// bytewise; a stable sort.
std::vector<service::Organization> sort_organizations(std::vector<service::Organization> list);

OrganizationRow organization_row(text::Language language, const service::Organization& org);
MemberRow member_row(text::Language language, const service::Member& member,
                     const std::optional<std::string>& my_account_id);
InvitationRow invitation_row(text::Language language, const service::MemberInvitation& invitation);
ReceivedInvitation received_invitation(const service::PendingMemberInvitation& invitation);

// A delivery or an authorisation with its organisation. A move is suggested
// only for an item in one of the person's personal organisations: the
// service's suggestion, else the person's only shared organisation.
AccountItemRow account_item_row(std::string id, std::string title,
                                const service::OrganizationRef& organization,
                                const std::optional<service::OrganizationRef>& suggested,
                                std::span<const service::Organization> sorted,
                                std::span<const service::Organization> shared);

// The names of the shared organisations of the account, in its order.
std::vector<std::string> shared_organization_names(const service::Me& me);

// One item of the account screen's two lists before its row is made.
struct AccountItem {
  std::string id;
  std::string title;
  service::OrganizationRef organization;
  std::optional<service::OrganizationRef> suggested;
};

// What the account screen reads of the workspace.
struct AccountInput {
  std::optional<service::Me> me;
  std::optional<std::string> selected;
  std::optional<std::pair<std::string, service::Members>> members;  // organisation id, members
  std::uint64_t requests = 0;
  std::optional<Notice> notice;
  std::uint32_t create_requests = 0;
  std::optional<std::string> client_email;
  std::string device;
  std::vector<AccountItem> deliveries;
  std::vector<AccountItem> authorizations;
};

// The selected organisation when it is a shared one.
const service::Organization* selected_shared_organization(const AccountInput& input);

AccountView account_card(text::Language language, const AccountInput& input);

}  // namespace orvanta::view
