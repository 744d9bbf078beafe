#include "testing/src/seed.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "testing/src/dcp_fixture.h"
#include "testing/src/temp_dir.h"

namespace orvanta::testing {
namespace {

using nlohmann::json;

std::unique_ptr<ReferenceService> start_service() {
  auto service = ReferenceService::start();
  EXPECT_TRUE(service) << service.error().full_text();
  return service ? std::move(*service) : nullptr;
}

// The demo's seed, seen by the demo account through the central service.
TEST(SeedTest, TheDemoSeedIsWhatTheDemoAccountSees) {
  TempDir dir;
  auto service = start_service();
  ASSERT_TRUE(service);
  auto report = apply_seed(*service, read_file(ORVANTA_DEMO_SEED), dir / "seed");
  ASSERT_TRUE(report) << report.error().full_text();
  ASSERT_EQ(report->deliveries.size(), 1u);
  EXPECT_EQ(service->delivery_state(report->deliveries[0].delivery_id), "created");
  ASSERT_EQ(report->shares.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(report->shares[0].dcp_folder / "picture.mxf"), 1048576u);
  EXPECT_EQ(report->kept_dcps.size(), 1u);
  EXPECT_EQ(report->member_invitations.size(), 1u);

  httplib::Client central(service->central_url());
  auto login = central.Post("/v1/auth/login", R"({"email":"demo@orvanta.test","locale":"en"})",
                            "application/json");
  ASSERT_TRUE(login && login->status == 200);
  const json attempt = json::parse(login->body);
  auto verify = central.Post("/v1/auth/verify",
                             json{{"attempt_id", attempt["attempt_id"]},
                                  {"code", *service->sign_in_code("demo@orvanta.test")},
                                  {"device", "test"}}
                                 .dump(),
                             "application/json");
  ASSERT_TRUE(verify && verify->status == 200) << (verify ? verify->body : "");
  const httplib::Headers bearer = {
      {"Authorization", "Bearer " + json::parse(verify->body)["access_token"].get<std::string>()}};

  auto listed = central.Get("/v1/deliveries?directions=upload,download", bearer);
  ASSERT_TRUE(listed && listed->status == 200);
  std::map<std::string, std::string> directions;  // film -> direction
  const json deliveries = json::parse(listed->body);
  for (const json& d : deliveries["deliveries"]) {
    directions[d["film"].is_string() ? d["film"].get<std::string>() : ""] = d["direction"];
  }
  EXPECT_EQ(directions, (std::map<std::string, std::string>{{"Les Heures claires", "upload"},
                                                            {"Le Dernier Été", "download"},
                                                            {"Nuit blanche · feature", "upload"}}));
  auto dcps = central.Get("/v1/dcps", bearer);
  ASSERT_TRUE(dcps && dcps->status == 200);
  EXPECT_EQ(json::parse(dcps->body)["dcps"].size(), 1u);

  // The waiting delivery and the share both grant the signed-in account.
  for (const std::string& id : {report->deliveries[0].invitation_id, report->shares[0].id}) {
    auto grant =
        central.Post("/v1/deliveries/" + id + "/authorization", bearer, "{}", "application/json");
    ASSERT_TRUE(grant);
    EXPECT_EQ(grant->status, 200) << id << " " << grant->body;
  }
}

TEST(SeedTest, AFaultySeedIsRefusedNamingItsPlace) {
  struct Case {
    const char* seed;
    const char* failure;
  } cases[] = {
      {"[1", "The seed is not JSON"},
      {"[]", "Seed: seed is not an object"},
      {R"({"accounts": {}})", "Seed: seed.accounts is not an array"},
      {R"({"accounts": [{"name": "No Address"}]})", "Seed: seed.accounts[0].email is missing"},
      {R"({"organizations": [{"key": "a", "name": 3, "admin": "x@y.test"}]})",
       "Seed: seed.organizations[0].name is not a text"},
      {R"({"deliveries": [{"id": "d", "organization": "nowhere", "partner": "P"}]})",
       "Seed: seed.deliveries[0].organization names no organisation: nowhere"},
      {R"({"deliveries": [{"id": "d", "organization": "personal:a@b.test", "partner": "P",
           "part_size": -1}]})",
       "Seed: seed.deliveries[0].part_size is not a whole number"},
      {R"({"shares": [{"id": "s", "organization": "personal:a@b.test", "partner": "P"}]})",
       "Seed: seed.shares[0].dcp is missing"},
      {R"({"kept_dcps": [{"delivery_id": "k", "organization": "personal:a@b.test",
           "partner": "P", "title": "T"}]})",
       "Seed: seed.kept_dcps[0].total_bytes is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    TempDir dir;
    auto service = start_service();
    ASSERT_TRUE(service);
    auto report = apply_seed(*service, c.seed, dir / "seed");
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().full_text(), c.failure);
  }
}

}  // namespace
}  // namespace orvanta::testing
