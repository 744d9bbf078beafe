// The list, share, archive and account actions of a workspace signed in at
// the loopback reference service, each request made for real.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/workspace/service_sign_in.h"

namespace orvanta::workspace {
namespace {

constexpr const char* kDelivery = "cccccccc-0000-4000-8000-00000000000c";

class AgainstTheService : public SignedInAtTheService {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SignedInAtTheService::SetUp());
    organization = service->personal_organization(kAlice);
  }

  // Reloads the lists and applies them.
  void refreshed() {
    h->act([](Workspace& w) { w.refresh(); });
    h->settle();
  }
  // Settles until the follow-up reloads of a result are applied too.
  void settled_twice() {
    h->settle();
    h->settle();
  }
  std::string file(const char* name) {
    std::ifstream in(h->data.path() / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::string organization;
};

TEST_F(AgainstTheService, AKeptDcpIsSharedRevokedAndAFailedRevocationIsKeptForLater) {
  testing::KeptDcpSetup setup;
  setup.organization_id = organization;
  setup.title = "Film";
  const auto dcp = service->add_kept_dcp(setup);
  refreshed();
  auto s = h->state();
  ASSERT_EQ(s.stored_dcps().size(), 1u);

  h->act([&](Workspace& w) {
    w.open_share(dcp);
    w.share_dcp("a@x.org, B@x.org\nc@x.org", std::nullopt, "Hello");
  });
  settled_twice();
  ASSERT_TRUE(s.share_form());
  EXPECT_EQ(s.share_form()->accepted, std::optional<std::uint32_t>(3));
  ASSERT_EQ(s.stored_dcps().at(0).downloads.size(), 3u);
  const auto first = s.stored_dcps()[0].downloads[0].id;
  const auto second = s.stored_dcps()[0].downloads[1].id;

  service->add_fault(testing::Endpoint::shares, testing::Fault::answer(500));
  h->act([&](Workspace& w) { w.revoke_share(first); });
  settled_twice();
  EXPECT_EQ(s.pending_revocations(), std::set<std::string>{first});
  EXPECT_EQ(file("pending_revocations.json"), "[\"" + first + "\"]");

  h->act([&](Workspace& w) { w.revoke_share(first); });
  settled_twice();
  EXPECT_TRUE(s.pending_revocations().empty());
  EXPECT_EQ(file("pending_revocations.json"), "[]");
  EXPECT_NE(second, first);
}

TEST_F(AgainstTheService, ArchiveAndUndoAndAnArchiveTheServiceDoesNotOffer) {
  testing::CentralDeliverySetup setup;
  setup.id = kDelivery;
  setup.organization_id = organization;
  setup.state = "received";
  service->add_central_delivery(setup);
  refreshed();
  auto s = h->state();
  ASSERT_EQ(s.upload_deliveries().size(), 1u);

  h->act([](Workspace& w) { w.archive(kDelivery, true); });
  EXPECT_TRUE(s.upload_deliveries()[0].archived);  // at once, before the answer
  settled_twice();
  EXPECT_TRUE(s.upload_deliveries()[0].archived);
  EXPECT_TRUE(s.pending_archive().empty());

  h->act([](Workspace& w) { w.archive(kDelivery, false); });
  settled_twice();
  EXPECT_FALSE(s.upload_deliveries()[0].archived);

  service->add_fault(testing::Endpoint::delivery_change, testing::Fault::answer(405));
  h->act([](Workspace& w) { w.archive(kDelivery, true); });
  h->settle();
  EXPECT_FALSE(s.upload_deliveries()[0].archived);
  EXPECT_EQ(s.list_notice(), (Notice{NoticeTone::error, text::translate(text::Language::en,
                                                                        "archive.unavailable")}));
}

TEST_F(AgainstTheService, AnInvitationInvitesAMemberUnlessTheRoleIsExactlyAdminAndNamesTheAddressAsTyped) {
  const auto team = service->add_organization("Team", kAlice);
  h->act([](Workspace& w) { w.open_account(); });
  h->settle();
  h->act([&](Workspace& w) { w.account_select_organization(team); });
  h->settle();
  service->clear_requests();
  h->act([](Workspace& w) { w.account_invite_member(" Bob@X.org ", "Admin"); });
  h->settle();
  const auto seen = service->requests_to(testing::Endpoint::members);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].body, R"({"email":"bob@x.org","role":"member"})");
  auto s = h->state();
  EXPECT_EQ(s.account_state().account_notice,
            (Notice{NoticeTone::info, text::translate(text::Language::en, "account.invitation_sent",
                                                      {{"email", "Bob@X.org"}})}));
}

}  // namespace
}  // namespace orvanta::workspace
