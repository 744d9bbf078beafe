#include "desktop/core/src/view/account_view.h"

#include <algorithm>

#include "desktop/core/src/service/field_rules.h"
#include "desktop/core/src/text/status_labels.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/view/list_cards.h"
#include "desktop/core/src/view/summaries.h"

namespace orvanta::view {
namespace {

using text::Language;
using text::translate;

bool is_shared(const service::Organization& org) { return org.kind == "shared"; }

}  // namespace

std::vector<service::Organization> sort_organizations(std::vector<service::Organization> list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const service::Organization& a, const service::Organization& b) {
                     if (is_shared(a) != is_shared(b)) return !is_shared(a);
                     return bytewise_less(a.name, b.name);
                   });
  return list;
}

OrganizationRow organization_row(Language language, const service::Organization& org) {
  OrganizationRow row;
  row.id = org.id;
  row.name = org.name;
  row.personal = !is_shared(org);
  row.admin = org.role == "admin";
  row.role_label = row.personal ? translate(language, "account.personal") : text::role_label(org.role);
  return row;
}

MemberRow member_row(Language, const service::Member& member,
                     const std::optional<std::string>& my_account_id) {
  MemberRow row;
  row.account_id = member.account_id;
  row.email = member.email;
  row.role = member.role;
  row.role_label = text::role_label(member.role);
  row.me = my_account_id && *my_account_id == member.account_id;
  return row;
}

InvitationRow invitation_row(Language language, const service::MemberInvitation& invitation) {
  InvitationRow row;
  row.id = invitation.id;
  row.email = invitation.email;
  row.role_label = text::role_label(invitation.role);
  row.expires = dated_text(language, "account.invitation_expires", invitation.expires_at);
  return row;
}

ReceivedInvitation received_invitation(const service::PendingMemberInvitation& invitation) {
  return ReceivedInvitation{invitation.id, invitation.organization.name,
                            service::person_label(invitation)};
}

AccountItemRow account_item_row(std::string id, std::string title,
                                const service::OrganizationRef& organization,
                                const std::optional<service::OrganizationRef>& suggested,
                                std::span<const service::Organization> sorted,
                                std::span<const service::Organization> shared) {
  AccountItemRow row;
  row.id = std::move(id);
  row.title = std::move(title);
  row.organization_id = organization.id;
  row.organization = organization.name;
  const bool in_personal =
      std::any_of(sorted.begin(), sorted.end(), [&](const service::Organization& org) {
        return org.id == organization.id && !is_shared(org);
      });
  if (in_personal) {
    if (suggested) {
      row.suggestion = OrganizationOption{suggested->id, suggested->name};
    } else if (shared.size() == 1) {
      row.suggestion = OrganizationOption{shared.front().id, shared.front().name};
    }
  }
  return row;
}

std::vector<std::string> shared_organization_names(const service::Me& me) {
  std::vector<std::string> names;
  for (const service::Organization& org : me.organizations) {
    if (is_shared(org)) names.push_back(org.name);
  }
  return names;
}

const service::Organization* selected_shared_organization(const AccountInput& input) {
  if (!input.me || !input.selected) return nullptr;
  for (const service::Organization& org : input.me->organizations) {
    if (org.id == *input.selected) return is_shared(org) ? &org : nullptr;
  }
  return nullptr;
}

AccountView account_card(Language language, const AccountInput& input) {
  AccountView view;
  const service::Me* me = input.me ? &*input.me : nullptr;
  view.email = me ? me->account.email : input.client_email.value_or("");
  view.device = input.device;
  std::vector<service::Organization> sorted;
  std::vector<service::Organization> shared;
  if (me) {
    sorted = sort_organizations(me->organizations);
    for (const service::Organization& org : sorted) {
      view.organizations.push_back(organization_row(language, org));
      if (is_shared(org)) shared.push_back(org);
    }
    for (const service::PendingMemberInvitation& invitation : me->pending_member_invitations) {
      view.pending_member_invitations.push_back(received_invitation(invitation));
    }
    view.name = me->account.name;
  }
  view.selected = input.selected;
  const service::Organization* selected = selected_shared_organization(input);
  if (selected && input.members && input.members->first == selected->id) {
    const std::optional<std::string> my_id =
        me ? std::optional<std::string>(me->account.id) : std::nullopt;
    for (const service::Member& member : input.members->second.members) {
      view.members.push_back(member_row(language, member, my_id));
    }
    for (const service::MemberInvitation& invitation : input.members->second.invitations) {
      view.invitations.push_back(invitation_row(language, invitation));
    }
  }
  for (const AccountItem& item : input.deliveries) {
    view.deliveries.push_back(
        account_item_row(item.id, item.title, item.organization, item.suggested, sorted, shared));
  }
  for (const AccountItem& item : input.authorizations) {
    view.authorizations.push_back(
        account_item_row(item.id, item.title, item.organization, item.suggested, sorted, shared));
  }
  view.can_manage = selected && selected->role == "admin";
  view.can_leave = selected != nullptr;
  view.busy = input.requests != 0;
  view.notice = input.notice;
  view.focus_create = input.create_requests;
  view.locale = language;
  view.languages = text::language_options();
  return view;
}

}  // namespace orvanta::view
