// The delivery grant and the JSON answer rule, over real HTTP against the
// reference service.
#include <gtest/gtest.h>

#include "testing/src/reference_service.h"
#include "uploader/src/engine/retry.h"
#include "uploader/src/engine/service.h"

namespace orvanta::engine {
namespace {

using testing::Endpoint;
using testing::Fault;
using testing::ReferenceService;
using testing::Role;

class GrantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = ReferenceService::start();
    ASSERT_TRUE(started) << started.error().full_text();
    service = std::move(*started);
    testing::DeliverySetup setup;
    setup.company.branding_json = R"({"logo":"l.png","colors":[1,2]})";
    auto created = service->create_delivery(setup);
    ASSERT_TRUE(created) << created.error().full_text();
    delivery = *created;
  }

  EngineResult<Grant> grant(std::string_view token = "access-token") {
    return request_delivery_grant(service->central_url(), token, delivery.invitation_id, true);
  }

  std::unique_ptr<ReferenceService> service;
  testing::DeliveryHandle delivery;
};

TEST_F(GrantTest, ReturnsTheGrantOfTheInvitation) {
  auto g = request_delivery_grant(service->central_url() + "///", "access-token",
                                  delivery.invitation_id, true);
  ASSERT_TRUE(g) << g.error().full_text();
  EXPECT_EQ(g->company.id, "company-1");
  EXPECT_EQ(g->company.name, "Cinema Lumière");
  EXPECT_EQ(base::to_json(g->company.branding), R"({"colors":[1,2],"logo":"l.png"})");
  EXPECT_EQ(g->receiver_url, service->receiver_url());
  EXPECT_EQ(g->authorization, delivery.authorization);
  EXPECT_EQ(g->expires_at, 4102444800);

  const auto sent = service->requests_to(Endpoint::grant);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].path, "/v1/deliveries/invitation-1/authorization");
  EXPECT_EQ(sent[0].body, "{}");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_TRUE(sent[0].header("Authorization").has_value());
}

TEST_F(GrantTest, FinishesEveryAnswerByTheJsonAnswerRule) {
  struct Case {
    const char* name;
    Fault fault;
    std::string text;       // the failure's text
    std::string full_text;  // empty: not checked
    bool network;
  };
  const Case cases[] = {
      {"503 busy", Fault::answer(503, "busy"),
       "Network Unreachable: Service returned 503: \"busy\"", "", true},
      {"429", Fault::answer(429), "Network Unreachable: Service returned 429: ", "", true},
      {"502", Fault::answer(502), "Network Unreachable: Service returned 502: ", "", true},
      {"504", Fault::answer(504), "Network Unreachable: Service returned 504: ", "", true},
      {"407", Fault::answer_body(407, "<html>proxy</html>", "text/html"),
       "Network Blocked: Proxy authentication required", "", true},
      {"403 code", Fault::answer(403, "authorization_unavailable"),
       "Service returned 403: \"authorization_unavailable\"", "", false},
      {"404 html", Fault::answer_body(404, "<html>not here</html>", "text/html"),
       "Service returned 404: ", "", false},
      {"400 array", Fault::answer_body(400, R"([{"detail":"x"}])"), "Service returned 400: ", "",
       false},
      {"400 object detail", Fault::answer_body(400, R"({"detail":{"b":2,"a":"x"},"z":1})"),
       R"(Service returned 400: {"a":"x","b":2})", "", false},
      {"400 no detail", Fault::answer_body(400, R"({"error":"x"})"), "Service returned 400: ", "",
       false},
      {"500", Fault::answer(500), "Service returned 500: ", "", false},
      {"302", Fault::answer_body(302, ""), "Service returned 302: ", "", false},
      {"200 not json", Fault::answer_body(200, "<html>", "text/html"), "Invalid receiver response",
       "", false},
      {"200 short record", Fault::answer_body(200, R"({"receiver_url":"x"})"),
       "Invalid receiver response", "Invalid receiver response: missing field `company`", false},
      {"200 trailing text",
       Fault::answer_body(200,
                          R"({"company":{"id":"c","name":"n","branding":null},)"
                          R"("receiver_url":"https://r","authorization":"a","expires_at":1} x)"),
       "Invalid receiver response", "", false},
      {"200 cut body", Fault::cut_answer(10), "Invalid receiver response", "", false},
      {"no answer", Fault::hang_up(), "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service->clear_faults();
    service->add_fault(Endpoint::grant, c.fault);
    auto g = grant();
    ASSERT_FALSE(g);
    const EngineFailure& f = g.error();
    EXPECT_EQ(f.is<NetworkError>(), c.network) << f.full_text();
    if (!c.text.empty()) {
      EXPECT_EQ(f.text(), c.text);
    }
    if (!c.full_text.empty()) {
      EXPECT_EQ(f.full_text(), c.full_text);
    }
  }
}

TEST_F(GrantTest, CodesOfTheServiceReachTheCaller) {
  auto wrong_token = grant("not-the-token");
  ASSERT_FALSE(wrong_token);
  ASSERT_TRUE(wrong_token.error().is<HttpError>());
  EXPECT_EQ(wrong_token.error().find<HttpError>()->status, 401);
  EXPECT_EQ(http_error_detail(wrong_token.error()), "invalid_access_token");

  service->add_fault(Endpoint::grant, Fault::answer(403, "authorization_unavailable"));
  auto unavailable = grant();
  EXPECT_EQ(http_error_detail(unavailable.error()), "authorization_unavailable");
}

TEST_F(GrantTest, NoAnswerIsANetworkErrorWithoutTheAddress) {
  service->refuse_connections(Role::central);
  auto g = grant();
  ASSERT_FALSE(g);
  const auto* error = g.error().find<NetworkError>();
  ASSERT_NE(error, nullptr) << g.error().full_text();
  EXPECT_EQ(error->issue, NetworkIssue::Unreachable);
  EXPECT_EQ(g.error().full_text().find("127.0.0.1"), std::string::npos) << g.error().full_text();
}

TEST_F(GrantTest, ChecksTheReceiverAddressOfTheGrant) {
  struct Case {
    std::string receiver_url;
    std::string message;
  };
  const Case cases[] = {
      {"http://receiver.example",
       "HTTPS is required; --allow-http is only for isolated development"},
      {"https://receiver.example/?x",
       "Service URL must not include credentials, a query or a fragment"},
      {"https://user:pw@receiver.example",
       "Service URL must not include credentials, a query or a fragment"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.receiver_url);
    testing::DeliverySetup setup;
    setup.invitation_id = "invitation-grant-" + std::to_string(++n);
    setup.receiver_url_in_grant = c.receiver_url;
    ASSERT_TRUE(service->create_delivery(setup));
    auto g =
        request_delivery_grant(service->central_url(), "access-token", setup.invitation_id, true);
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error().text(), c.message);
  }
}

TEST_F(GrantTest, RetryLoopWaitsOutOverloadAndProxyButNotServerErrors) {
  const RetryPolicy policy = RetryPolicy::standard();
  const PauseCheck pause = never_pause();
  std::vector<RetryNotice> notices;
  const RetryObserver observe = [&](const RetryNotice& n) { notices.push_back(n); };
  base::ManualClock clock;
  const NetworkWaits waits{policy, pause, observe, clock};

  service->add_fault(Endpoint::grant, Fault::answer(503, "busy").times(2));
  service->add_fault(Endpoint::grant, Fault::answer(407));
  auto g = retry_on_network(waits, [&] { return grant(); });
  ASSERT_TRUE(g) << g.error().full_text();
  EXPECT_EQ(service->requests_to(Endpoint::grant).size(), 4u);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(std::get<RetryNotice::Waiting>(notices[0].value).issue, NetworkIssue::Blocked);
  EXPECT_EQ(std::get<RetryNotice::Restored>(notices[1].value).waited, std::chrono::seconds(8));

  service->clear_requests();
  service->add_fault(Endpoint::grant, Fault::answer(500));
  auto failed = retry_on_network(waits, [&] { return grant(); });
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().is<HttpError>());
  EXPECT_EQ(service->requests_to(Endpoint::grant).size(), 1u);
}

}  // namespace
}  // namespace orvanta::engine
