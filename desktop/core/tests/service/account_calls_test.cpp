#include "desktop/core/src/service/account_calls.h"

#include <gtest/gtest.h>

#include "desktop/core/tests/service/call_test_support.h"

namespace orvanta::service {
namespace {

using testing::Endpoint;
using testing::Fault;
using Kind = ServiceError::Kind;

constexpr const char* kBob = "bob@orvanta.example";
constexpr const char* kCarol = "carol@orvanta.example";

// Alice administers the shared organisation "Studio", where Bob is a member;
// Carol belongs to none of Alice's organisations.
class AccountCallsTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    studio = service->add_organization("Studio", kAlice);
    service->add_member(studio, kBob, "member");
    bob_id = service->account_id(kBob);
    carol_id = service->account_id(kCarol);
  }

  std::string studio, bob_id, carol_id;
};

TEST_F(AccountCallsTest, EachCallMakesItsRequest) {
  const std::string invitation =
      service->invite_member(studio, "erin@orvanta.example", "member", kAlice);
  const std::string org = "/v1/organizations/" + studio;
  ServiceClient& c = **client;
  expect_requests(
      {
          {"me", [&] { return me(c).has_value(); }, "GET", "/v1/me", ""},
          {"rename", [&] { return rename(c, " \u00A0Alice Martin\t").has_value(); }, "PATCH",
           "/v1/me", R"({"name":"Alice Martin"})"},
          {"rename to blanks", [&] { return rename(c, "   ").has_value(); }, "PATCH", "/v1/me",
           R"({"name":""})"},
          {"language", [&] { return save_language(c, text::Language::de).has_value(); }, "PATCH",
           "/v1/me", R"({"locale":"de"})"},
          {"create", [&] { return create_organization(c, "  Lab  ").has_value(); }, "POST",
           "/v1/organizations", R"({"name":"Lab"})"},
          {"rename organisation",
           [&] { return rename_organization(c, studio, " Studio B ").has_value(); }, "PATCH", org,
           R"({"name":"Studio B"})"},
          {"members", [&] { return list_members(c, studio).has_value(); }, "GET", org + "/members",
           ""},
          {"invite",
           [&] { return invite_member(c, studio, " Dan@Example.COM ", "admin").has_value(); },
           "POST", org + "/members", R"({"email":"dan@example.com","role":"admin"})"},
          {"revoke invitation",
           [&] { return revoke_invitation(c, studio, invitation).has_value(); }, "DELETE",
           org + "/invitations/" + invitation, ""},
          {"change role", [&] { return change_role(c, studio, bob_id, "admin").has_value(); },
           "PATCH", org + "/members/" + bob_id, R"({"role":"admin"})"},
          {"leave", [&] { return leave_organization(c, studio).has_value(); }, "POST",
           org + "/leave", ""},
      },
      *service);
  // Bob, now the only admin, removes Carol after she accepted an invitation.
  const std::string for_carol = service->invite_member(studio, kCarol, "member", kBob);
  SignedInClient as_carol(*service, kCarol);
  SignedInClient as_bob(*service, kBob);
  expect_requests(
      {
          {"accept", [&] { return accept_invitation(*as_carol, for_carol).has_value(); }, "POST",
           "/v1/member-invitations/" + for_carol + "/accept", ""},
          {"remove", [&] { return remove_member(*as_bob, studio, carol_id).has_value(); }, "DELETE",
           org + "/members/" + carol_id, ""},
      },
      *service);
}

TEST_F(AccountCallsTest, AnswersAreReadIntoTheirRecords) {
  const std::string other = service->add_organization("Other", kBob);
  service->invite_member(other, kAlice, "member", kBob);
  auto account = me(**client);
  ASSERT_TRUE(account) << account.error().text();
  EXPECT_EQ(account->account.email, "alice@orvanta.example");
  EXPECT_EQ(account->account.name, "Alice");
  ASSERT_EQ(account->organizations.size(), 2u);
  EXPECT_EQ(account->organizations[0], (Organization{studio, "Studio", "shared", "admin"}));
  EXPECT_EQ(account->organizations[1],
            (Organization{service->personal_organization(kAlice), "Alice", "personal", "admin"}));
  ASSERT_EQ(account->pending_member_invitations.size(), 1u);
  EXPECT_EQ(account->pending_member_invitations[0].organization, (OrganizationRef{other, "Other"}));

  ASSERT_TRUE(invite_member(**client, studio, "dan@example.com", "member"));
  auto members = list_members(**client, studio);
  ASSERT_TRUE(members) << members.error().text();
  ASSERT_EQ(members->members.size(), 2u);
  EXPECT_EQ(members->members[1], (Member{bob_id, kBob, "member"}));
  ASSERT_EQ(members->invitations.size(), 1u);
  EXPECT_EQ(members->invitations[0].email, "dan@example.com");
  EXPECT_EQ(members->invitations[0].role, "member");
}

TEST_F(AccountCallsTest, MembershipFollowsInvitationsAndRoles) {
  const std::string invitation = service->invite_member(studio, kCarol, "member", kAlice);
  SignedInClient as_carol(*service, kCarol);
  ASSERT_TRUE(accept_invitation(*as_carol, invitation));
  ASSERT_TRUE(change_role(**client, studio, carol_id, "admin"));
  ASSERT_TRUE(remove_member(**client, studio, bob_id));
  EXPECT_EQ(service->organization_roles(studio),
            (std::map<std::string, std::string>{{kAlice, "admin"}, {kCarol, "admin"}}));
  ASSERT_TRUE(leave_organization(**client, studio));
  EXPECT_EQ(service->organization_roles(studio),
            (std::map<std::string, std::string>{{kCarol, "admin"}}));
}

TEST_F(AccountCallsTest, RefusalsOfTheServiceAreClassified) {
  SignedInClient as_bob(*service, kBob);
  SignedInClient as_carol(*service, kCarol);
  const std::string expiring =
      service->invite_member(studio, kCarol, "member", kAlice, service->now() + 60);
  struct Case {
    const char* name;
    std::function<std::optional<ServiceError>()> call;
    Kind expected;
  };
  const Case cases[] = {
      {"a member renames", [&] { return error_of(rename_organization(*as_bob, studio, "Mine")); },
       Kind::NotAdmin},
      {"an outsider reads members", [&] { return error_of(list_members(*as_carol, studio)); },
       Kind::NoAccess},
      {"the last admin leaves", [&] { return error_of(leave_organization(**client, studio)); },
       Kind::LastAdmin},
      {"the last admin steps down",
       [&] {
         return error_of(change_role(**client, studio, service->account_id(kAlice), "member"));
       },
       Kind::LastAdmin},
      {"leaving the personal space",
       [&] {
         return error_of(leave_organization(**client, service->personal_organization(kAlice)));
       },
       Kind::PersonalOrganization},
      {"inviting a member",
       [&] { return error_of(invite_member(**client, studio, kBob, "member")); },
       Kind::AlreadyMember},
      {"an expired invitation",
       [&] {
         service->advance_clock(std::chrono::seconds(61));
         return error_of(accept_invitation(*as_carol, expiring));
       },
       Kind::InvitationExpired},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto error = c.call();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, c.expected) << error->text();
  }
}

TEST_F(AccountCallsTest, AnInvalidAddressIsRefusedBeforeAnyRequest) {
  for (const char* address : {"dan@example", "dan.example.com", "", "  ", "dan@@example.com"}) {
    SCOPED_TRACE(address);
    auto result = invite_member(**client, studio, address, "member");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ServiceError::of(Kind::InvalidEmail));
  }
  EXPECT_TRUE(take_requests().empty());
}

TEST_F(AccountCallsTest, TheLanguageIsKeptOnlyOnceTheServiceTookIt) {
  struct Case {
    const char* name;
    std::optional<Fault> fault;
    std::optional<ServiceError> error;
  };
  const Case cases[] = {
      {"refused without a code", Fault::answer(422), ServiceError::of(Kind::InvalidLocale)},
      {"refused with a code", Fault::answer(422, "no_access"), ServiceError::of(Kind::NoAccess)},
      {"unreachable", Fault::answer(503), ServiceError::network(NetworkIssue::Unreachable)},
      {"any success", Fault::answer_body(200, "not json"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (*client)->set_language(text::Language::fr);
    if (c.fault) service->add_fault(Endpoint::me, *c.fault);
    auto result = save_language(**client, text::Language::es);
    EXPECT_EQ(error_of(result), c.error);
    EXPECT_EQ((*client)->language(), c.error ? text::Language::fr : text::Language::es);
  }
}

TEST_F(AccountCallsTest, MembersAnswersAreReadAllOrNothing) {
  struct Case {
    const char* name;
    std::string body;
    bool readable;
  };
  const Case cases[] = {
      {"empty object", "{}", true},
      {"null", "null", false},
      {"empty body", "", false},
      {"member without role", R"({"members":[{"account_id":"a","email":"e"}]})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service->add_fault(Endpoint::members, Fault::answer_body(200, c.body));
    auto members = list_members(**client, studio);
    EXPECT_EQ(members.has_value(), c.readable);
    if (members) {
      EXPECT_EQ(*members, Members{});
    } else {
      EXPECT_EQ(members.error(), ServiceError::invalid_response());
    }
  }
}

TEST_F(AccountCallsTest, IdsStayOnePathSegment) {
  const std::pair<const char*, const char*> ids[] = {
      {"12/34", "12%2F34"},       {"../me", "%2E%2E%2Fme"},     {"a?b#c", "a%3Fb%23c"},
      {"caf\u00E9", "caf%C3%A9"}, {"plain-id_9", "plain-id_9"},
  };
  for (const auto& [id, segment] : ids) {
    SCOPED_TRACE(id);
    service->clear_requests();
    (void)remove_member(**client, studio, id);
    const auto seen = service->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].raw_path, "/v1/organizations/" + studio + "/members/" + segment);
  }
}

}  // namespace
}  // namespace orvanta::service
