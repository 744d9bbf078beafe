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
      {199, 200, 99},   // floor, never rounded up to 100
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

using state::UploadStatus;

TEST(UploadStatusLabel, EveryStatusWithPercentAndPausing) {
  struct Case {
    UploadStatus status;
    bool has_percent;
    bool pausing;
    StatusLabel en;
    const char* fr;
  };
  const Case cases[] = {
      {UploadStatus::not_started, false, false, {"To start", BadgeTone::neutral}, "À démarrer"},
      {UploadStatus::running, false, false, {"In progress", BadgeTone::active}, "En cours"},
      {UploadStatus::running,
       true,
       false,
       {"In progress · 40%", BadgeTone::active},
       "En cours · 40 %"},
      {UploadStatus::running, true, true, {"Pausing…", BadgeTone::active}, "Mise en pause…"},
      {UploadStatus::waiting_network,
       false,
       false,
       {"Waiting for the network", BadgeTone::warning},
       "En attente du réseau"},
      // Pausing while waiting is told with the active tone.
      {UploadStatus::waiting_network,
       true,
       true,
       {"Pausing…", BadgeTone::active},
       "Mise en pause…"},
      {UploadStatus::verifying,
       false,
       false,
       {"Arrival check", BadgeTone::active},
       "Vérification à l’arrivée"},
      {UploadStatus::verifying,
       true,
       true,
       {"Arrival check · 40%", BadgeTone::active},
       "Vérification à l’arrivée · 40 %"},
      {UploadStatus::paused, true, true, {"Paused", BadgeTone::neutral}, "En pause"},
      {UploadStatus::interrupted, false, false, {"Interrupted", BadgeTone::warning}, "Interrompu"},
      {UploadStatus::received, false, false, {"Received", BadgeTone::success}, "Reçu"},
      {UploadStatus::refused, false, false, {"Refused", BadgeTone::error}, "Refusé"},
      {static_cast<UploadStatus>(12), true, true, {"To start", BadgeTone::neutral}, "À démarrer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.en.text);
    {
      ScopedLanguage english(Language::en);
      EXPECT_EQ(upload_status_label(c.status, c.has_percent, 40, c.pausing), c.en);
    }
    ScopedLanguage french(Language::fr);
    EXPECT_EQ(upload_status_label(c.status, c.has_percent, 40, c.pausing).text, c.fr);
  }
}

TEST(RowProgress, OnlyMovingRowsWithATotal) {
  struct Case {
    UploadStatus status;
    std::uint64_t done;
    std::uint64_t total;
    std::optional<RowProgress> expected;
  };
  const Case cases[] = {
      {UploadStatus::paused, 50, 200, RowProgress{25, 0.25f}},
      {UploadStatus::running, 300, 200, RowProgress{100, 1.0f}},
      {UploadStatus::waiting_network, 1, 3, RowProgress{33, static_cast<float>(1.0 / 3.0)}},
      {UploadStatus::interrupted, 0, 10, RowProgress{0, 0.0f}},
      {UploadStatus::running, kMaxU64 - 1, kMaxU64, RowProgress{99, 1.0f}},
      {UploadStatus::running, 0, 0, none},
      {UploadStatus::verifying, 10, 100, none},
      {UploadStatus::not_started, 10, 100, none},
      {UploadStatus::received, 100, 100, none},
      {UploadStatus::refused, 10, 100, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.status)) + " " + std::to_string(c.done) + "/" +
                 std::to_string(c.total));
    EXPECT_EQ(row_progress(c.status, c.done, c.total), c.expected);
  }
}

TEST(AuthorizationGroupSummary, CountsTheAuthorisationsRowsByGroup) {
  const std::optional<std::string_view> mine = "a1";
  const std::optional<std::string_view> other = "a2";
  const UploadRowStatus rows[] = {
      {mine, UploadStatus::running},
      {mine, UploadStatus::received},
      {mine, UploadStatus::verifying},
      {other, UploadStatus::refused},
      {mine, none},
      {none, UploadStatus::paused},
  };
  const UploadRowStatus every_group[] = {
      {mine, UploadStatus::refused},     {mine, UploadStatus::received},
      {mine, UploadStatus::interrupted}, {mine, UploadStatus::not_started},
      {mine, UploadStatus::paused},      {mine, UploadStatus::waiting_network},
      {mine, UploadStatus::refused},
  };
  struct Case {
    Language language;
    std::span<const UploadRowStatus> rows;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {Language::en, rows, "3 uploads · 2 in progress · 1 received"},
      {Language::fr, rows, "3 envois · 2 en cours · 1 reçu"},
      {Language::es, rows, "3 envíos · 2 en curso · 1 recibido"},
      {Language::de, rows, "3 Uploads · 2 laufend · 1 erhalten"},
      {Language::en, every_group,
       "7 uploads · 1 in progress · 1 paused · 1 to start · 1 interrupted · 1 received · "
       "2 refused"},
      {Language::fr, std::span(rows).subspan(1, 1), "1 envoi · 1 reçu"},
      {Language::en, std::span(rows).subspan(3), none},  // other authorisation, no status
      {Language::en, {}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.value_or("(none)"));
    ScopedLanguage language(c.language);
    EXPECT_EQ(authorization_group_summary(c.rows, "a1"), c.expected);
  }
}

TEST(KeepRowsOfOrganization, ExactIdsOnlyInTheirOrder) {
  struct Row {
    std::string name;
    std::optional<std::string> organization;
    bool operator==(const Row&) const = default;
  };
  const auto organization_of = [](const Row& row) -> std::optional<std::string_view> {
    return row.organization;
  };
  const std::vector<Row> rows = {
      {"a", "org-1"}, {"b", "ORG-1"}, {"c", none}, {"d", "org-1"}, {"e", "org-1 "}, {"f", "org-2"},
  };
  struct Case {
    std::optional<std::string_view> organization;
    std::vector<Row> expected;
  };
  const Case cases[] = {
      {none, rows},
      {"org-1", {{"a", "org-1"}, {"d", "org-1"}}},
      {"org-2", {{"f", "org-2"}}},
      {"org-3", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.organization.value_or("(all)"));
    EXPECT_EQ(keep_rows_of_organization(rows, c.organization, organization_of), c.expected);
    EXPECT_TRUE(
        keep_rows_of_organization(std::vector<Row>{}, c.organization, organization_of).empty());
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
      {reception::Downloaded{none}, {"Downloaded", BadgeTone::success, none}, "Heruntergeladen"},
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
      {Language::en, "admin", "Administrator"},  {Language::en, "Admin", "Member"},
      {Language::en, "member", "Member"},        {Language::en, "", "Member"},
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

service::Delivery delivery_in(std::string state) {
  service::Delivery delivery;
  delivery.id = "d1";
  delivery.state = std::move(state);
  delivery.dcp_state = "ready";
  return delivery;
}

LocalDownload download_in(view::DownloadState state, std::uint64_t bytes = 50,
                          std::uint64_t total = 200) {
  LocalDownload download;
  download.state = state;
  download.bytes = bytes;
  download.total_bytes = total;
  return download;
}

TEST(ReceptionBadge, ServiceFinalStatesThenLocalPhaseThenPreparation) {
  using view::DownloadState;
  ScopedLanguage english(Language::en);

  service::Delivery completed = delivery_in("completed");
  completed.completed_at = "2023-11-14T22:13:20Z";
  service::Delivery completed_unreadable = delivery_in("completed");
  completed_unreadable.completed_at = "yesterday";
  service::Delivery preparing = delivery_in("available");
  preparing.dcp_state = std::nullopt;
  preparing.ready_bytes = 30;
  preparing.total_bytes = 120;
  service::Delivery preparing_empty = delivery_in("available");
  preparing_empty.dcp_state = std::nullopt;
  service::Delivery importing = delivery_in("available");
  importing.dcp_state = "Ready";  // compared exactly
  importing.ready_bytes = 500;    // more than the total counts as all of it
  importing.total_bytes = 100;
  const service::Delivery ready = delivery_in("available");
  const service::Delivery downloading = delivery_in("downloading");
  const service::Delivery revoked = delivery_in("revoked");
  const service::Delivery expired = delivery_in("expired");

  LocalDownload verifying = download_in(DownloadState::verifying);
  verifying.verification = std::pair<std::uint64_t, std::uint64_t>{3, 4};
  LocalDownload verifying_empty = download_in(DownloadState::verifying);
  verifying_empty.verification = std::pair<std::uint64_t, std::uint64_t>{0, 0};
  const LocalDownload running = download_in(DownloadState::downloading);
  const LocalDownload running_unsized = download_in(DownloadState::downloading, 50, 0);
  const LocalDownload waiting = download_in(DownloadState::waiting);
  const LocalDownload paused = download_in(DownloadState::paused);
  const LocalDownload interrupted = download_in(DownloadState::interrupted);
  const LocalDownload import_failed = download_in(DownloadState::import_failed);
  const LocalDownload done = download_in(DownloadState::completed);
  const LocalDownload local_revoked = download_in(DownloadState::revoked);
  const LocalDownload local_expired = download_in(DownloadState::expired);
  const LocalDownload choosing = download_in(DownloadState::choosing_destination);
  const LocalDownload not_begun = download_in(DownloadState::ready);

  struct Case {
    const char* name;
    const service::Delivery* delivery;
    const LocalDownload* download;
    ReceptionBadge expected;
  };
  const Case cases[] = {
      {"revoked while running", &revoked, &running, reception::Revoked{}},
      {"expired while running", &expired, &running, reception::Expired{}},
      {"completed with its date", &completed, &running, reception::Downloaded{"November 14, 2023"}},
      {"completed, unreadable date", &completed_unreadable, nullptr, reception::Downloaded{none}},
      {"verifying", &ready, &verifying, reception::Verifying{75}},
      {"verifying, nothing to count", &ready, &verifying_empty, reception::Verifying{none}},
      {"verifying, no progress yet", &ready, &running_unsized, reception::Downloading{none}},
      {"paused", &ready, &paused, reception::Paused{25}},
      {"interrupted", &ready, &interrupted, reception::Paused{25}},
      {"import failed", &ready, &import_failed, reception::Paused{25}},
      {"completed here, not at the service", &downloading, &done, reception::Downloaded{none}},
      {"revoked here", &ready, &local_revoked, reception::Revoked{}},
      {"expired here", nullptr, &local_expired, reception::Expired{}},
      {"downloading", &ready, &running, reception::Downloading{25}},
      {"waiting", nullptr, &waiting, reception::Downloading{25}},
      {"choosing a folder, service downloading", &downloading, &choosing,
       reception::Downloading{25}},
      {"not begun, service downloading", &downloading, &not_begun, reception::Downloading{25}},
      {"service downloading, no download", &downloading, nullptr, reception::Downloading{none}},
      {"ready", &ready, nullptr, reception::Ready{}},
      {"ready, choosing a folder", &ready, &choosing, reception::Ready{}},
      {"preparing", &preparing, nullptr, reception::Preparing{25}},
      {"preparing, nothing known", &preparing_empty, nullptr, reception::Preparing{0}},
      {"preparing, dcp state not exactly ready", &importing, nullptr, reception::Preparing{100}},
      {"nothing at all", nullptr, nullptr, reception::Ready{}},
      {"a download not begun alone", nullptr, &not_begun, reception::Ready{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reception_badge(c.delivery, c.download), c.expected);
  }

  const ReceptionSource sources[] = {
      {&preparing, nullptr}, {&ready, nullptr},   {&ready, &running},
      {&ready, &verifying},  {&ready, &paused},   {&completed, nullptr},
      {&revoked, &running},  {&expired, nullptr}, {&ready, &done},
  };
  EXPECT_EQ(to_receive_count(sources), 5u);
  EXPECT_EQ(to_receive_count({}), 0u);
}

TEST(DeliveryTitles, FirstNonBlankElseUntitled) {
  ScopedLanguage english(Language::en);
  service::Delivery delivery = delivery_in("available");
  LocalDownload download;
  download.title = " Saved ";

  delivery.dcp_title = "  ";
  delivery.film = "Film";
  EXPECT_EQ(delivery_title(&delivery, &download), "Film");
  delivery.dcp_title = " DCP_FTR ";
  EXPECT_EQ(delivery_title(&delivery, &download), " DCP_FTR ");  // untrimmed
  delivery.dcp_title = std::nullopt;
  delivery.film = "\t\u2003";  // White_Space only
  EXPECT_EQ(delivery_title(&delivery, &download), " Saved ");
  EXPECT_EQ(delivery_title(nullptr, &download), " Saved ");
  download.title = "";
  EXPECT_EQ(delivery_title(&delivery, &download), "Untitled DCP");
  EXPECT_EQ(delivery_title(nullptr, nullptr), "Untitled DCP");

  service::StoredDcp dcp;
  dcp.title = " Kept ";
  EXPECT_EQ(stored_dcp_title(dcp), " Kept ");
  dcp.title = " ";
  EXPECT_EQ(stored_dcp_title(dcp), "Untitled DCP");
  dcp.title = std::nullopt;
  {
    ScopedLanguage spanish(Language::es);
    EXPECT_EQ(stored_dcp_title(dcp), "DCP sin título");
  }

  delivery.distributor = "  Films du Nord ";
  EXPECT_EQ(delivery_optional_text(delivery), "Films du Nord");
  delivery.distributor = " ";
  EXPECT_EQ(delivery_optional_text(delivery), none);
  delivery.distributor = std::nullopt;
  EXPECT_EQ(delivery_optional_text(delivery), none);

  engine::Company company{"c1", "Cinéma Lux", {}};
  engine::BusinessContext context;
  EXPECT_EQ(partner_display_name(company, context), "Cinéma Lux");
  context.recipient_name = " ";
  EXPECT_EQ(partner_display_name(company, context), "Cinéma Lux");
  context.recipient_name = "Salle 2";
  EXPECT_EQ(partner_display_name(company, context), "Salle 2");
}

TEST(ReceptionCplRows, OneRowPerCompositionElseTheDcpTitle) {
  ScopedLanguage english(Language::en);
  service::Delivery delivery = delivery_in("available");
  delivery.film = "The Film";
  delivery.cpls = {
      {" Reel One ", 10, 5025},
      {"   ", 10, 0},
      {std::nullopt, 10, std::nullopt},
  };
  EXPECT_EQ(reception_cpl_rows(delivery), (std::vector<view::CplRow>{
                                              {"Reel One", "01:23:45"},
                                              {"The Film", none},
                                              {"The Film", none},
                                          }));

  service::Delivery single = delivery_in("available");
  single.dcp_title = " MOVIE_FTR ";
  single.total_bytes = 1;
  EXPECT_EQ(reception_cpl_rows(single), (std::vector<view::CplRow>{{"MOVIE_FTR", none}}));
  single.total_bytes = 0;
  EXPECT_TRUE(reception_cpl_rows(single).empty());
  single.total_bytes = 1;
  single.dcp_title = " ";
  EXPECT_TRUE(reception_cpl_rows(single).empty());
}

}  // namespace
}  // namespace orvanta::text
