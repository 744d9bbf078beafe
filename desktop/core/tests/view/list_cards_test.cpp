#include "desktop/core/src/view/list_cards.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::view {
namespace {

using text::Language;
using text::testing::ScopedLanguage;

constexpr Language en = Language::en;
constexpr std::int64_t kMarch3rd2025 = 1740960000;

service::Authorization authorization(std::string state, std::uint32_t remaining,
                                     std::uint32_t in_progress) {
  service::Authorization a;
  a.id = "a1";
  a.partner.name = "Cinema Lux";
  a.label = "Spring";
  a.dcp_limit = 5;
  a.remaining = remaining;
  a.in_progress = in_progress;
  a.state = std::move(state);
  a.organization = {"o1", "Org"};
  a.expires_at = kMarch3rd2025;
  return a;
}

TEST(AuthorizationCard, AvailabilityByStateAndUploadsInProgress) {
  ScopedLanguage english(en);
  struct Case {
    std::string state;
    std::uint32_t remaining, in_progress;
    bool creating;
    std::optional<std::string> state_label, reason;
    bool can_new_upload;
  };
  const Case cases[] = {
      {"active", 3, 1, false, std::nullopt, std::nullopt, true},
      {"active", 3, 1, true, std::nullopt, std::nullopt, false},
      {"active", 0, 0, false, std::nullopt,
       "Finish or abandon an upload in progress before starting another one.", false},
      {"revoked", 3, 0, false, "Revoked", "This authorisation is no longer available.", false},
      {"exhausted", 0, 0, false, "Used up", "This authorisation is no longer available.", false},
      {"paused", 3, 0, false, std::nullopt, "This authorisation is no longer available.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state + " " + std::to_string(c.remaining));
    const AuthorizationCard card =
        authorization_card(en, authorization(c.state, c.remaining, c.in_progress), {},
                           AuthorizationContext{c.creating, false, std::nullopt});
    EXPECT_EQ(card.state_label, c.state_label);
    EXPECT_EQ(card.unavailable_reason, c.reason);
    EXPECT_EQ(card.can_new_upload, c.can_new_upload);
  }
  service::Authorization a = authorization("active", 3, 0);
  AuthorizationCard card = authorization_card(en, a, {UploadCard{}}, {false, true, "2 uploads"});
  EXPECT_EQ(card.title, "Cinema Lux · Spring");
  EXPECT_EQ(card.quota, "3 DCPs left out of 5");
  EXPECT_EQ(card.expires, "Valid until March 3, 2025");
  EXPECT_EQ(card.organization, "Org");
  EXPECT_TRUE(card.collapsed);
  EXPECT_EQ(card.summary, "2 uploads");
  EXPECT_EQ(card.uploads.size(), 1u);
  a.label = "   ";
  a.expires_at = "soon";
  card = authorization_card(en, a, {}, {});
  EXPECT_EQ(card.title, "Cinema Lux");
  EXPECT_EQ(card.expires, std::nullopt);
}

TEST(ReceptionCard, SenderSizeAndTextsFromEitherSide) {
  ScopedLanguage english(en);
  service::Delivery d;
  d.id = "r1";
  d.partner.name = "Partner";
  d.state = "ready";
  d.dcp_state = "ready";
  d.instructions = "  keep cold  ";
  d.film = "   ";
  d.expires_at = kMarch3rd2025;
  DownloadInput l;
  l.local.state = DownloadState::paused;
  l.local.total_bytes = 3000;
  l.local.bytes = 1500;
  l.saved_sender = "Saved";

  ReceptionCard card = reception_card(en, {"r1", &d, &l, true, std::string("reception/r1")});
  EXPECT_EQ(card.sender, "Partner");
  EXPECT_FALSE(card.via_orvanta);
  EXPECT_EQ(card.total_bytes, 3000u);  // the delivery gave no size
  EXPECT_EQ(card.size_label, "3.0 kB");
  EXPECT_EQ(card.instructions, "  keep cold  ");
  EXPECT_EQ(card.film, std::nullopt);
  EXPECT_EQ(card.expires_at, "Available until March 3, 2025");
  EXPECT_EQ(card.percent, 50);
  EXPECT_TRUE(card.can_archive);
  EXPECT_EQ(card.poster_key, "reception/r1");

  d.sender = service::Wire{"Sender", true};
  card = reception_card(en, {"r1", &d, nullptr, false, std::nullopt});
  EXPECT_EQ(card.sender, "Sender");
  EXPECT_TRUE(card.via_orvanta);
  EXPECT_EQ(card.total_bytes, 0u);
  EXPECT_EQ(card.size_label, "");

  card = reception_card(en, {"r1", nullptr, &l, false, std::nullopt});
  EXPECT_EQ(card.sender, "Saved");
  EXPECT_EQ(card.expires_at, std::nullopt);
  l.saved_sender.reset();
  EXPECT_EQ(reception_card(en, {"r1", nullptr, &l, false, std::nullopt}).sender, "");
}

TEST(GroupReceptions, BatchesStandWhereTheyFirstAppear) {
  const auto card = [](std::string id, std::optional<std::string> batch) {
    ReceptionCard c;
    c.id = std::move(id);
    c.batch_id = std::move(batch);
    return c;
  };
  const std::vector<ReceptionCard> grouped =
      group_receptions({card("1", "b"), card("2", std::nullopt), card("3", "c"), card("4", "b"),
                        card("5", std::nullopt), card("6", "c")});
  std::string order;
  for (const ReceptionCard& c : grouped) order += c.id;
  EXPECT_EQ(order, "142365");
}

TEST(DcpRow, SizeDatesAndShareActions) {
  ScopedLanguage english(en);
  service::StoredDcp dcp;
  dcp.dcp_id = "k1";
  dcp.title = " ";
  dcp.received_at = "2025-03-03T10:00:00Z";
  dcp.organization = {"o1", "Org"};
  struct ShareCase {
    std::string state;
    bool revoked, pending, can_revoke;
  };
  const ShareCase shares[] = {
      {"pending", false, false, true},     {"downloading", false, false, true},
      {"downloading", false, true, false}, {"pending", true, false, false},
      {"completed", false, false, false},  {"expired", false, false, false},
  };
  std::set<std::string> pending;
  for (std::size_t i = 0; i < std::size(shares); ++i) {
    service::Share share;
    share.id = "s" + std::to_string(i);
    share.state = shares[i].state;
    share.revoked = shares[i].revoked;
    share.completed_at = "not a date";
    dcp.downloads.push_back(share);
    if (shares[i].pending) pending.insert(share.id);
  }
  const DcpRow row = dcp_row(en, dcp, pending);
  EXPECT_EQ(row.title, "Untitled DCP");
  EXPECT_EQ(row.size_label, "");
  EXPECT_EQ(row.received_at, "Received on March 3, 2025");
  ASSERT_EQ(row.shares.size(), std::size(shares));
  for (std::size_t i = 0; i < std::size(shares); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(row.shares[i].can_revoke, shares[i].can_revoke);
    EXPECT_EQ(row.shares[i].retry_revoke, shares[i].pending);
    EXPECT_EQ(row.shares[i].completed_at, std::nullopt);
  }
}

}  // namespace
}  // namespace orvanta::view
