// The pure rules of the service layer: addresses, invitation ids and the
// hash-validation rule.
#include <gtest/gtest.h>

#include "uploader/src/engine/service.h"

namespace orvanta::engine {
namespace {

constexpr const char* kHttps = "HTTPS is required; --allow-http is only for isolated development";
constexpr const char* kExtras = "Service URL must not include credentials, a query or a fragment";

TEST(CheckServiceUrl, JudgesSchemeAndExtras) {
  struct Case {
    const char* url;
    bool allow_http;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {"https://central.example", false, nullptr},
      {"https://central.example/", false, nullptr},
      {"HTTPS://Central.Example/base", false, nullptr},
      {"https://central.example:8443/a/b///", false, nullptr},
      {"http://127.0.0.1:8080", false, kHttps},
      {"http://127.0.0.1:8080", true, nullptr},
      {"http://localhost:8080/", true, nullptr},
      {"http://[::1]:8080/", true, nullptr},
      // Plain HTTP stays refused away from this computer.
      {"http://central.example", true, kHttps},
      {"ftp://central.example", true, kHttps},
      {"https://user@central.example", false, kExtras},
      {"https://user:secret@central.example", false, kExtras},
      {"https://:secret@central.example", false, kExtras},
      {"https://central.example/?", false, kExtras},
      {"https://central.example/?a=1", false, kExtras},
      {"https://central.example/#", false, kExtras},
      {"https://central.example/#top", false, kExtras},
      // The scheme is judged first.
      {"http://user@central.example", false, kHttps},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto r = check_service_url(c.url, c.allow_http);
    if (c.message == nullptr) {
      EXPECT_TRUE(r) << r.error().full_text();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text(), c.message);
    }
  }
  for (const char* bad : {"", "central.example", "/relative/path", "https://"}) {
    SCOPED_TRACE(bad);
    auto r = check_service_url(bad, true);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().text(), kHttps);
    EXPECT_NE(r.error().text(), kExtras);
  }
}

TEST(TrimTrailingSlashes, RemovesEveryOne) {
  EXPECT_EQ(trim_trailing_slashes("https://a///"), "https://a");
  EXPECT_EQ(trim_trailing_slashes("https://a/b"), "https://a/b");
  EXPECT_EQ(trim_trailing_slashes("///"), "");
}

TEST(RequestDeliveryGrant, RefusesBadInvitationIdsBeforeAnyRequest) {
  // Nothing listens on this address: a request would fail otherwise.
  const std::string central = "https://127.0.0.1:9";
  const std::string ok64(64, 'a');
  for (const std::string& id :
       {std::string(), std::string(65, 'a'), std::string("a_b"), std::string("a b"),
        std::string("caf\xc3\xa9"), std::string("a/b"), std::string("..")}) {
    SCOPED_TRACE(id);
    auto r = request_delivery_grant(central, "token", id, false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Invalid invitation id");
  }
  auto accepted = request_delivery_grant(central, "token", "Az09-" + ok64.substr(5), false);
  ASSERT_FALSE(accepted);
  EXPECT_TRUE(accepted.error().is<NetworkError>()) << accepted.error().full_text();
  auto insecure = request_delivery_grant("http://central.example", "t", "abc", false);
  EXPECT_EQ(insecure.error().text(), kHttps);
}

TEST(RequireHashValidation, NeedsLevelTwoAndPassed) {
  struct Case {
    std::optional<VerificationReport> report;
    bool passes;
  };
  const Case cases[] = {
      {VerificationReport{2, "passed"}, true},  {VerificationReport{255, "passed"}, true},
      {VerificationReport{1, "passed"}, false}, {VerificationReport{3, "Passed"}, false},
      {VerificationReport{3, "failed"}, false}, {std::nullopt, false},
  };
  for (const auto& c : cases) {
    ReceiverDelivery delivery;
    delivery.verification = c.report;
    auto r = require_hash_validation(delivery);
    EXPECT_EQ(r.has_value(), c.passes);
    if (!r) {
      EXPECT_EQ(r.error().text(),
                "Destination has not confirmed DCP hash validation; this delivery needs a new "
                "validation");
    }
  }
}

}  // namespace
}  // namespace orvanta::engine
