#include "desktop/core/src/view/account_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::view {
namespace {

using text::Language;
using text::testing::ScopedLanguage;

constexpr Language en = Language::en;

service::Organization org(std::string id, std::string name, std::string kind, std::string role) {
  return {std::move(id), std::move(name), std::move(kind), std::move(role)};
}

service::Me account() {
  service::Me me;
  me.account = {"me-id", "me@x.fr", std::string("Me"), std::nullopt};
  me.organizations = {org("z", "Zeta", "shared", "admin"), org("a", "Alpha", "shared", "member"),
                      org("p", "Personal", "personal", "admin"),
                      org("l", "alpha", "shared", "member")};
  return me;
}

TEST(AccountScreen, OrganisationsPersonalFirstThenBytewise) {
  ScopedLanguage english(en);
  AccountInput input;
  input.me = account();
  const AccountView view = account_card(en, input);
  std::vector<std::string> names;
  for (const OrganizationRow& row : view.organizations) names.push_back(row.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Personal", "Alpha", "Zeta", "alpha"}));
  EXPECT_TRUE(view.organizations[0].personal);
  EXPECT_EQ(view.organizations[0].role_label, "Personal space");  // whatever its role
  EXPECT_TRUE(view.organizations[0].admin);
  EXPECT_EQ(view.organizations[2].role_label, "Administrator");
  EXPECT_EQ(view.organizations[1].role_label, "Member");
  EXPECT_EQ(view.name, "Me");
  EXPECT_EQ(view.email, "me@x.fr");
  ASSERT_EQ(view.languages.size(), 4u);
  EXPECT_EQ(view.languages[0].locale, Language::fr);
}

TEST(AccountScreen, MoveSuggestionsOnlyFromThePersonalSpace) {
  const std::vector<service::Organization> one_shared = {org("p", "Mine", "personal", "admin"),
                                                         org("s", "Shared", "shared", "admin")};
  const std::vector<service::Organization> shared = {one_shared[1]};
  const service::OrganizationRef personal{"p", "Mine"};
  const service::OrganizationRef in_shared{"s", "Shared"};
  const service::OrganizationRef unknown{"u", "Unknown"};
  const std::optional<service::OrganizationRef> suggested = service::OrganizationRef{"x", "Other"};
  struct Case {
    const char* name;
    service::OrganizationRef organization;
    std::optional<service::OrganizationRef> suggested;
    std::span<const service::Organization> shared;
    std::optional<OrganizationOption> expected;
  };
  const Case cases[] = {
      {"personal, the only shared one", personal, std::nullopt, shared, OrganizationOption{"s", "Shared"}},
      {"personal, the service's choice", personal, suggested, shared, OrganizationOption{"x", "Other"}},
      {"personal, no shared one", personal, std::nullopt, {}, std::nullopt},
      {"shared, whatever the service says", in_shared, suggested, shared, std::nullopt},
      {"not listed", unknown, suggested, shared, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AccountItemRow row = account_item_row("d", "T", c.organization, c.suggested, one_shared, c.shared);
    EXPECT_EQ(row.suggestion, c.expected);
    EXPECT_EQ(row.organization_id, c.organization.id);
  }
  // Two shared organisations: no guess.
  const std::vector<service::Organization> two = {one_shared[1], org("t", "Two", "shared", "admin")};
  std::vector<service::Organization> all = one_shared;
  all.push_back(two[1]);
  EXPECT_EQ(account_item_row("d", "T", personal, std::nullopt, all, two).suggestion, std::nullopt);
}

TEST(AccountScreen, MembersOfTheSelectedSharedOrganisationOnly) {
  ScopedLanguage english(en);
  AccountInput input;
  input.me = account();
  service::Members members;
  members.members = {{"me-id", "me@x.fr", "admin"}, {"other", "o@x.fr", "member"}};
  service::MemberInvitation invitation{"i1", "new@x.fr", "admin", 1740960000};
  service::MemberInvitation unreadable{"i2", "new2@x.fr", "member", "never"};
  members.invitations = {invitation, unreadable};
  input.members = std::pair{std::string("z"), members};

  input.selected = "z";
  AccountView view = account_card(en, input);
  ASSERT_EQ(view.members.size(), 2u);
  EXPECT_TRUE(view.members[0].me);
  EXPECT_FALSE(view.members[1].me);
  EXPECT_EQ(view.invitations[0].expires, "expires on March 3, 2025");
  EXPECT_EQ(view.invitations[1].expires, std::nullopt);
  EXPECT_TRUE(view.can_manage);
  EXPECT_TRUE(view.can_leave);

  input.selected = "a";  // members loaded for another organisation
  view = account_card(en, input);
  EXPECT_TRUE(view.members.empty());
  EXPECT_FALSE(view.can_manage);
  EXPECT_TRUE(view.can_leave);

  input.selected = "p";  // the personal space
  view = account_card(en, input);
  EXPECT_TRUE(view.members.empty() && view.invitations.empty());
  EXPECT_FALSE(view.can_manage || view.can_leave);

  // Without a profile, nobody is "me".
  EXPECT_FALSE(member_row(en, members.members[0], std::nullopt).me);
}

TEST(AccountScreen, ReceivedInvitationsAndWithoutProfile) {
  ScopedLanguage english(en);
  AccountInput input;
  input.client_email = "client@x.fr";
  input.requests = 1;
  AccountView view = account_card(en, input);
  EXPECT_EQ(view.email, "client@x.fr");
  EXPECT_TRUE(view.organizations.empty());
  EXPECT_EQ(view.name, std::nullopt);
  EXPECT_TRUE(view.busy);

  input.me = account();
  service::PendingMemberInvitation pending;
  pending.id = "p1";
  pending.organization = {"o", "Their org"};
  pending.invited_by = base::JsonValue::object({{"email", "boss@x.fr"}});
  input.me->pending_member_invitations = {pending};
  view = account_card(en, input);
  ASSERT_EQ(view.pending_member_invitations.size(), 1u);
  EXPECT_EQ(view.pending_member_invitations[0].organization, "Their org");
  EXPECT_EQ(view.pending_member_invitations[0].invited_by, "boss@x.fr");
}

}  // namespace
}  // namespace orvanta::view
