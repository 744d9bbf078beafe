#include "desktop/core/src/view/upload_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::view {
namespace {

using text::Language;
using text::testing::ScopedLanguage;
using S = StepStatus;

constexpr Language en = Language::en;

// An opened delivery, nothing started.
UploadState opened() {
  UploadState s;
  s.record = UploadRecord{"Cinema Lux", std::string("The Film"), std::string("Distrib"),
                          std::string("  ")};
  s.release.version = "1.1.1";
  s.phase = UploadPhase::ready;
  s.folder = std::filesystem::path("/dcp/The_Film_FTR");
  return s;
}

std::vector<S> statuses(const std::vector<Step>& steps) {
  std::vector<S> out;
  for (const Step& step : steps) out.push_back(step.status);
  return out;
}

TEST(UploadSteps, CurrentStepAndOverridesByState) {
  struct Case {
    const char* name;
    std::function<void(UploadState&)> change;
    std::vector<S> expected;
  };
  const std::vector<Case> cases = {
      {"draft", [](UploadState& s) { s.record.reset(); s.phase = UploadPhase::idle; },
       {S::current, S::upcoming, S::upcoming, S::upcoming, S::upcoming}},
      {"ready", [](UploadState&) {}, {S::done, S::current, S::upcoming, S::upcoming, S::upcoming}},
      {"ready, source check off",
       [](UploadState& s) { s.source_check = false; },
       {S::done, S::current, S::skipped_warning, S::upcoming, S::upcoming}},
      {"running with the source check off",
       [](UploadState& s) { s.source_check = false; s.running = true; s.phase = UploadPhase::uploading; },
       {S::done, S::done, S::skipped, S::current, S::upcoming}},
      {"scanning before the source check",
       [](UploadState& s) { s.running = true; s.phase = UploadPhase::preparing; },
       {S::done, S::done, S::current, S::upcoming, S::upcoming}},
      {"source check running",
       [](UploadState& s) { s.running = true; s.phase = UploadPhase::preparing;
                            s.source_check_state = StepState::running; },
       {S::done, S::done, S::current, S::upcoming, S::upcoming}},
      {"uploading after a passed check",
       [](UploadState& s) { s.running = true; s.started = true; s.phase = UploadPhase::uploading;
                            s.source_check_state = StepState::done; },
       {S::done, S::done, S::done, S::current, S::upcoming}},
      {"source check failed",
       [](UploadState& s) { s.source_check_state = StepState::failed; s.phase = UploadPhase::stopped; },
       {S::done, S::done, S::failed, S::upcoming, S::upcoming}},
      {"refused by the transfer's own checks",
       [](UploadState& s) { s.source_check = false; s.refused_unchecked = true;
                            s.source_check_state = StepState::skipped; s.phase = UploadPhase::stopped; },
       {S::done, S::done, S::skipped, S::failed, S::upcoming}},
      {"verifying",
       [](UploadState& s) { s.started = true; s.running = true; s.phase = UploadPhase::verifying;
                            s.source_check_state = StepState::done; },
       {S::done, S::done, S::done, S::done, S::current}},
      {"refused at arrival",
       [](UploadState& s) { s.started = true; s.arrival = StepState::failed;
                            s.phase = UploadPhase::stopped; s.source_check_state = StepState::done; },
       {S::done, S::done, S::done, S::done, S::failed}},
      {"finished",
       [](UploadState& s) { s.started = true; s.finished = true; s.phase = UploadPhase::received;
                            s.source_check_state = StepState::done; },
       {S::done, S::done, S::done, S::done, S::done}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadState s = opened();
    c.change(s);
    EXPECT_EQ(statuses(upload_steps(en, s)), c.expected);
  }
}

TEST(UploadCard, KindChosenByTheFirstRuleThatApplies) {
  struct Case {
    const char* name;
    std::function<void(UploadState&)> change;
    std::size_t kind;  // the variant index
  };
  constexpr std::size_t empty = 1, folder = 2, transfer = 3, arrival = 6, refused = 7;
  const std::vector<Case> cases = {
      {"no session record", [](UploadState& s) { s.record.reset(); }, empty},
      {"ready", [](UploadState&) {}, folder},
      {"finished", [](UploadState& s) { s.finished = true; s.phase = UploadPhase::received; }, transfer},
      {"refused at arrival", [](UploadState& s) { s.arrival = StepState::failed; }, refused},
      {"source check failed", [](UploadState& s) { s.source_check_state = StepState::failed;
                                                   s.phase = UploadPhase::stopped; }, refused},
      {"verifying", [](UploadState& s) { s.phase = UploadPhase::verifying; s.running = true; }, arrival},
      {"arrival check interrupted",
       [](UploadState& s) { s.phase = UploadPhase::verifying; s.started = true;
                            s.arrival = StepState::interrupted; }, transfer},
      {"uploading", [](UploadState& s) { s.phase = UploadPhase::uploading; s.running = true; }, transfer},
      {"idle, never started", [](UploadState& s) { s.phase = UploadPhase::paused; }, folder},
      {"paused", [](UploadState& s) { s.phase = UploadPhase::paused; s.started = true; }, transfer},
      // A begun upload whose saved choice was lost can only go on from a new one.
      {"paused, no saved choice",
       [](UploadState& s) { s.phase = UploadPhase::paused; s.started = true;
                            s.folder.reset(); }, folder},
      {"stopped, no saved choice",
       [](UploadState& s) { s.phase = UploadPhase::stopped; s.started = true;
                            s.folder = std::filesystem::path(); }, folder},
  };
  ScopedLanguage english(en);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadState s = opened();
    c.change(s);
    const Card card = upload_card(en, s);
    EXPECT_EQ(card.index(), c.kind);
  }
  // The arrival check interrupted shows the transfer card under its own title.
  UploadState s = opened();
  s.phase = UploadPhase::verifying;
  s.started = true;
  s.arrival = StepState::interrupted;
  EXPECT_EQ(std::get<TransferView>(upload_card(en, s)).title, "Arrival check interrupted");

  UploadState lost = opened();
  lost.phase = UploadPhase::paused;
  lost.started = true;
  lost.folder.reset();
  const auto folder_card = std::get<FolderCard>(upload_card(en, lost));
  EXPECT_TRUE(folder_card.can_choose);
  EXPECT_FALSE(folder_card.can_start);
}

TEST(FolderCard, LabelsWarningAndPermissions) {
  ScopedLanguage english(en);
  UploadState s = opened();
  FolderCard card = folder_card(en, s);
  EXPECT_EQ(card.start_label, "Check and send");
  EXPECT_EQ(card.folder, "/dcp/The_Film_FTR");
  EXPECT_EQ(card.warning, std::nullopt);
  EXPECT_TRUE(card.can_choose && card.can_toggle && card.can_start);

  s.source_check = false;
  card = folder_card(en, s);
  EXPECT_EQ(card.start_label, "Send");
  EXPECT_TRUE(card.warning.has_value());

  // Started before a restart, source check off: resume, and no warning.
  s.started = true;
  card = folder_card(en, s);
  EXPECT_EQ(card.start_label, "Resume");
  EXPECT_EQ(card.warning, std::nullopt);
  EXPECT_FALSE(card.can_choose);
  EXPECT_FALSE(card.can_toggle);
  EXPECT_TRUE(card.can_start);

  // An update check holds the start back; without folder nothing starts.
  s = opened();
  s.update_checking = true;
  EXPECT_FALSE(folder_card(en, s).can_start);
  s = opened();
  s.folder.reset();
  EXPECT_FALSE(folder_card(en, s).can_start);
  EXPECT_EQ(folder_card(en, s).folder, std::nullopt);

  // Files only in online storage are announced before anything is sent.
  s.in_cloud = ByteProgress{2, 3'000'000};
  EXPECT_EQ(folder_card(en, s).cloud,
            (Notice{NoticeTone::warning,
                    "2 files (3 MB) are only in the cloud: they will be downloaded to this computer "
                    "before they are sent."}));
}

TEST(TransferCard, ProgressTextsAndNoticesByState) {
  ScopedLanguage english(en);
  {  // Paused with a 0-byte total.
    UploadState s = opened();
    s.started = true;
    s.phase = UploadPhase::paused;
    const TransferView card = transfer_card(en, s);
    EXPECT_EQ(card.title, "Transfer paused");
    EXPECT_EQ(card.size_label, "");
    EXPECT_EQ(card.percent, std::nullopt);
    EXPECT_EQ(card.fraction, 0.0f);
    EXPECT_EQ(card.detail_label, "Keep the folder and its files unchanged until the transfer is complete.");
  }
  {  // Scanning the folder.
    UploadState s = opened();
    s.running = true;
    s.phase = UploadPhase::preparing;
    s.total_bytes = 2'000'000'000;
    s.done_bytes = 1'000'000'000;
    s.current_path = "reel1.mxf";
    s.status_text = "Reading the folder";
    const TransferView card = transfer_card(en, s);
    EXPECT_EQ(card.title, "Analysing the folder");
    EXPECT_EQ(card.percent, std::nullopt);
    EXPECT_EQ(card.size_label, "1.00 GB / 2.00 GB");
    EXPECT_EQ(card.detail_label, "reel1.mxf");
    EXPECT_EQ(card.status, "Reading the folder");
    EXPECT_TRUE(card.moving);
  }
  {  // Checking the source follows the hash progress.
    UploadState s = opened();
    s.running = true;
    s.phase = UploadPhase::preparing;
    s.source_check_state = StepState::running;
    s.hash_progress = ByteProgress{300, 400};
    s.total_bytes = 1000;
    const TransferView card = transfer_card(en, s);
    EXPECT_EQ(card.title, "Checking the source");
    EXPECT_EQ(card.percent, 75);
    EXPECT_EQ(card.fraction, 0.75f);
  }
  {  // Network loss while uploading.
    UploadState s = opened();
    s.running = true;
    s.started = true;
    s.phase = UploadPhase::uploading;
    s.network_issue = engine::NetworkIssue::Offline;
    s.status_text = "Waiting for the network";
    s.total_bytes = 200;
    s.done_bytes = 50;
    const TransferView card = transfer_card(en, s);
    ASSERT_TRUE(card.notice.has_value());
    EXPECT_EQ(card.notice->tone, NoticeTone::warning);
    EXPECT_EQ(card.notice->text, "Waiting for the network");
    EXPECT_EQ(card.rate, std::nullopt);
    EXPECT_FALSE(card.moving);
    EXPECT_EQ(card.percent, 25);
    EXPECT_TRUE(card.remaining.has_value());
  }
  // Finished, also in the moment between the arrival and the end of the run's
  // worker.
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "finished, worker ending" : "finished");
    UploadState s = opened();
    s.finished = true;
    s.running = running;
    s.started = true;
    s.phase = UploadPhase::received;
    s.total_bytes = 100;
    s.done_bytes = 10;
    s.in_cloud = ByteProgress{1, 10};
    s.files = {{"a.mxf", 100, 10, true}, {"b.xml", 0, 0, false}};
    const TransferView card = transfer_card(en, s);
    EXPECT_EQ(card.title, "Transfer complete");
    EXPECT_EQ(card.percent, 100);
    EXPECT_TRUE(card.files_folded);
    EXPECT_FALSE(card.can_resume);
    EXPECT_FALSE(card.can_pause);
    EXPECT_EQ(card.cloud, std::nullopt);
    ASSERT_EQ(card.files.size(), 2u);
    for (const UploadFileRow& row : card.files) {
      EXPECT_EQ(row.state, UploadFileState::sent);
      EXPECT_EQ(row.fraction, 1.0f);
    }
  }
  {  // Interrupted with a known folder.
    UploadState s = opened();
    s.started = true;
    s.phase = UploadPhase::stopped;
    s.notice = Notice{NoticeTone::error, "It broke"};
    const TransferView card = transfer_card(en, s);
    EXPECT_EQ(card.title, "Transfer interrupted");
    EXPECT_EQ(card.resume_label, "Retry");
    EXPECT_TRUE(card.can_resume);
    EXPECT_EQ(card.notice, s.notice);
  }
  {  // Pausing wins over every other notice.
    UploadState s = opened();
    s.running = true;
    s.started = true;
    s.pausing = true;
    s.phase = UploadPhase::uploading;
    s.network_issue = engine::NetworkIssue::Blocked;
    const TransferView card = transfer_card(en, s);
    EXPECT_EQ(card.notice->tone, NoticeTone::info);
    EXPECT_FALSE(card.can_pause);
    EXPECT_TRUE(card.pausing);
  }
}

TEST(UploadFileRow, StateByProgressAndCurrentPath) {
  struct Case {
    const char* name;
    UploadPhase phase;
    std::string current;
    UploadFile file;
    UploadFileState state;
    float fraction;
  };
  const Case cases[] = {
      {"waiting", UploadPhase::uploading, "other", {"a", 100, 0, false}, UploadFileState::waiting, 0.0f},
      {"sending", UploadPhase::uploading, "a", {"a", 100, 40, true}, UploadFileState::sending, 0.4f},
      {"sent", UploadPhase::uploading, "a", {"a", 100, 100, true}, UploadFileState::sent, 1.0f},
      {"empty file named", UploadPhase::uploading, "", {"e", 0, 0, true}, UploadFileState::sent, 1.0f},
      {"empty file not named", UploadPhase::uploading, "", {"e", 0, 0, false}, UploadFileState::waiting, 0.0f},
      {"paused with bytes", UploadPhase::paused, "", {"a", 100, 10, true}, UploadFileState::paused, 0.1f},
      // The current file of a paused upload shows paused with nothing sent.
      {"paused current", UploadPhase::paused, "a", {"a", 100, 0, false}, UploadFileState::paused, 0.0f},
  };
  ScopedLanguage english(en);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadState s = opened();
    s.phase = c.phase;
    s.current_path = c.current;
    const UploadFileRow row = upload_file_row(s, c.file, true);
    EXPECT_EQ(row.state, c.state);
    EXPECT_EQ(row.fraction, c.fraction);
    EXPECT_EQ(row.moving, c.state == UploadFileState::sending);
  }
}

TEST(RefusedCard, RetryOnlyWhenSendingAgainCanHelp) {
  ScopedLanguage english(en);
  UploadState s = opened();
  s.source_check_state = StepState::failed;
  s.phase = UploadPhase::stopped;
  s.status_text = "Missing file";
  RefusedCard card = std::get<RefusedCard>(upload_card(en, s));
  EXPECT_EQ(card.message, "Missing file");
  EXPECT_TRUE(card.can_retry);
  EXPECT_TRUE(card.can_choose);
  s.refused_for_good = true;
  EXPECT_FALSE(std::get<RefusedCard>(upload_card(en, s)).can_retry);

  UploadState at_arrival = opened();
  at_arrival.arrival = StepState::failed;
  card = std::get<RefusedCard>(upload_card(en, at_arrival));
  EXPECT_FALSE(card.can_retry || card.can_choose || card.can_send_again);
}

TEST(ArrivalCard, MeasuresOnlyWithProgress) {
  ScopedLanguage english(en);
  UploadState s = opened();
  s.phase = UploadPhase::verifying;
  EXPECT_EQ(arrival_card(en, s).percent, std::nullopt);
  EXPECT_EQ(arrival_card(en, s).size_label, std::nullopt);
  s.arrival_progress = ByteProgress{500, 1000};
  const ArrivalCard card = arrival_card(en, s);
  EXPECT_EQ(card.percent, 50);
  EXPECT_EQ(card.fraction, 0.5f);
  EXPECT_EQ(card.size_label, "500 bytes / 1.0 kB");
}

TEST(BaseView, DraftFrameAndFooter) {
  ScopedLanguage english(en);
  UploadState draft;
  draft.release.version = "1.1.1";
  const View view = build_base_view(en, draft);
  EXPECT_EQ(view.window_title, "Orvanta");
  EXPECT_EQ(view.identity.name, "Orvanta");
  EXPECT_EQ(view.film, std::nullopt);
  EXPECT_EQ(view.card.index(), 1u);
  EXPECT_EQ(view.footer.version, "Version 1.1.1");
  EXPECT_EQ(view.footer.update_status, "Update check not configured");
  EXPECT_FALSE(view.footer.can_check_updates);
  EXPECT_EQ(view.footer.build, std::nullopt);
  EXPECT_EQ(view.screen, Screen::delivery);
  EXPECT_EQ(view.texts.title, text::translate(en, "list.title"));
}

TEST(BaseView, PreproductionOnlyForTheExactName) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"preprod", true}, {"production", false}, {"Preprod", false}, {"preprod ", false}, {std::nullopt, false}};
  for (const auto& [environment, shown] : cases) {
    UploadState s;
    s.release.environment = environment;
    EXPECT_EQ(build_base_view(en, s).identity.environment.has_value(), shown) << environment.value_or("none");
  }
}

TEST(BaseView, FilmOfAnOpenedDelivery) {
  ScopedLanguage english(en);
  UploadState s = opened();
  View view = build_base_view(en, s);
  EXPECT_EQ(view.window_title, "Cinema Lux powered by Orvanta");
  ASSERT_TRUE(view.film.has_value());
  EXPECT_EQ(view.film->title, "The Film");
  EXPECT_EQ(view.film->distributor_name, "Distrib");
  EXPECT_EQ(view.film->instructions, std::nullopt);  // blank
  EXPECT_TRUE(view.film->cpls.empty());

  s.distributor_logo = "data:image/png;base64,AA==";  // the logo stands in for the name
  s.facts.cpls = {dcp::CplFacts{"A", {}, {}, std::nullopt}, dcp::CplFacts{"B", {}, {}, 60}};
  view = build_base_view(en, s);
  EXPECT_EQ(view.film->distributor_name, std::nullopt);
  EXPECT_EQ(view.film->cpls, (std::vector<std::string>{"CPL 1", "CPL 2 · 1 min 00"}));
  s.facts.cpls.resize(1);
  EXPECT_TRUE(build_base_view(en, s).film->cpls.empty());
}

TEST(SessionArtwork, ImagesOnlyOnceADeliveryIsOpened) {
  UploadState s = opened();
  s.logo = "data:image/png;base64,AA==";
  s.artwork_generation = 9;
  Artwork artwork = session_artwork(s);
  EXPECT_EQ(artwork.logo, s.logo);
  EXPECT_EQ(artwork.generation, 9u);
  EXPECT_TRUE(artwork.thumbnails.empty());
  s.record.reset();
  artwork = session_artwork(s);
  EXPECT_EQ(artwork.logo, std::nullopt);
  EXPECT_EQ(artwork.generation, 9u);
}

TEST(BaseView, UpdateOfferWithAndWithoutNotes) {
  ScopedLanguage english(en);
  UploadState s;
  s.has_updater = true;
  s.update_state = UpdateState::available;
  s.offer = updater::UpdateOffer{"2.0.0", std::nullopt, 1};
  const std::string plain =
      "Version 2.0.0 is available.\n\nTo update, download the new version and replace this copy of Orvanta.";
  EXPECT_EQ(build_base_view(en, s).footer.offer, plain);
  s.offer->notes = "  ";
  EXPECT_EQ(build_base_view(en, s).footer.offer, plain);
  s.offer->notes = "Faster.";
  EXPECT_EQ(build_base_view(en, s).footer.offer,
            "Version 2.0.0 is available.\n\nFaster.\n\nTo update, download the new version and "
            "replace this copy of Orvanta.");
  EXPECT_TRUE(build_base_view(en, s).footer.can_check_updates);
  s.update_checking = true;
  EXPECT_FALSE(build_base_view(en, s).footer.can_check_updates);
}

}  // namespace
}  // namespace orvanta::view
