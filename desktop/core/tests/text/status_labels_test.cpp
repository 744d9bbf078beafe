#include "desktop/core/src/text/status_labels.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::text {
namespace {

using testing::ScopedLanguage;
using view::BadgeTone;
using view::ReceptionBadge;
namespace reception = view::reception;

constexpr auto none = std::nullopt;
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

TEST(ProgressPercent, FloorOfTheShareDoneWithoutOverflow) {
  struct Case {
    std::uint64_t done;
    std::uint64_t total;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {50, 200, 25},
      {199, 200, 99},  // floor, never rounded up to 100
      {300, 200, 100},  // done beyond the total counts as the total
      {0, 0, 0},
      {5, 0, 0},
      {kMaxU64 - 1, kMaxU64, 99},  // 100 times the count needs more than 64 bits
      {kMaxU64 / 2, kMaxU64, 49},
      {kMaxU64, kMaxU64, 100},
      {1, kMaxU64, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.total));
    EXPECT_EQ(progress_percent(c.done, c.total), c.expected);
  }
}

TEST(ClosedUploadStatus, ByTheDeliverysState) {
  struct Case {
    const char* state;
    const char* en;
    const char* fr;
  };
  const Case cases[] = {
      {"abandoning", "Abandoning\u2026", "Abandon en cours\u2026"},
      {"abandoned", "Abandoned", "Abandonné"},
      {"revoked", "Revoked", "Révoqué"},
      {"expired", "Expired", "Expiré"},
      {"open", "Expired", "Expiré"},
      {"Revoked", "Expired", "Expiré"},
      {"", "Expired", "Expiré"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    {
      ScopedLanguage english(Language::en);
      EXPECT_EQ(closed_upload_status_text(c.state), c.en);
    }
    ScopedLanguage french(Language::fr);
    EXPECT_EQ(closed_upload_status_text(c.state), c.fr);
  }
}

TEST(ReceptionStatusLabel, EveryBadgeWithItsToneAndPercent) {
  struct Case {
    ReceptionBadge badge;
    ReceptionLabel en;
    const char* de;
  };
  const Case cases[] = {
      {reception::Preparing{40},
       {"Being prepared by the sender 40%", BadgeTone::neutral, 40},
       "Wird vom Absender vorbereitet · 40 %"},
      {reception::Ready{}, {"Ready to download", BadgeTone::active, none}, "Bereit zum Download"},
      {reception::Downloading{7}, {"Downloading · 7%", BadgeTone::active, 7}, "Download · 7 %"},
      {reception::Downloading{none},
       {"Downloading", BadgeTone::active, none},
       "Wird heruntergeladen"},
      {reception::Verifying{0}, {"Checking · 0%", BadgeTone::active, 0}, "Prüfung · 0 %"},
      {reception::Verifying{none}, {"Checking", BadgeTone::active, none}, "Prüfung"},
      {reception::Paused{100}, {"Paused · 100%", BadgeTone::neutral, 100}, "Pausiert · 100 %"},
      {reception::Paused{none}, {"Paused", BadgeTone::neutral, none}, "Pausiert"},
      {reception::Downloaded{"March 3, 2024"},
       {"Downloaded on March 3, 2024", BadgeTone::success, none},
       "Heruntergeladen am March 3, 2024"},
      {reception::Downloaded{none},
       {"Downloaded", BadgeTone::success, none},
       "Heruntergeladen"},
      {reception::Expired{}, {"Expired", BadgeTone::neutral, none}, "Abgelaufen"},
      {reception::Revoked{}, {"Revoked", BadgeTone::warning, none}, "Widerrufen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.en.text);
    {
      ScopedLanguage english(Language::en);
      EXPECT_EQ(reception_status_label(c.badge), c.en);
    }
    ScopedLanguage german(Language::de);
    EXPECT_EQ(reception_status_label(c.badge).text, c.de);
  }
}

TEST(ShareStatusLabel, KnownStatesElseWaiting) {
  ScopedLanguage english(Language::en);
  struct Case {
    const char* state;
    StatusLabel expected;
  };
  const Case cases[] = {
      {"revoked", {"Revoked", BadgeTone::warning}},
      {"expired", {"Expired", BadgeTone::neutral}},
      {"downloading", {"Downloading", BadgeTone::active}},
      {"completed", {"Downloaded", BadgeTone::success}},
      {"pending", {"Waiting", BadgeTone::neutral}},
      {"", {"Waiting", BadgeTone::neutral}},
      {"Completed", {"Waiting", BadgeTone::neutral}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(share_status_label(c.state), c.expected);
  }
}

TEST(RoleLabel, OnlyExactlyAdminIsAdministrator) {
  struct Case {
    Language language;
    const char* role;
    const char* expected;
  };
  const Case cases[] = {
      {Language::en, "admin", "Administrator"}, {Language::en, "Admin", "Member"},
      {Language::en, "member", "Member"},       {Language::en, "", "Member"},
      {Language::fr, "admin", "Administrateur"}, {Language::es, "admin", "Administrador"},
      {Language::de, "member", "Mitglied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    ScopedLanguage language(c.language);
    EXPECT_EQ(role_label(c.role), c.expected);
  }
}

TEST(Titles, NonBlankCandidateFolderAndUploadTitles) {
  ScopedLanguage english(Language::en);
  EXPECT_EQ(non_blank(" Film "), " Film ");
  EXPECT_EQ(non_blank(" \u00a0"), none);
  EXPECT_EQ(non_blank(none), none);

  EXPECT_EQ(candidate_title("MY_FILM_FTR_F_EN-FR", "Other"), "MY FILM");
  EXPECT_EQ(candidate_title("  ", "Other"), "Other");
  EXPECT_EQ(candidate_title(none, none), none);
  EXPECT_EQ(candidate_title(" ", ""), none);

  struct FolderCase {
    const char* path;
    std::optional<std::string> expected;
  };
  const FolderCase folders[] = {
      {"/films/MOVIE_FTR_F_EN-FR", "MOVIE"},
      {"/films/Mon film/", "Mon film"},
      {"Été", "Été"},
      {"/", none},
      {"", none},
      {"/films/..", none},
      {"/films/\xff", none},
      {"/films/   ", none},
  };
  for (const FolderCase& c : folders) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(folder_title(c.path), c.expected);
  }

  struct UploadCase {
    std::optional<std::string_view> preferred;
    std::optional<std::string_view> first;
    std::optional<std::string_view> second;
    const char* expected;
  };
  const UploadCase uploads[] = {
      {"  Chosen title ", "MOVIE_FTR", "x", "Chosen title"},
      {" ", "MOVIE_FTR", "x", "MOVIE"},
      {none, none, "FTR_MOVIE", "FTR_MOVIE"},
      {none, " ", "", "Untitled DCP"},
  };
  for (const UploadCase& c : uploads) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(upload_title(c.preferred, c.first, c.second), c.expected);
  }
  ScopedLanguage french(Language::fr);
  EXPECT_EQ(upload_title(none, none, none), "DCP sans titre");
}

}  // namespace
}  // namespace orvanta::text
