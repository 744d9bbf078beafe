#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop/core/src/workspace/workspace.h"
#include "desktop/core/tests/workspace/workspace_harness.h"

namespace orvanta::workspace {
namespace {

constexpr const char* kId = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST(DeepLinks, IdsAfterAPrefix) {
  struct Case {
    std::string link;
    std::optional<std::string> id;
  } cases[] = {
      {std::string("orvanta://delivery/") + kId, kId},
      {"orvanta://delivery/0F8FAD5B-D9CB-469F-A165-70867728950E", kId},
      {std::string("orvanta://delivery/") + kId + "//", kId},
      {std::string("orvanta://delivery/") + kId + "?email=a%40b.c", kId},
      {std::string("orvanta://delivery/") + kId + "/?x=1", kId},
      {std::string("orvanta://delivery/") + "0f8fad5b-d9cb-469f-a165-70867728950", std::nullopt},
      {std::string("orvanta://delivery/") + kId + "x", std::nullopt},
      {std::string("orvanta://delivery/") + "0f8fad5bd9cb-469f-a165-70867728950e0", std::nullopt},
      {std::string("Orvanta://delivery/") + kId, std::nullopt},
      {std::string("orvanta://delivery") + kId, std::nullopt},
      {std::string("orvanta://delivery/") + kId + "/x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(Workspace::strip_link_prefix(c.link, "orvanta://delivery/"), c.id);
  }
}

TEST(DeepLinks, LoginLinks) {
  using Parsed = std::optional<std::pair<std::string, std::string>>;
  const std::string long_attempt(128, 'a');
  struct Case {
    std::string link;
    Parsed parsed;
  } cases[] = {
      {"orvanta://login?code=123456&attempt=at-1_x", Parsed({"123456", "at-1_x"})},
      {"orvanta://login?attempt=at&code=123456", Parsed({"123456", "at"})},
      {"orvanta://login/?code=123456&attempt=at", Parsed({"123456", "at"})},
      {"orvanta://login?code=111111&code=222222&attempt=at", Parsed({"222222", "at"})},
      {"orvanta://login?code=123456&attempt=" + long_attempt, Parsed({"123456", long_attempt})},
      {"orvanta://login?code=123456&attempt=a=b", std::nullopt},
      {"orvanta://login?code=123456&other&attempt=at&x=y", Parsed({"123456", "at"})},
      {"orvanta://login?code=12345&attempt=at", std::nullopt},
      {"orvanta://login?code=1234567&attempt=at", std::nullopt},
      {"orvanta://login?code=12345a&attempt=at", std::nullopt},
      {"orvanta://login?code=123456&attempt=", std::nullopt},
      {"orvanta://login?code=123456&attempt=" + long_attempt + "a", std::nullopt},
      {"orvanta://login?code=123456&attempt=a%2Bb", std::nullopt},
      {"orvanta://login?code=123456", std::nullopt},
      {"orvanta://login//?code=123456&attempt=at", std::nullopt},
      {"orvanta://loginx?code=123456&attempt=at", std::nullopt},
      {"orvanta://login", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(Workspace::parse_login_link(c.link), c.parsed);
  }
}

// Links that arrive while signed out: kept ids and the prefilled address.
TEST(DeepLinks, SignedOutLinksKeepIdsAndPrefillTheAddress) {
  const std::string id = kId;
  struct Case {
    std::string link;
    std::optional<std::string> email;
    std::optional<std::string> delivery;
    std::optional<std::string> download;
    std::optional<std::string> authorization;
  } cases[] = {
      {"orvanta://open?email=Ann%40Example.COM", "ann@example.com", {}, {}, {}},
      {"orvanta://open/?email=a%2Bb%40x.org", "a+b@x.org", {}, {}, {}},
      {"orvanta://open?email=a+b%40x.org", {}, {}, {}, {}},
      {"orvanta://open?email=a%4@x.org", {}, {}, {}, {}},
      {"orvanta://open?email=%FF%40x.org", {}, {}, {}, {}},
      {"orvanta://open?x=1&email=a%40x.org&email=b%40x.org", "a@x.org", {}, {}, {}},
      {"orvanta://open?email=not-an-address", {}, {}, {}, {}},
      {"orvanta://openx?email=a%40x.org", {}, {}, {}, {}},
      {"orvanta://open//?email=a%40x.org", {}, {}, {}, {}},
      {"orvanta://delivery/" + id + "?email=a%40x.org", "a@x.org", id, {}, {}},
      {"  orvanta://download/" + id + "/  ", {}, {}, id, {}},
      {"orvanta://authorization/" + id, {}, {}, {}, id},
      {"orvanta://elsewhere/" + id + "?email=a%40x.org", {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    WorkspaceHarness h;
    h.start();
    h.act([&](Workspace& w) { w.handle_deep_link(c.link); });
    auto s = h.state();
    EXPECT_EQ(s.link_email(), c.email);
    EXPECT_EQ(s.pending_delivery_link(), c.delivery);
    EXPECT_EQ(s.pending_download_link(), c.download);
    EXPECT_EQ(s.pending_authorization_link(), c.authorization);
    EXPECT_EQ(h.jobs->started(), 0u);
  }
}

TEST(DeepLinks, ALaterLinkReplacesTheKeptId) {
  WorkspaceHarness h;
  h.start();
  const std::string second = "11111111-2222-4333-8444-555555555555";
  h.act([&](Workspace& w) {
    w.handle_deep_link(std::string("orvanta://delivery/") + kId);
    w.handle_deep_link("orvanta://delivery/" + second);
  });
  EXPECT_EQ(h.state().pending_delivery_link(), second);
}

TEST(DeepLinks, ALoginLinkWithoutAPendingAttemptIsIgnored) {
  WorkspaceHarness h;
  h.start();
  h.act([](Workspace& w) { w.handle_deep_link("orvanta://login?code=123456&attempt=at"); });
  EXPECT_FALSE(h.state().sign_in_busy());
  EXPECT_EQ(h.jobs->started(), 0u);
}

}  // namespace
}  // namespace orvanta::workspace
