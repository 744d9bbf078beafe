#include "desktop/core/src/service/delivery_calls.h"

#include <gtest/gtest.h>

#include <vector>

#include "desktop/core/tests/service/call_test_support.h"
#include "uploader/src/engine/service.h"

namespace orvanta::service {
namespace {

using testing::Endpoint;
using testing::Fault;
using Kind = ServiceError::Kind;

// Alice's personal space holds an authorisation, a delivery made under it
// and a kept DCP; she also administers "Studio", which receives a delivery.
class DeliveryCallsTest : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    personal = service->personal_organization(kAlice);
    studio = service->add_organization("Studio", kAlice);
    testing::AuthorizationSetup authorization;
    authorization.organization_id = personal;
    authorization.dcp_limit = 3;
    authorization_id = service->add_authorization(authorization);
    testing::CentralDeliverySetup sent;
    sent.organization_id = personal;
    sent.authorization_id = authorization_id;
    sent.film = "Le Voyage";
    delivery_id = service->add_central_delivery(sent);
    testing::CentralDeliverySetup received;
    received.organization_id = studio;
    received.direction = "download";
    received.state = "received";
    received.sender = "Distribution Nord";
    received_id = service->add_central_delivery(received);
    dcp_id = service->add_kept_dcp({personal, delivery_id, "LeVoyage_FTR", 1000});
  }

  std::string personal, studio, authorization_id, delivery_id, received_id, dcp_id;
};

dcp::DcpFacts sample_facts(std::string title) {
  dcp::DcpFacts facts;
  facts.kind = "FTR";
  facts.audio_languages = {"fr"};
  facts.durations = {5400};
  facts.dcp_bytes = 1000;
  facts.title = std::move(title);
  facts.cpls = {{"LeVoyage_FTR", {"fr"}, {}, 5400}};
  return facts;
}

TEST_F(DeliveryCallsTest, EachCallMakesItsRequest) {
  const std::string d = "/v1/deliveries/" + delivery_id;
  const std::string a = "/v1/authorizations/" + authorization_id;
  ServiceClient& c = **client;
  const std::vector<std::string> addresses = {" Bob@Example.com", "bob@example.com  ",
                                              "carol@example.com"};
  const std::vector<std::string> one = {"dan@example.com"};
  std::string share_id;
  expect_requests(
      {
          {"deliveries", [&] { return list_deliveries(c).has_value(); }, "GET", "/v1/deliveries",
           ""},
          {"authorizations", [&] { return list_authorizations(c).has_value(); }, "GET",
           "/v1/authorizations", ""},
          {"dcps", [&] { return list_dcps(c).has_value(); }, "GET", "/v1/dcps", ""},
          {"new delivery with a note",
           [&] { return create_delivery(c, authorization_id, " Week 12 ", "").has_value(); },
           "POST", a + "/deliveries", R"({"note":"Week 12"})"},
          {"new delivery with blanks",
           [&] { return create_delivery(c, authorization_id, "   ", std::nullopt).has_value(); },
           "POST", a + "/deliveries", "{}"},
          {"new delivery with both",
           [&] { return create_delivery(c, authorization_id, "n", " T ").has_value(); }, "POST",
           a + "/deliveries", R"({"note":"n","title":"T"})"},
          {"move authorisation",
           [&] { return move_authorization(c, authorization_id, studio).has_value(); }, "POST",
           a + "/organization", R"({"organization_id":")" + studio + R"("})"},
          {"move delivery", [&] { return move_delivery(c, delivery_id, studio).has_value(); },
           "POST", d + "/organization", R"({"organization_id":")" + studio + R"("})"},
          {"note kept as typed", [&] { return save_note(c, delivery_id, "   ").has_value(); },
           "POST", d + "/note", R"({"note":"   "})"},
          {"blank title", [&] { return save_title(c, delivery_id, "   ").has_value(); }, "POST",
           d + "/title", R"({"title":null})"},
          {"title", [&] { return save_title(c, delivery_id, " Trailer 2 ").has_value(); }, "POST",
           d + "/title", R"({"title":"Trailer 2"})"},
          {"facts",
           [&] { return send_facts(c, delivery_id, sample_facts("LeVoyage")).has_value(); }, "POST",
           d + "/facts",
           R"({"dcp_facts":{"audio_languages":["fr"],"cpls":[{"audio_languages":["fr"],)"
           R"("duration":5400,"title":"LeVoyage_FTR"}],"dcp_bytes":1000,"durations":[5400],)"
           R"("kind":"FTR"},"dcp_title":"LeVoyage"})"},
          {"facts without a title",
           [&] { return send_facts(c, delivery_id, dcp::DcpFacts{}).has_value(); }, "POST",
           d + "/facts", R"({"dcp_facts":{},"dcp_title":""})"},
          {"archive", [&] { return set_archived(c, delivery_id, true).has_value(); }, "PUT",
           d + "/archive", ""},
          {"unarchive", [&] { return set_archived(c, delivery_id, false).has_value(); }, "DELETE",
           d + "/archive", ""},
          {"abandon", [&] { return abandon_delivery(c, delivery_id).has_value(); }, "POST",
           d + "/abandon", ""},
          {"share",
           [&] {
             auto shared = share_dcp(c, dcp_id, addresses, 1900000000, "  Use the KDM \n");
             if (shared && !shared->downloads.empty()) share_id = shared->downloads[0].id;
             return shared.has_value();
           },
           "POST", "/v1/dcps/" + dcp_id + "/downloads",
           R"({"emails":["bob@example.com","carol@example.com"],"expires_at":1900000000,)"
           R"("instructions":"Use the KDM"})"},
          {"share plainly",
           [&] { return share_dcp(c, dcp_id, one, std::nullopt, " \t").has_value(); }, "POST",
           "/v1/dcps/" + dcp_id + "/downloads", R"({"emails":["dan@example.com"]})"},
      },
      *service);
  ASSERT_FALSE(share_id.empty());
  expect_requests(
      {
          {"revoke share", [&] { return revoke_share(c, share_id).has_value(); }, "DELETE",
           "/v1/downloads/" + share_id, ""},
          {"delete dcp", [&] { return delete_dcp(c, dcp_id).has_value(); }, "DELETE",
           "/v1/dcps/" + dcp_id, ""},
      },
      *service);
}

TEST_F(DeliveryCallsTest, AnswersAreReadIntoTheirRecords) {
  auto made = create_delivery(**client, authorization_id, "Week 12", "Trailer");
  ASSERT_TRUE(made) << made.error().text();
  EXPECT_EQ(made->sender_note, "Week 12");
  EXPECT_EQ(made->title, "Trailer");
  EXPECT_EQ(made->authorization_id, authorization_id);
  EXPECT_EQ(made->organization.id, personal);
  EXPECT_EQ(made->direction, Direction::upload);
  EXPECT_EQ(made->dcp_kind, DcpKind::feature);

  ASSERT_TRUE(set_archived(**client, delivery_id, true));
  auto deliveries = list_deliveries(**client);
  ASSERT_TRUE(deliveries) << deliveries.error().text();
  ASSERT_EQ(deliveries->size(), 3u);
  const Delivery& sent = (*deliveries)[0];
  EXPECT_EQ(sent.id, delivery_id);
  EXPECT_TRUE(sent.archived);
  EXPECT_EQ(sent.dcp_id, dcp_id);
  EXPECT_TRUE(sent.shareable);
  const Delivery& received = (*deliveries)[1];
  EXPECT_EQ(received.direction, Direction::download);
  EXPECT_EQ(received.sender, (Wire{"Distribution Nord", false}));
  EXPECT_EQ(received.organization, (OrganizationRef{studio, "Studio"}));

  auto authorizations = list_authorizations(**client);
  ASSERT_TRUE(authorizations) << authorizations.error().text();
  ASSERT_EQ(authorizations->size(), 1u);
  EXPECT_EQ((*authorizations)[0].used, 1u);
  EXPECT_EQ((*authorizations)[0].remaining, 2u);

  const std::vector<std::string> addresses = {"bob@example.com"};
  auto shared = share_dcp(**client, dcp_id, addresses, std::nullopt, std::nullopt);
  ASSERT_TRUE(shared) << shared.error().text();
  ASSERT_EQ(shared->downloads.size(), 1u);
  EXPECT_EQ(shared->downloads[0].recipient_email, "bob@example.com");
  ASSERT_TRUE(revoke_share(**client, shared->downloads[0].id));
  auto dcps = list_dcps(**client);
  ASSERT_TRUE(dcps) << dcps.error().text();
  ASSERT_EQ(dcps->size(), 1u);
  EXPECT_EQ((*dcps)[0].title, "LeVoyage_FTR");
  ASSERT_EQ((*dcps)[0].downloads.size(), 1u);
  EXPECT_TRUE((*dcps)[0].downloads[0].revoked);

  ASSERT_TRUE(delete_dcp(**client, dcp_id));
  dcps = list_dcps(**client);
  ASSERT_TRUE(dcps);
  EXPECT_TRUE(dcps->empty());
}

TEST_F(DeliveryCallsTest, SharesWithABadAddressAreRefusedBeforeAnyRequest) {
  const std::vector<std::vector<std::string>> lists = {
      {},
      {"bob.example.com"},
      {"bob@example.com", "carol@example"},
      {"  "},
  };
  for (const auto& list : lists) {
    auto shared = share_dcp(**client, dcp_id, list, std::nullopt, "x");
    ASSERT_FALSE(shared);
    EXPECT_EQ(shared.error(), ServiceError::of(Kind::InvalidEmail));
  }
  EXPECT_TRUE(take_requests().empty());
}

TEST_F(DeliveryCallsTest, FailuresAreClassified) {
  testing::AuthorizationSetup used_up;
  used_up.organization_id = personal;
  used_up.dcp_limit = 1;
  used_up.used = 1;
  const std::string exhausted = service->add_authorization(used_up);
  const std::string importing = service->add_kept_dcp({personal, "", "Importing", 10, "importing"});
  std::vector<std::string> many;
  for (int i = 0; i < 21; ++i) many.push_back("r" + std::to_string(i) + "@example.com");
  const std::vector<std::string> one = {"bob@example.com"};

  struct Case {
    const char* name;
    std::optional<std::pair<Endpoint, Fault>> fault;
    std::function<std::optional<ServiceError>()> call;
    std::optional<ServiceError> expected;
  };
  auto note = [&] { return error_of(save_note(**client, delivery_id, "n")); };
  auto create = [&] { return error_of(create_delivery(**client, authorization_id, {}, {})); };
  auto deliveries = [&] { return error_of(list_deliveries(**client)); };
  const ServiceError invalid = ServiceError::invalid_response();
  const Case cases[] = {
      {"no-result call answered 204",
       std::pair{Endpoint::delivery_change, Fault::answer_body(204, "")}, note, std::nullopt},
      {"no-result call answered with text",
       std::pair{Endpoint::delivery_change, Fault::answer_body(200, "ok", "text/plain")}, note,
       std::nullopt},
      {"record call answered 204",
       std::pair{Endpoint::authorization_change, Fault::answer_body(204, "")}, create, invalid},
      {"list without its key",
       std::pair{Endpoint::list_deliveries, Fault::answer_body(200, R"({"items":[]})")}, deliveries,
       invalid},
      {"list key null",
       std::pair{Endpoint::list_deliveries, Fault::answer_body(200, R"({"deliveries":null})")},
       deliveries, invalid},
      {"one delivery without partner",
       std::pair{Endpoint::list_deliveries,
                 Fault::answer_body(200, R"({"deliveries":[{"id":"x","state":"pending",)"
                                         R"("organization":{"id":"o","name":"O"}}]})")},
       deliveries, invalid},
      {"unreachable", std::pair{Endpoint::delivery_change, Fault::answer(503)}, note,
       ServiceError::network(NetworkIssue::Unreachable)},
      // Once: a POST is never sent again.
      {"no answer", std::pair{Endpoint::delivery_change, Fault::hang_up()}, note,
       ServiceError::network(NetworkIssue::Unreachable)},
      {"too many requests", std::pair{Endpoint::delivery_change, Fault::answer(429)}, note,
       ServiceError::of(Kind::TooManyRequests)},
      {"an HTML error page",
       std::pair{Endpoint::delivery_change, Fault::answer_body(500, "<html></html>", "text/html")},
       note, ServiceError::http("", 500)},
      {"a redirect", std::pair{Endpoint::delivery_change, Fault::answer(302)}, note,
       ServiceError::http("", 302)},
      {"unknown delivery", std::nullopt,
       [&] { return error_of(save_note(**client, "delivery-0", "n")); },
       ServiceError::of(Kind::DeliveryUnavailable)},
      {"authorisation used up", std::nullopt,
       [&] { return error_of(create_delivery(**client, exhausted, {}, {})); },
       ServiceError::of(Kind::AuthorizationUnavailable)},
      {"DCP still importing", std::nullopt,
       [&] { return error_of(share_dcp(**client, importing, one, {}, {})); },
       ServiceError::of(Kind::DcpImporting)},
      // The service takes at most 20 addresses at a time; its 422 reads as a
      // refused address.
      {"21 addresses", std::nullopt,
       [&] { return error_of(share_dcp(**client, dcp_id, many, {}, {})); },
       ServiceError::of(Kind::InvalidEmail)},
      // Percent-encoded, "." and ".." would still be dot segments to a server.
      {"an id of ..", std::nullopt, [&] { return error_of(save_note(**client, "..", "n")); },
       ServiceError::http("invalid_id", 0)},
      {"an id of .", std::nullopt, [&] { return error_of(set_archived(**client, ".", true)); },
       ServiceError::http("invalid_id", 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fault) service->add_fault(c.fault->first, c.fault->second);
    EXPECT_EQ(c.call(), c.expected);
  }
  for (const auto& request : service->requests()) EXPECT_EQ(request.path.find("%2E"), std::string::npos);
}

TEST_F(DeliveryCallsTest, ASecondUnauthorizedEndsTheSession) {
  // Refused once: refreshed and sent again.
  service->add_fault(Endpoint::list_dcps, Fault::answer(401));
  EXPECT_TRUE(list_dcps(**client));
  EXPECT_EQ(service->requests_to(Endpoint::list_dcps).size(), 2u);

  service->clear_requests();
  service->add_fault(Endpoint::list_dcps, Fault::answer(401).times(2));
  EXPECT_EQ(error_of(list_dcps(**client)), ServiceError::of(Kind::Unauthorized));
  EXPECT_EQ(service->requests_to(Endpoint::list_dcps).size(), 2u);
  EXPECT_FALSE((*client)->is_signed_in());
}

class GrantTest : public DeliveryCallsTest {
 protected:
  void SetUp() override {
    DeliveryCallsTest::SetUp();
    testing::DeliverySetup setup;
    setup.invitation_id = delivery_id;
    setup.access_token = "another-token";
    auto handle = service->create_delivery(setup);
    ASSERT_TRUE(handle) << handle.error().full_text();
  }
};

TEST_F(GrantTest, TheEngineAsksForTheGrantWithTheSessionsToken) {
  auto grant = request_delivery_grant(**client, delivery_id);
  ASSERT_TRUE(grant) << grant.error().text();
  EXPECT_EQ(grant->receiver_url, service->receiver_url());
  const auto asked = service->requests_to(Endpoint::grant);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].path, "/v1/deliveries/" + delivery_id + "/authorization");
}

TEST_F(GrantTest, ADeliveryMadeUnderAnAuthorizationCanBeOpened) {
  auto made = create_delivery(**client, authorization_id, std::nullopt, std::nullopt);
  ASSERT_TRUE(made) << made.error().text();
  auto grant = request_delivery_grant(**client, made->id);
  ASSERT_TRUE(grant) << grant.error().text();
  EXPECT_EQ(grant->company.name, "Cinéma Lumière");
  // Not without a signed-in account's token.
  auto refused = engine::request_delivery_grant(service->central_url(), "", made->id, true);
  EXPECT_FALSE(refused);
}

TEST_F(GrantTest, AnUnauthorizedGrantIsAskedOnceMoreAfterARefresh) {
  service->add_fault(Endpoint::grant, Fault::answer(401));
  EXPECT_TRUE(request_delivery_grant(**client, delivery_id));
  EXPECT_EQ(service->requests_to(Endpoint::grant).size(), 2u);

  service->clear_requests();
  service->add_fault(Endpoint::grant, Fault::answer(401).times(2));
  EXPECT_EQ(error_of(request_delivery_grant(**client, delivery_id)),
            ServiceError::of(Kind::Unauthorized));
  EXPECT_EQ(service->requests_to(Endpoint::grant).size(), 2u);
  EXPECT_FALSE((*client)->is_signed_in());
}

TEST_F(GrantTest, GrantFailuresKeepTheEnginesClassification) {
  struct Case {
    const char* name;
    std::optional<Fault> fault;
    std::string id;
    ServiceError expected;
  };
  const Case cases[] = {
      {"proxy refusal", Fault::answer(407), delivery_id,
       ServiceError::network(NetworkIssue::Blocked)},
      {"overloaded", Fault::answer(429), delivery_id,
       ServiceError::network(NetworkIssue::Unreachable)},
      {"gateway", Fault::answer(502), delivery_id,
       ServiceError::network(NetworkIssue::Unreachable)},
      {"refused with a code", Fault::answer(403, "delivery_unavailable"), delivery_id,
       ServiceError::of(Kind::DeliveryUnavailable)},
      {"gone", Fault::answer(410), delivery_id, ServiceError::of(Kind::CodeExpired)},
      {"not a grant", Fault::answer_body(200, "{}"), delivery_id, ServiceError::http("", 0)},
      {"an id the engine refuses", std::nullopt, "../x", ServiceError::http("", 0)},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Every form of the error body, on every status a withdrawn delivery gets.
  for (const int status : {404, 409, 410}) {
    for (const std::string& body : testing::error_body_forms("delivery_unavailable")) {
      all.push_back({"delivery unavailable", Fault::answer_body(status, body), delivery_id,
                     ServiceError::of(Kind::DeliveryUnavailable)});
    }
  }
  all.push_back({"an unknown code in an object", Fault::answer_body(409, R"({"detail":{"code":"x"}})"),
                 delivery_id, ServiceError::http("x", 409)});
  for (const Case& c : all) {
    SCOPED_TRACE(std::string(c.name) + (c.fault ? " " + c.fault->body : ""));
    if (c.fault) service->add_fault(Endpoint::grant, *c.fault);
    EXPECT_EQ(error_of(request_delivery_grant(**client, c.id)), c.expected);
  }
  EXPECT_TRUE((*client)->is_signed_in());
}

}  // namespace
}  // namespace orvanta::service
