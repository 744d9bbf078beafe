// Answers that land after the person has moved on: another person has
// signed in since the request went out, or the person signed out. Such an
// answer gives back what its request holds here and changes nothing else.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "desktop/core/src/service/account_calls.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/tests/session/session_test_support.h"
#include "desktop/core/tests/workspace/service_sign_in.h"
#include "desktop/core/tests/workspace/signed_in_fixture.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/wait_until.h"

namespace orvanta::workspace {
namespace {

namespace fs = std::filesystem;
using service::ServiceError;

constexpr const char* kBob = "bob@orvanta.example";
constexpr const char* kAliceDelivery = "aaaaaaaa-1111-4000-8000-00000000000a";
constexpr const char* kBobDelivery = "bbbbbbbb-2222-4000-8000-00000000000b";
constexpr const char* kDownload = "dddddddd-3333-4000-8000-00000000000d";
constexpr const char* kAuthorization = "eeeeeeee-4444-4000-8000-00000000000e";

using testing::wait_until;

// Ticks until `done` holds, without waiting for the jobs: stalled ones run on.
bool tick_while_jobs_run(WorkspaceHarness& h, const std::function<bool(WorkspaceTestAccess&)>& done) {
  auto s = h.state();
  return wait_until([&] {
    return h.act([&](Workspace& w) {
      w.tick();
      return done(s);
    });
  });
}

TEST_F(SignedInAtTheService, AnotherAccountsListsNeverReachTheNextPerson) {
  const auto alices = service->personal_organization(kAlice);
  testing::CentralDeliverySetup delivery;
  delivery.id = kAliceDelivery;
  delivery.organization_id = alices;
  delivery.state = "received";
  service->add_central_delivery(delivery);
  testing::KeptDcpSetup kept;
  kept.organization_id = alices;
  kept.delivery_id = kAliceDelivery;
  kept.title = "Alice's film";
  service->add_kept_dcp(kept);
  service->add_account({kBob, "Bob", "en"});
  delivery.id = kBobDelivery;
  delivery.organization_id = service->personal_organization(kBob);
  service->add_central_delivery(delivery);

  // Alice asks for her lists again; the service holds the answers.
  const auto held = std::chrono::minutes(5);
  service->add_fault(testing::Endpoint::list_deliveries, testing::Fault::stall(held));
  service->add_fault(testing::Endpoint::list_authorizations, testing::Fault::stall(held));
  service->add_fault(testing::Endpoint::list_dcps, testing::Fault::stall(held));
  h->act([](Workspace& w) { w.refresh(); });
  ASSERT_TRUE(wait_until([&] { return service->stalled_requests() == 3; }));

  // She signs out and Bob signs in, his lists applied.
  h->act([](Workspace& w) { w.sign_out(); });
  ASSERT_TRUE(tick_while_jobs_run(*h, [](auto& s) { return !s.sign_in_busy(); }));
  h->act([](Workspace& w) { w.sign_in(kBob); });
  ASSERT_TRUE(tick_while_jobs_run(*h, [](auto& s) { return !s.sign_in_busy(); }));
  const auto code = service->sign_in_code(kBob);
  ASSERT_TRUE(code);
  h->act([&](Workspace& w) { w.verify_code(*code); });
  ASSERT_TRUE(tick_while_jobs_run(*h, [](auto& s) {
    return s.deliveries_loaded() && s.authorizations_loaded();
  }));

  // Alice's answers land now.
  service->end_stalls();
  h->settle();
  h->settle();
  auto s = h->state();
  ASSERT_TRUE(h->act([](Workspace& w) { return w.client().is_signed_in(); }));
  ASSERT_EQ(s.upload_deliveries().size(), 1u);
  EXPECT_EQ(s.upload_deliveries()[0].id, kBobDelivery);
  EXPECT_TRUE(s.stored_dcps().empty());
  const auto view = h->act([](Workspace& w) { return w.build_view(); });
  ASSERT_EQ(view.transfers.size(), 1u);
  EXPECT_EQ(view.transfers[0].id, kBobDelivery);
  EXPECT_TRUE(view.dcps.empty());
}

// The account as the service answered a refresh of the lists made before
// the person changed the language, applied after that change: the new
// language stays, on the screen and in account.json.
TEST_F(SignedInAtTheService, AnAccountAnswerOlderThanALanguageChangeKeepsTheNewLanguage) {
  ASSERT_EQ(h->workspace->language(), text::Language::en);
  auto s = h->state();
  // The refresh's answer, made before the change (no language saved yet).
  auto before = service::me(s.client());
  ASSERT_TRUE(before) << before.error().text();
  ASSERT_EQ(before->account.locale, std::optional<std::string>("en"));

  h->act([](Workspace& w) { w.account_set_language("es"); });
  h->settle();
  ASSERT_EQ(h->workspace->language(), text::Language::es);

  ASSERT_TRUE(s.send(MeRefreshed{std::move(before), 0}));
  h->settle();
  EXPECT_EQ(h->workspace->language(), text::Language::es);
  EXPECT_EQ(text::current_language(), text::Language::es);
  ASSERT_TRUE(s.account_state().me);
  EXPECT_EQ(s.account_state().me->account.locale, std::optional<std::string>("es"));
  EXPECT_EQ(h->act([](Workspace& w) { return w.client().language(); }), text::Language::es);
  EXPECT_EQ(testing::read_file(h->data / "account.json"),
            R"({"email":"alice@orvanta.example","locale":"es"})");
}

class LateAnswers : public SignedInWorkspace {
 protected:
  // Sends `message` as a job started under the sign-in before this one, and
  // ticks.
  void lands_late(WorkerMessage message) {
    const auto now = ++s.sign_in_generation();
    ASSERT_TRUE(s.send_from(now - 1, std::move(message)));
    h.act([](Workspace& w) { w.tick(); });
  }
};

template <class T>
CallResult<T> failed(std::uint16_t status) {
  return std::unexpected(ServiceError::http("x", status));
}

service::Delivery listed(std::string id) {
  service::Delivery d;
  d.id = std::move(id);
  d.state = "received";
  d.organization = {"org-1", "Alice"};
  return d;
}

TEST_F(LateAnswers, AnAnswerOfAnEarlierSignInGivesBackWhatItHoldsAndChangesNothingElse) {
  service::StoredDcp dcp;
  dcp.title = "Alice's film";
  service::Me me;
  me.account.email = "alice@orvanta.example";
  service::Authorization authorization;
  authorization.id = kAuthorization;
  struct Case {
    const char* name;
    std::function<void(WorkspaceTestAccess&)> before;  // the next person's state
    WorkerMessage message;
    std::function<void(WorkspaceTestAccess&)> check;
  } cases[] = {
      {"deliveries", [](auto&) {}, DeliveriesLoaded{std::vector{listed(kAliceDelivery)}},
       [](auto& a) {
         EXPECT_TRUE(a.upload_deliveries().empty());
         EXPECT_FALSE(a.deliveries_loaded());
       }},
      {"authorisations", [](auto&) {}, AuthorizationsLoaded{std::vector{authorization}},
       [](auto& a) { EXPECT_TRUE(a.authorizations().empty()); }},
      {"kept DCPs", [](auto&) {}, DcpsLoaded{std::vector{dcp}},
       [](auto& a) { EXPECT_TRUE(a.stored_dcps().empty()); }},
      {"the account, while the next person's own load runs",
       [](auto& a) { a.account_state().account_requests = 1; }, AccountLoaded{me},
       [](auto& a) {
         EXPECT_EQ(a.account_state().account_requests, 1u);
         EXPECT_FALSE(a.account_state().me);
       }},
      {"a deletion of a kept DCP", [](auto& a) { a.dcp_requests() = 1; },
       DcpDeleted{failed<void>(500)},
       [](auto& a) {
         EXPECT_EQ(a.dcp_requests(), 0u);
         EXPECT_FALSE(a.list_notice());
       }},
      {"an archive change",
       [](auto& a) {
         auto d = listed(kBobDelivery);
         d.archived = true;
         a.upload_deliveries() = {d};
         a.pending_archive()[kBobDelivery] = true;
       },
       ArchiveSet{kBobDelivery, failed<void>(500), true},
       [](auto& a) {
         EXPECT_TRUE(a.pending_archive().empty());
         // The lists kept the flag for the request, which the service refused.
         EXPECT_FALSE(a.upload_deliveries().at(0).archived);
         EXPECT_FALSE(a.list_notice());
       }},
      {"an archive change the service made",
       [](auto& a) {
         auto d = listed(kBobDelivery);
         d.archived = true;
         a.upload_deliveries() = {d};
         a.pending_archive()[kBobDelivery] = true;
       },
       ArchiveSet{kBobDelivery, {}, true},
       [](auto& a) {
         EXPECT_TRUE(a.pending_archive().empty());
         EXPECT_TRUE(a.upload_deliveries().at(0).archived);
       }},
      {"an abandon the service made",
       [](auto& a) {
         const auto base = Workspace::session_base_path(a.workspace().data_dir(), kAliceDelivery);
         session::test::write_saved_session(base);
         a.uploads().push_back(
             UploadEntry{a.workspace().fresh_draft_session(), kAliceDelivery, {}, std::nullopt});
         EXPECT_TRUE(a.workspace().reopen_upload_session(kAliceDelivery));
       },
       Abandoned{kAliceDelivery, {}},
       [](auto& a) {
         EXPECT_TRUE(a.uploads().empty());
         for (const auto& entry : fs::directory_iterator(a.workspace().data_dir())) {
           EXPECT_FALSE(entry.path().filename().string().starts_with(kAliceDelivery))
               << entry.path();
         }
         EXPECT_FALSE(a.list_notice());
       }},
      {"a revocation the service made",
       [](auto& a) {
         a.dcp_requests() = 1;
         a.pending_revocations() = {"share-1", "share-2"};
       },
       ShareRevoked{"share-1", {}},
       [](auto& a) {
         EXPECT_EQ(a.dcp_requests(), 0u);
         EXPECT_EQ(a.pending_revocations(), std::set<std::string>{"share-2"});
         EXPECT_EQ(testing::read_file(a.workspace().data_dir() / "pending_revocations.json"),
                   R"(["share-2"])");
         EXPECT_FALSE(a.list_notice());
       }},
      {"a revocation that may be tried again",
       [](auto& a) {
         a.dcp_requests() = 1;
         a.pending_revocations().clear();
       },
       ShareRevoked{"share-3",
                    std::unexpected(ServiceError::of(ServiceError::Kind::NodeUnavailable))},
       [](auto& a) {
         EXPECT_EQ(a.pending_revocations(), std::set<std::string>{"share-3"});
         EXPECT_EQ(testing::read_file(a.workspace().data_dir() / "pending_revocations.json"),
                   R"(["share-3"])");
         EXPECT_FALSE(a.list_notice());
       }},
      {"a download preparation",
       [](auto& a) { a.preparations()[kDownload] = {.running = 1, .latest = 4}; },
       DownloadPrepared{
           std::unexpected(session::DownloadError::service_error(ServiceError::http("x", 500))),
           kDownload, "/tmp/x", 4},
       [](auto& a) { EXPECT_TRUE(a.preparations().empty()); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.before(s);
    const auto jobs = h.jobs->started();
    ASSERT_NO_FATAL_FAILURE(lands_late(std::move(c.message)));
    c.check(s);
    EXPECT_EQ(h.jobs->started(), jobs);  // no reload, no follow-up
  }
}

TEST_F(LateAnswers, TheSignInsOwnAnswersAndImagesBelongToNoSignIn) {
  lands_late(CodeRequested{std::unexpected(ServiceError::of(ServiceError::Kind::InvalidEmail))});
  EXPECT_TRUE(s.sign_in_error());
  lands_late(ArtworkFetched{"https://img.example/p.png", "data:image/png;base64,AA=="});
  EXPECT_EQ(s.artwork_cache().at("https://img.example/p.png"),
            std::optional<std::string>("data:image/png;base64,AA=="));
}

TEST_F(LateAnswers, AnOpeningOrACreationInFlightAtSignOutStaysOutOfTheNextPersonsList) {
  // Alice's opening is in flight when she signs out.
  s.opening_delivery() = kAliceDelivery;
  s.delivery_fetch_running() = true;
  h.act([](Workspace& w) { w.sign_out(); });
  h.settle();
  EXPECT_FALSE(s.opening_delivery());
  EXPECT_FALSE(s.delivery_fetch_running());

  // The next person creates a delivery of his own to start it.
  s.creating_delivery() = true;
  s.pending_start() = PendingStart{"/tmp/DCP", true, std::nullopt, kAuthorization, std::nullopt, 0};
  auto alices = listed(kAliceDelivery);
  alices.authorization_id = kAuthorization;
  alices.state = "pending";
  ASSERT_NO_FATAL_FAILURE(lands_late(DeliveryOpened{kAliceDelivery, engine::Grant{}}));
  ASSERT_NO_FATAL_FAILURE(lands_late(UploadCreated{alices}));
  EXPECT_FALSE(s.draft()->fields().job_running);
  EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::SignIn));
  EXPECT_TRUE(s.upload_deliveries().empty());
  EXPECT_TRUE(s.creating_delivery());
  ASSERT_TRUE(s.pending_start());
  EXPECT_FALSE(s.pending_start()->delivery_id);
  EXPECT_EQ(s.pending_start()->authorization_id, std::optional<std::string>(kAuthorization));
}

}  // namespace
}  // namespace orvanta::workspace
