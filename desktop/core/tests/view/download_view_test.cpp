#include "desktop/core/src/view/download_view.h"

#include <gtest/gtest.h>

#include <string>

#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::view {
namespace {

using text::Language;
using text::testing::ScopedLanguage;

constexpr Language en = Language::en;

service::Delivery received_delivery() {
  service::Delivery d;
  d.id = "d1";
  d.partner.name = "Lab";
  d.state = "ready";
  d.dcp_title = "The_Film_FTR";
  d.film = "  The_Film_FTR ";
  d.distributor = " Distrib ";
  d.total_bytes = 2000;
  d.direction = service::Direction::download;
  return d;
}

DownloadInput paused_download() {
  DownloadInput s;
  s.local.state = DownloadState::paused;
  s.local.bytes = 500;
  s.local.total_bytes = 1000;
  s.local.title = "Saved title";
  s.saved_sender = "Saved sender";
  s.destination = std::filesystem::path("/films");
  return s;
}

TEST(DownloadCard, ServiceStateWinsOverALocalPhaseButCompleted) {
  ScopedLanguage english(en);
  service::Delivery d = received_delivery();
  d.state = "revoked";
  DownloadView card = download_card(en, "d1", paused_download(), &d, std::nullopt, false);
  EXPECT_EQ(card.phase, DownloadState::revoked);
  ASSERT_TRUE(card.notice.has_value());
  EXPECT_EQ(card.notice->tone, NoticeTone::warning);
  EXPECT_EQ(card.notice->text, "The sender has revoked this download.");
  EXPECT_FALSE(card.can_choose);
  EXPECT_FALSE(card.can_start);

  DownloadInput completed = paused_download();
  completed.local.state = DownloadState::completed;
  card = download_card(en, "d1", completed, &d, std::nullopt, false);
  EXPECT_EQ(card.phase, DownloadState::completed);
  EXPECT_TRUE(card.can_reveal);
}

TEST(DownloadCard, TextsFromTheDeliveryElseFromTheSession) {
  ScopedLanguage english(en);
  service::Delivery d = received_delivery();
  DownloadView card = download_card(en, "d1", paused_download(), &d, std::nullopt, false);
  EXPECT_EQ(card.title, "The_Film_FTR");
  EXPECT_EQ(card.film, std::nullopt);  // equal to the title apart from spaces
  EXPECT_EQ(card.distributor, "Distrib");
  EXPECT_EQ(card.sender, "Saved sender");  // the delivery names no sender
  EXPECT_EQ(card.size_label, "2.0 kB");
  EXPECT_EQ(card.destination, "/films");
  EXPECT_EQ(card.percent, 50);

  d.sender = service::Wire{"Sender Co", true};
  d.total_bytes = 0;  // the session knows the size
  d.film = "Another";
  card = download_card(en, "d1", paused_download(), &d, std::nullopt, false);
  EXPECT_EQ(card.sender, "Sender Co");
  EXPECT_EQ(card.size_label, "1.0 kB");
  EXPECT_EQ(card.film, "Another");

  card = download_card(en, "d1", paused_download(), nullptr, std::nullopt, false);
  EXPECT_EQ(card.title, "Saved title");
  EXPECT_EQ(card.distributor, std::nullopt);
  EXPECT_TRUE(card.cpls.empty());
}

TEST(DownloadCard, NoticeAndMissingBytes) {
  ScopedLanguage english(en);
  struct Case {
    const char* name;
    std::optional<DownloadProblem> problem;
    std::optional<std::uint64_t> session_missing;
    std::optional<engine::NetworkIssue> issue;
    std::optional<std::string> error;
    std::optional<Notice> notice;
    std::optional<std::uint64_t> missing;
  };
  const Case cases[] = {
      {"lack of space when choosing",
       DownloadProblem{5000, "No space"}, 7, std::nullopt, std::nullopt,
       Notice{NoticeTone::error, "No space"}, 5000},
      {"another problem keeps the session's count",
       DownloadProblem{std::nullopt, "Unwritable"}, 7, std::nullopt, std::nullopt,
       Notice{NoticeTone::error, "Unwritable"}, 7},
      {"the session's lack of space",
       std::nullopt, 5000, std::nullopt, "ignored",
       Notice{NoticeTone::error,
              "Not enough free space in the destination folder: 5.0 kB more are needed."},
       5000},
      {"an error text", std::nullopt, std::nullopt, engine::NetworkIssue::Offline, "Broken",
       Notice{NoticeTone::error, "Broken"}, std::nullopt},
      {"waiting for the network", std::nullopt, std::nullopt, engine::NetworkIssue::Offline,
       std::nullopt, Notice{NoticeTone::info, "Waiting for the network"}, std::nullopt},
      {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  service::Delivery d = received_delivery();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DownloadInput s = paused_download();
    s.missing_bytes = c.session_missing;
    s.network_issue = c.issue;
    s.error_text = c.error;
    const DownloadView card = download_card(en, "d1", s, &d, c.problem, false);
    EXPECT_EQ(card.notice, c.notice);
    EXPECT_EQ(card.missing_bytes, c.missing);
  }
}

TEST(DownloadCard, ProgressEtaAndActions) {
  ScopedLanguage english(en);
  service::Delivery d = received_delivery();
  DownloadInput s = paused_download();
  s.local.state = DownloadState::verifying;
  s.local.bytes = 1000;
  EXPECT_EQ(download_card(en, "d1", s, &d, std::nullopt, false).verified_label, std::nullopt);
  EXPECT_EQ(download_card(en, "d1", s, &d, std::nullopt, false).percent, 100);
  s.local.verification = ByteProgress{250, 1000};
  DownloadView card = download_card(en, "d1", s, &d, std::nullopt, false);
  EXPECT_EQ(card.percent, 25);
  EXPECT_EQ(card.verified_label, "250 bytes / 1.0 kB");
  EXPECT_EQ(card.eta_seconds, std::nullopt);

  // While the folder is being prepared nothing can be chosen or started.
  s = paused_download();
  card = download_card(en, "d1", s, &d, std::nullopt, true);
  EXPECT_TRUE(card.busy);
  EXPECT_FALSE(card.can_choose);
  EXPECT_FALSE(card.can_start);
  card = download_card(en, "d1", s, &d, std::nullopt, false);
  EXPECT_TRUE(card.can_start);
  s.existing = ExistingTarget{"/films/The_Film_FTR", true};
  card = download_card(en, "d1", s, &d, std::nullopt, false);
  EXPECT_FALSE(card.can_start);
  ASSERT_TRUE(card.existing.has_value());
  EXPECT_TRUE(card.existing->resumable);
  s.running = true;
  EXPECT_TRUE(download_card(en, "d1", s, &d, std::nullopt, false).can_pause);
}

}  // namespace
}  // namespace orvanta::view
