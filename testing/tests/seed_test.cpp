#include "testing/src/seed.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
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

// The bearer header of `email` signed in at the central service.
httplib::Headers signed_in(ReferenceService& service, const std::string& email) {
  httplib::Client central(service.central_url());
  auto login = central.Post("/v1/auth/login", json{{"email", email}, {"locale", "en"}}.dump(),
                            "application/json");
  EXPECT_TRUE(login && login->status == 200);
  if (!login || login->status != 200) return {};
  const json attempt = json::parse(login->body);
  auto verify = central.Post("/v1/auth/verify",
                             json{{"attempt_id", attempt["attempt_id"]},
                                  {"code", *service.sign_in_code(email)},
                                  {"device", "test"}}
                                 .dump(),
                             "application/json");
  EXPECT_TRUE(verify && verify->status == 200) << (verify ? verify->body : "");
  if (!verify || verify->status != 200) return {};
  return {
      {"Authorization", "Bearer " + json::parse(verify->body)["access_token"].get<std::string>()}};
}

// The deliveries of both directions that the central service lists.
json listed_deliveries(ReferenceService& service, const httplib::Headers& bearer) {
  auto listed = httplib::Client(service.central_url())
                    .Get("/v1/deliveries?directions=upload,download", bearer);
  EXPECT_TRUE(listed && listed->status == 200);
  if (!listed || listed->status != 200) return json::array();
  return json::parse(listed->body)["deliveries"];
}

std::uint64_t folder_bytes(const std::filesystem::path& folder) {
  std::uint64_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) total += entry.file_size();
  }
  return total;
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
  // The shared DCP's folder is named as its sender named it, after the film.
  EXPECT_EQ(report->shares[0].dcp_folder.filename().string(), "Le Dernier Été");
  EXPECT_EQ(report->kept_dcps.size(), 1u);
  EXPECT_EQ(report->member_invitations.size(), 1u);

  httplib::Client central(service->central_url());
  const httplib::Headers bearer = signed_in(*service, "demo@orvanta.test");
  ASSERT_FALSE(bearer.empty());
  std::map<std::string, std::string> directions;  // film -> direction
  for (const json& d : listed_deliveries(*service, bearer)) {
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

// A seeded share is listed as the service lists a DCP whose files are all
// stored (ready, every byte ready), unless its seed or a later change of the
// share says that it is still being prepared.
TEST(SeedTest, ASharedDcpIsListedReadyOnceAllItsFilesAreStored) {
  enum class Stored { all, all_but_picture, none };
  struct Case {
    const char* name;
    const char* dcp_state;  // of the seed; nullptr: none given
    Stored stored;
    const char* listed_state;
  } cases[] = {
      {"as seeded", nullptr, Stored::all, "ready"},
      {"one file not stored yet", nullptr, Stored::all_but_picture, "importing"},
      {"seeded as importing", "importing", Stored::none, "importing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto service = start_service();
    ASSERT_TRUE(service);
    const std::string id = "8c4d1e7b-2a90-4f3c-b6d5-0e9a7f1c2d02";
    json share = {{"id", id},
                  {"organization", "personal:a@b.test"},
                  {"partner", "P"},
                  {"film", "Film"},
                  {"dcp", {{"title", "Film · trailer"}}}};
    if (c.dcp_state != nullptr) share["dcp_state"] = c.dcp_state;
    auto report = apply_seed(*service, json{{"shares", json::array({share})}}.dump(), dir / "seed");
    ASSERT_TRUE(report) << report.error().full_text();
    const std::filesystem::path folder = report->shares.at(0).dcp_folder;
    if (c.stored == Stored::all_but_picture)
      service->set_share_file_ready(id, "picture.mxf", false);

    const json listed = listed_deliveries(*service, signed_in(*service, "a@b.test"));
    ASSERT_EQ(listed.size(), 1u);
    const json& d = listed[0];
    EXPECT_EQ(d["direction"], "download");
    EXPECT_EQ(d["dcp_state"], c.listed_state);
    const std::uint64_t total = folder_bytes(folder);
    const std::uint64_t files = std::count_if(
        std::filesystem::recursive_directory_iterator(folder),
        std::filesystem::recursive_directory_iterator(),
        [](const std::filesystem::directory_entry& entry) { return entry.is_regular_file(); });
    EXPECT_EQ(d["total_bytes"], total);
    EXPECT_EQ(d["files_total"], files);
    switch (c.stored) {
      case Stored::all:
        EXPECT_EQ(d["ready_bytes"], total);
        EXPECT_EQ(d["files_ready"], files);
        break;
      case Stored::all_but_picture:
        EXPECT_EQ(d["ready_bytes"], total - std::filesystem::file_size(folder / "picture.mxf"));
        EXPECT_EQ(d["files_ready"], files - 1);
        break;
      case Stored::none:
        EXPECT_EQ(d["ready_bytes"], 0u);
        EXPECT_EQ(d["files_ready"], 0u);
        break;
    }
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
      {R"({"shares": [{"id": "s", "organization": "personal:a@b.test", "partner": "P",
           "film": "..", "dcp": {"title": "T"}}]})",
       "Seed: seed.shares[0] names no folder: .."},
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
