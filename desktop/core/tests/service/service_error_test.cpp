#include "desktop/core/src/service/service_error.h"

#include <gtest/gtest.h>

#include "base/src/http_client.h"
#include "desktop/core/tests/service/service_test_support.h"

namespace orvanta::service {
namespace {

using Kind = ServiceError::Kind;
using base::JsonValue;

JsonValue body(std::string_view text) {
  if (text.empty()) return JsonValue();
  auto value = base::parse_json(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : JsonValue();
}

TEST(ServiceErrorClassification, CodesDecideBeforeStatuses) {
  struct Case {
    std::uint16_t status;
    const char* body;
    ServiceError expected;
  };
  const Case cases[] = {
      {400, R"({"detail":"invalid_code","attempts_left":2})", ServiceError::invalid_code(2)},
      {400, R"({"detail":{"code":"invalid_code","attempts_left":1}})",
       ServiceError::invalid_code(1)},
      // The top-level count wins over the detail object's.
      {400, R"({"detail":{"code":"invalid_code","attempts_left":1},"attempts_left":3})",
       ServiceError::invalid_code(3)},
      {400, R"({"detail":"invalid_code","attempts_left":-1})", ServiceError::invalid_code(0)},
      {400, R"({"detail":"invalid_code","attempts_left":1.5})", ServiceError::invalid_code(0)},
      {400, R"({"detail":"invalid_code","attempts_left":"2"})", ServiceError::invalid_code(0)},
      {400, R"({"detail":"invalid_code","attempts_left":4294967298})",
       ServiceError::invalid_code(2)},
      {400, R"({"detail":"invalid_code"})", ServiceError::invalid_code(0)},
      {403, R"({"detail":{"code":"no_access"}})", ServiceError::of(Kind::NoAccess)},
      {401, R"({"detail":"no_access"})", ServiceError::of(Kind::NoAccess)},
      {500, R"({"detail":{"detail":"last_admin","code":"no_access"}})",
       ServiceError::of(Kind::LastAdmin)},
      // A "detail" member that is not a string leaves the code empty: "code"
      // is then not consulted.
      {403, R"({"detail":{"detail":5,"code":"no_access"}})", ServiceError::http("", 403)},
      {401, R"({"detail":{"detail":5,"code":"no_access"}})", ServiceError::of(Kind::Unauthorized)},
      {409, R"({"detail":"agent_unavailable"})", ServiceError::of(Kind::NodeUnavailable)},
      {409, R"({"detail":"node_unavailable"})", ServiceError::of(Kind::NodeUnavailable)},
      {409, R"({"detail":"invitation_expired"})", ServiceError::of(Kind::InvitationExpired)},
      {409, R"({"detail":"account_disabled"})", ServiceError::of(Kind::AccountDisabled)},
      {401, R"({"detail":"account_disabled"})", ServiceError::of(Kind::AccountDisabled)},
      {400, R"({"detail":"code_expired"})", ServiceError::of(Kind::CodeExpired)},
      {410, R"({"detail":"too_many_requests"})", ServiceError::of(Kind::CodeExpired)},
      {400, R"({"detail":"too_many_requests"})", ServiceError::of(Kind::TooManyRequests)},
      {429, "", ServiceError::of(Kind::TooManyRequests)},
      {401, R"({"detail":"whatever"})", ServiceError::of(Kind::Unauthorized)},
      {422, R"({"detail":[{"loc":["body","email"]}]})", ServiceError::of(Kind::InvalidEmail)},
      {502, "", ServiceError::network(NetworkIssue::Unreachable)},
      {503, R"("not an object")", ServiceError::network(NetworkIssue::Unreachable)},
      {504, "", ServiceError::network(NetworkIssue::Unreachable)},
      {500, "", ServiceError::http("", 500)},
      {302, "", ServiceError::http("", 302)},
      {302, R"({"detail":"dcp_importing"})", ServiceError::of(Kind::DcpImporting)},
      {404, R"({"detail":"no_such_thing"})", ServiceError::http("no_such_thing", 404)},
      {404, R"(["detail","x"])", ServiceError::http("", 404)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    EXPECT_EQ(service_error(c.status, body(c.body)), c.expected);
  }
}

TEST(ServiceErrorClassification, EngineFailuresKeepTheirIssueOrStatus) {
  struct Case {
    base::Failure failure;
    ServiceError expected;
  };
  const Case cases[] = {
      {base::Failure::of(engine::NetworkError{NetworkIssue::Blocked, "tls"}).wrap("context"),
       ServiceError::network(NetworkIssue::Blocked)},
      {base::Failure::of(engine::HttpError{403, "\"no_access\"", "no_access"}),
       ServiceError::of(Kind::NoAccess)},
      {base::Failure::of(engine::HttpError{401, ""}), ServiceError::of(Kind::Unauthorized)},
      {base::Failure::of(engine::HttpError{404, "\"gone_away\"", "gone_away"}),
       ServiceError::http("gone_away", 404)},
      {base::Failure::message("Invalid receiver response"), ServiceError::http("", 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure.full_text());
    EXPECT_EQ(service_error_from(c.failure), c.expected);
  }
}

TEST(ServiceErrorClassification, TransportFailuresKeepOnlyTheirIssue) {
  const ServiceError offline = network_issue(
      base::Failure::of(base::TransportFailure{.summary = "Temporary failure in name resolution"}));
  EXPECT_EQ(offline, ServiceError::network(NetworkIssue::Offline));
  EXPECT_EQ(offline.detail, "");
}

}  // namespace
}  // namespace orvanta::service
