#include "desktop/updater/src/update_checker.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/src/reference_service.h"

namespace orvanta::updater {
namespace {

using nlohmann::json;
using testing::Endpoint;
using testing::Fault;
using testing::ReferenceService;
using testing::Role;

constexpr const char* kUrl = "https://downloads.orvanta.example/orvanta-2.0.0.AppImage";

// A release document in the platforms form, for this build's platform key.
json platform_release(std::string version, std::string url = kUrl,
                      std::string signature = "c2lnbmF0dXJl") {
  json entry = {
      {"url", std::move(url)}, {"signature", std::move(signature)}, {"format", "appimage"}};
  return {{"version", std::move(version)},
          {"notes", "Faster uploads"},
          {"pub_date", "2026-03-01T10:00:00Z"},
          {"platforms", {{"linux-x86_64", entry}}}};
}

TEST(ReleaseDocumentTest, ReadsEitherFormAndRefusesIncompleteOnes) {
  const json download = {{"url", kUrl}, {"signature", "sig"}, {"format", "appimage"}};
  struct Case {
    const char* name;
    json document;
    bool readable;
  };
  json top_level = download;
  top_level["version"] = "1.2.0";
  json by_name = download;
  by_name["name"] = "1.2.0";
  auto with = [](json doc, const char* key, json value) {
    doc[key] = std::move(value);
    return doc;
  };
  auto without = [](json doc, const char* key) {
    doc.erase(key);
    return doc;
  };
  const Case cases[] = {
      {"platforms form", platform_release("1.2.0"), true},
      {"top-level form", top_level, true},
      {"name in place of version", by_name, true},
      {"no pub_date", without(top_level, "pub_date"), true},
      {"null notes", with(top_level, "notes", nullptr), true},
      {"pub_date with offset and fraction",
       with(top_level, "pub_date", "2026-03-01T10:00:00.25+01:00"), true},
      {"unreadable pub_date", with(top_level, "pub_date", "yesterday"), false},
      {"pub_date on 30 February", with(top_level, "pub_date", "2026-02-30T10:00:00Z"), false},
      {"pub_date without zone", with(top_level, "pub_date", "2026-03-01T10:00:00"), false},
      {"no version", without(top_level, "version"), false},
      {"version is a number", with(top_level, "version", 2), false},
      {"version not semantic", with(top_level, "version", "2.0"), false},
      {"no url", without(top_level, "url"), false},
      {"no signature", without(top_level, "signature"), false},
      {"no format", without(top_level, "format"), false},
      {"unknown format", with(top_level, "format", "deb"), false},
      {"other platform only", with(top_level, "platforms", {{"windows-x86_64", download}}), false},
      {"platforms not an object", with(top_level, "platforms", json::array()), false},
      {"an array", json::array({top_level}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto release = read_release_document(c.document.dump(), "linux-x86_64");
    EXPECT_EQ(release.has_value(), c.readable) << (release ? "" : release.error().full_text());
  }
  EXPECT_FALSE(read_release_document("{\"version\":", "linux-x86_64"));
}

TEST(ReleaseDocumentTest, PlaceholdersAreReplacedInBothSpellings) {
  EXPECT_EQ(feed_address("https://u.example/{{target}}/{{arch}}/{{current_version}}?v="
                         "%7B%7Bcurrent_version%7D%7D&t=%7B%7Btarget%7D%7D%7B%7Barch%7D%7D",
                         "1.1.1", "linux", "x86_64"),
            "https://u.example/linux/x86_64/1.1.1?v=1.1.1&t=linuxx86_64");
}

class UpdateCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = ReferenceService::start();
    ASSERT_TRUE(started) << started.error().full_text();
    service = std::move(*started);
  }

  UpdaterSettings settings(const char* current = "1.1.1") const {
    return {service->url(Role::web) + "/releases/{{target}}/{{arch}}/{{current_version}}",
            "public-key", *parse_version(current)};
  }

  std::unique_ptr<ReferenceService> service;
  std::shared_ptr<state::BusyGuard> busy = std::make_shared<state::BusyGuard>();
};

TEST_F(UpdateCheckerTest, OffersOnlyANewerSignedHttpsRelease) {
  enum class Outcome { offer, latest, unavailable };
  struct Case {
    const char* name;
    json document;
    Outcome outcome;
  };
  const Case cases[] = {
      {"newer patch", platform_release("1.1.2"), Outcome::offer},
      {"newer by build metadata", platform_release("1.1.1+build.2"), Outcome::offer},
      {"equal", platform_release("1.1.1"), Outcome::latest},
      {"older", platform_release("1.0.9"), Outcome::latest},
      {"newer pre-release", platform_release("1.2.0-beta.1"), Outcome::latest},
      {"http download", platform_release("2.0.0", "http://downloads.orvanta.example/a"),
       Outcome::unavailable},
      {"download with a user name",
       platform_release("2.0.0", "https://me@downloads.orvanta.example/a"), Outcome::unavailable},
      {"download with a fragment", platform_release("2.0.0", std::string(kUrl) + "#x"),
       Outcome::unavailable},
      {"blank signature", platform_release("2.0.0", kUrl, " \t "), Outcome::unavailable},
      {"version not semantic", platform_release("2.0"), Outcome::unavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service->set_release_feed(c.document.dump());
    UpdateChecker checker(settings(), busy, /*allow_http=*/true);
    auto result = checker.check();
    switch (c.outcome) {
      case Outcome::offer:
        ASSERT_TRUE(result && *result);
        EXPECT_EQ(**result, (UpdateOffer{c.document["version"], "Faster uploads", 1}));
        break;
      case Outcome::latest:
        ASSERT_TRUE(result);
        EXPECT_FALSE(*result);
        break;
      case Outcome::unavailable:
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), UpdateCheckError::check_failed);
        break;
    }
  }
}

TEST_F(UpdateCheckerTest, AsksTheFeedForThisPlatformAndVersionAsJson) {
  service->set_release_feed(platform_release("1.1.2").dump());
  UpdateChecker checker(settings("1.1.1-rc.2"), busy, true);
  ASSERT_TRUE(checker.check());
  auto asked = service->requests_to(Endpoint::release_feed);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].method, "GET");
  EXPECT_EQ(asked[0].path, "/releases/linux/x86_64/1.1.1-rc.2");
  EXPECT_EQ(asked[0].header("Accept"), "application/json");
  EXPECT_FALSE(asked[0].header("Authorization"));
}

TEST_F(UpdateCheckerTest, UnreadableFeedsFailTheCheck) {
  struct Case {
    const char* name;
    Fault fault;
  };
  const Case cases[] = {
      {"server error", Fault::answer(500)},
      {"redirect", Fault::answer(302)},
      {"not JSON", Fault::answer_body(200, "<html>updates</html>", "text/html")},
      {"empty", Fault::answer_body(204, "")},
      {"cut short", Fault::cut_answer(10)},
      {"no answer", Fault::hang_up()},
  };
  service->set_release_feed(platform_release("2.0.0").dump());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service->add_fault(Endpoint::release_feed, c.fault);
    UpdateChecker checker(settings(), busy, true);
    EXPECT_FALSE(checker.check());
  }
  // Without a feed document at all.
  service->set_release_feed("");
  UpdateChecker checker(settings(), busy, true);
  EXPECT_FALSE(checker.check());
}

TEST_F(UpdateCheckerTest, APlainHttpFeedIsRefusedUnlessAllowed) {
  service->set_release_feed(platform_release("2.0.0").dump());
  UpdateChecker checker(settings(), busy, /*allow_http=*/false);
  EXPECT_FALSE(checker.check());
  EXPECT_TRUE(service->requests_to(Endpoint::release_feed).empty());
}

TEST_F(UpdateCheckerTest, EachOfferCarriesTheNumberOfItsCheck) {
  service->set_release_feed(platform_release("1.2.0").dump());
  UpdateChecker checker(settings(), busy, true);
  auto first = checker.check();
  service->set_release_feed("{}");
  EXPECT_FALSE(checker.check());
  service->set_release_feed(platform_release("1.2.0").dump());
  auto third = checker.check();
  ASSERT_TRUE(first && *first && third && *third);
  EXPECT_EQ((*first)->check, 1u);
  EXPECT_EQ((*third)->check, 3u);
  EXPECT_EQ(checker.checks(), 3u);
}

}  // namespace
}  // namespace orvanta::updater
