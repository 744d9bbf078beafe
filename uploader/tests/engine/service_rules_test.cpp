// The pure rules of the engine's service calls: invitation ids and the
// hash-validation rule.
#include <gtest/gtest.h>

#include "uploader/src/engine/service.h"

namespace orvanta::engine {
namespace {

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
  EXPECT_EQ(insecure.error().text(),
            "HTTPS is required; --allow-http is only for isolated development");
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
