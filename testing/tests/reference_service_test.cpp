#include "testing/src/reference_service.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace orvanta::testing {
namespace {

TEST(ReferenceService, AnswersUnknownPathsWith404AndRecordsThem) {
  auto service = ReferenceService::start();
  ASSERT_TRUE(service) << service.error().full_text();
  httplib::Client client((*service)->receiver_url());
  auto answer = client.Get("/nowhere", {{"Authorization", "Bearer secret"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 404);
  auto log = (*service)->requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].path, "/nowhere");
  EXPECT_EQ(log[0].status, 404);
  EXPECT_EQ(log[0].header("authorization"), "<hidden>");
}

}  // namespace
}  // namespace orvanta::testing
