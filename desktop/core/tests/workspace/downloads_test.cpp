// The download screen's actions and the rule that applies a prepared share,
// over a signed-in workspace whose service cannot be reached; the engine's
// download run is replaced where a test starts one.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "desktop/core/src/session/download_session.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/session/session_test_support.h"
#include "desktop/core/tests/workspace/scripted_engine.h"
#include "desktop/core/tests/workspace/signed_in_fixture.h"
#include "platform/src/session_lock.h"
#include "testing/src/wait_until.h"

namespace orvanta::workspace {
namespace {

namespace fs = std::filesystem;
using service::ServiceError;
using session::DownloadError;
using session::DownloadFailure;
using session::DownloadState;
using EKind = DownloadError::Kind;

constexpr const char* kA = "aaaaaaaa-0000-4000-8000-00000000000a";
constexpr const char* kB = "bbbbbbbb-0000-4000-8000-00000000000b";

engine::DownloadDetails details(std::string name = "Film_FTR", std::uint64_t total = 1000) {
  engine::DownloadDetails d;
  d.storage_name = std::move(name);
  d.state = "ready";
  d.total_bytes = total;
  d.files = {{"f1", "ASSETMAP.xml", total, "", "ready"}};
  return d;
}

service::Delivery incoming(std::string id, std::optional<std::string> dcp_title,
                           std::optional<std::string> sender, std::string state = "ready") {
  service::Delivery d;
  d.id = std::move(id);
  d.direction = service::Direction::download;
  d.state = std::move(state);
  d.dcp_title = std::move(dcp_title);
  if (sender) d.sender = service::Wire{*sender, false};
  return d;
}

service::ServiceResult<std::string> a_token() { return std::string("access-token"); }

// A download run that ends when it is asked to stop, reporting its pause.
session::SessionEnvironment run_until_stopped() {
  session::SessionEnvironment env;
  env.engine.run_download = [](const engine::DownloadOptions&, const std::atomic<bool>& stop,
                               engine::DownloadCallback) -> base::Result<void> {
    while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return {};
  };
  return env;
}

// A signed-in workspace whose downloads run `environment`'s engine, showing
// download kA prepared into a folder of its data folder, with a token.
struct PreparedRun {
  explicit PreparedRun(session::SessionEnvironment environment)
      : h({.system_language = text::Language::en, .session_environment = std::move(environment)}) {
    EXPECT_TRUE(h.secrets->set("refresh_token", "t"));
    h.start();
    h.settle();
    fs::create_directories(chosen);
    h.act([&](Workspace& w) {
      w.open_download(kA);
      w.download_by_id(kA)->session->set_token_source(a_token);
      w.apply_message(DownloadPrepared{details(), kA, chosen});
    });
  }
  session::DownloadSession& download() { return *h.state().downloads().at(0).session; }
  // Applies the download's events until its run has ended.
  bool run_ended() {
    return testing::wait_until([&] {
      return !h.act([&](Workspace&) {
        download().drain_events();
        return download().busy();
      });
    });
  }

  WorkspaceHarness h;
  fs::path chosen = h.data.path() / "Downloads";
};

TEST(DownloadPreparation, OnlyTheLatestChoiceAppliesAndStartWaitsForEveryPreparation) {
  WorkspaceHarness h({.system_language = text::Language::en,
                      .session_environment = run_until_stopped()});
  ASSERT_TRUE(h.secrets->set("refresh_token", "t"));
  h.start();
  h.settle();
  auto s = h.state();
  const fs::path given_up = h.data.path() / "Given up";
  const fs::path chosen = h.data.path() / "Chosen";
  fs::create_directories(given_up);
  fs::create_directories(chosen);
  h.jobs->hold();  // the preparations answer when the test says so
  h.act([&](Workspace& w) {
    w.open_download(kA);
    w.download_by_id(kA)->session->set_token_source(a_token);
    w.download_folder_chosen(given_up);
    w.open_download(kA);  // the screen opened again: another folder may be chosen
    w.download_folder_chosen(chosen);
  });
  ASSERT_EQ(h.jobs->waiting(), 2u);
  const auto latest = s.preparations().at(kA).latest;
  auto& download = *s.downloads().at(0).session;

  h.act([&](Workspace& w) { w.apply_message(DownloadPrepared{details(), kA, chosen, latest}); });
  EXPECT_EQ(download.destination(), std::optional(chosen / "Film_FTR"));
  EXPECT_FALSE(s.preparing_download());
  // The given-up preparation has not answered: Start waits for it, and the
  // screen shows the download busy meanwhile.
  const auto shown_busy = [&] {
    return h.act([](Workspace& w) {
      const view::View shown = w.build_view();
      const auto* card = std::get_if<view::DownloadView>(&shown.card);
      return card != nullptr && card->busy && !card->can_start;
    });
  };
  h.act([](Workspace& w) { w.start_download(); });
  EXPECT_FALSE(download.busy());
  EXPECT_TRUE(shown_busy());

  h.act([&](Workspace& w) {
    w.apply_message(DownloadPrepared{details(), kA, given_up, latest - 1});
  });
  EXPECT_EQ(download.destination(), std::optional(chosen / "Film_FTR"));
  EXPECT_FALSE(fs::exists(given_up / "Film_FTR"));
  EXPECT_FALSE(h.workspace->download_problem());
  EXPECT_TRUE(s.preparations().empty());
  EXPECT_FALSE(shown_busy());
  h.act([](Workspace& w) { w.start_download(); });
  EXPECT_TRUE(download.busy());
  h.act([](Workspace& w) { w.pause_download(); });
  EXPECT_TRUE(tick_until(h, [&] { return !download.busy(); }));
}

class Downloads : public SignedInWorkspace {
 protected:
  Workspace& w() { return *h.workspace; }
  session::DownloadSession& session_of(const char* id) { return *w().download_by_id(id)->session; }
  // Opens the download screen of `id` and applies a prepared share into
  // `folder` (a folder of the test's data dir).
  void prepared(const char* id, const fs::path& folder, engine::DownloadDetails d = details()) {
    w().open_download(id);
    apply(DownloadPrepared{std::move(d), id, folder});
  }
  fs::path folder(const char* name) {
    fs::path path = h.data.path() / "Downloads" / name;
    fs::create_directories(path);
    return path;
  }
  std::optional<std::string> problem_text() {
    const auto& problem = w().download_problem();
    if (!problem) return std::nullopt;
    return session::download_error_text(*problem);
  }
  static std::string en(std::string_view key) { return text::translate(text::Language::en, key); }
};

TEST_F(Downloads, OpeningTakesOnlyLowerCasedUuidsAndKeepsAnEntry) {
  struct Case {
    const char* id;
    std::optional<std::string> shown;  // the screen's id, none: nothing opened
  } cases[] = {
      {kA, kA},
      {"AAAAAAAA-0000-4000-8000-00000000000A", kA},
      {" aaaaaaaa-0000-4000-8000-00000000000a", std::nullopt},  // not trimmed
      {"aaaaaaaa-0000-4000-8000-00000000000", std::nullopt},
      {"not-an-id", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    s.screen() = ScreenState::of(ScreenState::Kind::List);
    s.list_notice() = Notice{NoticeTone::info, "x"};
    w().open_download(c.id);
    if (c.shown) {
      EXPECT_EQ(s.screen(), ScreenState::with_id(ScreenState::Kind::Download, *c.shown));
      EXPECT_FALSE(s.list_notice());
    } else {
      EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::List));
      EXPECT_TRUE(s.list_notice());
    }
  }
  // The same download opened twice is one entry.
  ASSERT_EQ(s.downloads().size(), 1u);
  EXPECT_EQ(s.downloads()[0].download_id, kA);
}

TEST_F(Downloads, OpeningWhileSignedOutDoesNothing) {
  WorkspaceHarness out{{.system_language = text::Language::en}};
  out.start();
  out.settle();
  out.act([](Workspace& w) { w.open_download(kA); });
  EXPECT_TRUE(out.state().downloads().empty());
  EXPECT_NE(out.state().screen().kind, ScreenState::Kind::Download);
}

TEST_F(Downloads, LabelsAndRemoteStateComeFromTheIncomingList) {
  s.incoming_deliveries() = {incoming(kA, "The Film", "Sam", "downloading")};
  w().open_download(kA);
  EXPECT_EQ(session_of(kA).title(), "The Film");
  EXPECT_EQ(session_of(kA).sender(), "Sam");
  EXPECT_EQ(session_of(kA).remote_state(), "downloading");

  // A download that the list does not hold opens without labels.
  w().open_download(kB);
  EXPECT_FALSE(session_of(kB).title());
  EXPECT_FALSE(session_of(kB).sender());
  EXPECT_FALSE(session_of(kB).remote_state());

  // A new list relabels the entries it holds; a delivery without a sender
  // keeps the label the download has.
  apply(DeliveriesLoaded{std::vector{incoming(kA, "Renamed", std::nullopt, "revoked"),
                                     incoming(kB, std::nullopt, "Kim")}});
  EXPECT_EQ(session_of(kA).title(), "Renamed");
  EXPECT_EQ(session_of(kA).sender(), "Sam");
  EXPECT_EQ(session_of(kA).remote_state(), "revoked");
  EXPECT_EQ(session_of(kB).title(), en("dcp.untitled"));
  EXPECT_EQ(session_of(kB).sender(), "Kim");

  // Opening again keeps the entry and its state, and only relabels it.
  const auto* before = s.downloads()[0].session.get();
  w().open_download(kA);
  EXPECT_EQ(s.downloads().size(), 2u);
  EXPECT_EQ(s.downloads()[0].session.get(), before);
}

TEST_F(Downloads, AListedUploadTakesItsPartnersLogoAndAnUnlistedOneKeepsIt) {
  s.uploads().push_back(UploadEntry{w().fresh_draft_session(), kA, {}, std::nullopt});
  service::Delivery listed;
  listed.id = kA;
  listed.direction = service::Direction::upload;
  listed.state = "pending";
  listed.organization = {"org-1", "Org"};
  listed.partner.logo_url = "https://img.example/logo.png";
  apply(DeliveriesLoaded{std::vector{listed}});
  const auto& fields = s.uploads()[0].session->fields();
  EXPECT_EQ(fields.logo_url, "https://img.example/logo.png");
  apply(DeliveriesLoaded{std::vector<service::Delivery>{}});
  EXPECT_EQ(s.uploads()[0].session->fields().logo_url, "https://img.example/logo.png");
  EXPECT_FALSE(s.uploads()[0].organization);
}

// A preparation writes the download's storage session under its lock: while
// another copy of the program holds the download, it is busy there; a lock
// file that cannot be opened ends it too, said as a data folder that cannot
// be written.
TEST_F(Downloads, APreparationWithoutTheDownloadsLockEndsThere) {
  const fs::path chosen = folder("choice");
  const fs::path database = h.data.path() / (std::string(kA) + ".download.sqlite");
  fs::path lock = database;
  lock.replace_extension("lock");
  w().open_download(kA);
  {
    session::test::LockHolder other_copy(database);
    EXPECT_EQ(jobs_started_by([&](Workspace& w) { w.download_folder_chosen(chosen); }), 1u);
    h.settle();
  }
  ASSERT_TRUE(w().download_problem());
  EXPECT_EQ(w().download_problem()->kind, EKind::busy);
  EXPECT_FALSE(s.preparing_download());

  fs::remove(lock);
  fs::create_directory(lock);
  EXPECT_EQ(jobs_started_by([&](Workspace& w) { w.download_folder_chosen(chosen); }), 1u);
  h.settle();
  EXPECT_EQ(w().download_problem(), DownloadError::data_folder_unwritable(h.data.path()));
  EXPECT_EQ(problem_text(), text::translate(text::Language::en, "session.data_folder_unwritable",
                                            {{"folder", h.data.path().string()}}));
  EXPECT_FALSE(s.preparing_download());
}

// While this program's preparation holds the download's lock (a lock of the
// test's own stands for the held job's), a list that offers the download
// again changes it at once and writes its record when the preparation ends.
TEST_F(Downloads, ARecordWriteWaitsForThePreparationThatHoldsTheLock) {
  const fs::path chosen = folder("choice");
  const fs::path database = h.data.path() / (std::string(kA) + ".download.sqlite");
  state::SavedDownload saved;
  saved.destination = chosen / "Film_FTR";
  saved.total_bytes = 1000;
  saved.status = state::DownloadStatus::revoked;
  ASSERT_TRUE(state::write_saved_download(database, saved));
  const auto saved_status = [&] { return (*state::read_saved_download(database))->status; };
  w().open_download(kA);
  h.jobs->hold();
  EXPECT_EQ(jobs_started_by([&](Workspace& w) { w.download_folder_chosen(chosen); }), 1u);
  {
    auto the_jobs_lock = platform::lock_session_file(database);
    ASSERT_TRUE(the_jobs_lock);
    apply(DeliveriesLoaded{std::vector{incoming(kA, "The Film", "Sam", "pending")}});
    EXPECT_EQ(session_of(kA).state(), DownloadState::paused);
    EXPECT_EQ(saved_status(), state::DownloadStatus::revoked);
  }
  h.jobs->release();
  h.settle();
  EXPECT_TRUE(s.preparations().empty());
  EXPECT_EQ(saved_status(), state::DownloadStatus::paused);
}

TEST_F(Downloads, AFolderChoiceIsTakenOnlyOnTheDownloadScreenAndOneAtATime) {
  const fs::path chosen = folder("choice");
  // Not on a download screen, or a cancelled picker: nothing.
  EXPECT_EQ(jobs_started_by([&](Workspace& w) { w.download_folder_chosen(chosen); }), 0u);
  w().open_download(kA);
  EXPECT_EQ(jobs_started_by([&](Workspace& w) { w.download_folder_chosen(std::nullopt); }), 0u);

  // The first choice asks the service; a second one while it runs is dropped.
  EXPECT_EQ(jobs_started_by([&](Workspace& w) { w.download_folder_chosen(chosen); }), 1u);
  EXPECT_EQ(jobs_started_by([&](Workspace& w) { w.download_folder_chosen(chosen); }), 0u);

  // The service cannot be reached: no access token, a service error shown,
  // and the preparation is over.
  h.settle();
  ASSERT_TRUE(w().download_problem());
  EXPECT_EQ(w().download_problem()->kind, EKind::service) << problem_text().value_or("");
  EXPECT_EQ(w().download_problem()->error.kind, ServiceError::Kind::Network);
  EXPECT_FALSE(s.preparing_download());
  EXPECT_EQ(jobs_started_by([&](Workspace& w) { w.download_folder_chosen(chosen); }), 1u);
  h.settle();
}

TEST_F(Downloads, AFolderChosenWhileTheDownloadRunsIsRefusedAsBusy) {
  PreparedRun running(run_until_stopped());
  running.h.act([](Workspace& w) { w.start_download(); });
  ASSERT_TRUE(running.download().busy());
  const auto before = running.h.jobs->started();
  running.h.act([&](Workspace& w) { w.download_folder_chosen(running.chosen); });
  EXPECT_EQ(running.h.jobs->started(), before);
  EXPECT_EQ(running.h.act([](Workspace& w) { return w.download_problem(); }),
            DownloadError::of(EKind::busy));

  // Pausing stops the run once; the worker's end is applied by the session.
  running.h.act([](Workspace& w) { w.pause_download(); });
  EXPECT_TRUE(running.download().stopping());
  ASSERT_TRUE(running.run_ended());
  EXPECT_EQ(running.download().state(), DownloadState::paused);
}

TEST_F(Downloads, APreparedShareGoesThroughTheDestinationRules) {
  const ServiceError refused = ServiceError::of(ServiceError::Kind::NoAccess);
  struct Case {
    const char* name;
    std::function<PrepareOutcome()> outcome;
    bool existing = false;  // a folder of the DCP's name is there already
    std::optional<DownloadError> problem;
    DownloadState state;
    bool destination = false;
  } cases[] = {
      {"created", [] { return details(); }, false, std::nullopt, DownloadState::ready, true},
      {"existing folder: a choice", [] { return details(); }, true, std::nullopt,
       DownloadState::choosing_destination, false},
      {"no folder name", [] { return details("CON"); }, false,
       DownloadError::of(EKind::invalid_name), DownloadState::ready, false},
      {"nothing listed yet",
       [] {
         auto d = details();
         d.files.clear();
         return d;
       },
       false, DownloadError::of(EKind::preparing), DownloadState::ready, false},
      {"not enough space", [] { return details("Film_FTR", 5000); }, false,
       DownloadError::not_enough_space(5050 - 2000), DownloadState::ready, false},
      {"service error",
       [&] { return PrepareOutcome(std::unexpected(DownloadError::service_error(refused))); },
       false, DownloadError::service_error(refused), DownloadState::ready, false},
      {"transfer failure",
       [] {
         return PrepareOutcome(std::unexpected(
             DownloadError::run_failure(DownloadFailure::of(DownloadFailure::Kind::disk_error))));
       },
       false, DownloadError::run_failure(DownloadFailure::of(DownloadFailure::Kind::disk_error)),
       DownloadState::ready, false},
      {"gone: unavailable, no problem",
       [] {
         return PrepareOutcome(std::unexpected(
             DownloadError::run_failure(DownloadFailure::of(DownloadFailure::Kind::gone))));
       },
       false, std::nullopt, DownloadState::expired, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh download each time, with 2000 bytes free.
    const std::string id = "cccccccc-0000-4000-8000-00000000000" + std::to_string(n);
    const fs::path chosen = folder(("case" + std::to_string(n++)).c_str());
    if (c.existing) fs::create_directories(chosen / "Film_FTR");
    w().open_download(id);
    session_of(id.c_str()).set_free_space([](const fs::path&) -> base::Result<std::uint64_t> {
      return 2000;
    });
    s.list_notice().reset();
    apply(DownloadPrepared{c.outcome(), id, chosen});
    EXPECT_EQ(w().download_problem(), c.problem);
    EXPECT_EQ(session_of(id.c_str()).state(), c.state);
    EXPECT_EQ(session_of(id.c_str()).destination().has_value(), c.destination);
    if (c.destination) {
      EXPECT_TRUE(fs::is_directory(chosen / "Film_FTR"));
    }
    EXPECT_FALSE(s.list_notice());
  }
}

TEST_F(Downloads, APreparationForADownloadNotShownSetsNoProblem) {
  const fs::path chosen = folder("elsewhere");
  w().open_download(kA);
  w().download_folder_chosen(chosen);
  w().open_download(kB);  // clears the preparation mark of the screen
  apply(DownloadPrepared{std::unexpected(DownloadError::of(EKind::folder_unwritable)), kA, chosen});
  EXPECT_FALSE(w().download_problem());
  // The share's folder is still made for the download that asked.
  apply(DownloadPrepared{details(), kA, chosen});
  EXPECT_EQ(session_of(kA).destination(), chosen / "Film_FTR");
  h.settle();
}

TEST_F(Downloads, TheExistingFolderQuestion) {
  struct Case {
    const char* name;
    bool own;  // the folder is this download's earlier destination
    std::function<void(Workspace&)> answer;
    std::optional<std::string> problem;
    std::optional<std::string> destination;  // under the chosen folder
    DownloadState state;
  } cases[] = {
      {"resume in its own folder", true, [](Workspace& w) { w.resume_existing(); }, std::nullopt,
       "Film_FTR", DownloadState::ready},
      {"resume in another's folder", false, [](Workspace& w) { w.resume_existing(); },
       en("download.choose_folder"), std::nullopt, DownloadState::choosing_destination},
      {"write beside", false, [](Workspace& w) { w.write_beside(); }, std::nullopt, "Film_FTR (2)",
       DownloadState::ready},
      {"cancel", false, [](Workspace& w) { w.cancel_download_choice(); }, std::nullopt,
       std::nullopt, DownloadState::ready},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "dddddddd-0000-4000-8000-00000000000" + std::to_string(n);
    const fs::path chosen = folder(("choice" + std::to_string(n++)).c_str());
    if (c.own) {
      prepared(id.c_str(), chosen);  // made the folder: its own destination
    } else {
      fs::create_directories(chosen / "Film_FTR");
    }
    prepared(id.c_str(), chosen);
    ASSERT_TRUE(session_of(id.c_str()).choice());
    ASSERT_EQ(session_of(id.c_str()).existing_target()->second, c.own);
    c.answer(w());
    EXPECT_EQ(problem_text(), c.problem);
    EXPECT_EQ(session_of(id.c_str()).state(), c.state);
    if (c.destination) {
      EXPECT_EQ(session_of(id.c_str()).destination(), chosen / *c.destination);
      EXPECT_TRUE(fs::is_directory(chosen / *c.destination));
    } else if (!c.own) {
      EXPECT_FALSE(session_of(id.c_str()).destination());
    }
  }
}

TEST_F(Downloads, AnswersWithoutADownloadScreenOrAQuestion) {
  // No download shown: nothing happens.
  w().resume_existing();
  w().write_beside();
  w().start_download();
  w().pause_download();
  w().cancel_download_choice();
  EXPECT_FALSE(w().download_problem());
  // Shown, but no question waits.
  w().open_download(kA);
  w().resume_existing();
  EXPECT_EQ(problem_text(), en("download.choose_folder"));
  w().write_beside();
  EXPECT_EQ(problem_text(), en("download.choose_folder"));
  // Starting clears the problem, even when there is nothing to start.
  w().start_download();
  EXPECT_FALSE(w().download_problem());
  EXPECT_FALSE(session_of(kA).busy());
}

TEST_F(Downloads, StartingWithdrawsAPendingCloseAndTheFolderIsShownOnceCompleted) {
  session::SessionEnvironment env;
  env.engine.run_download = [](const engine::DownloadOptions&, const std::atomic<bool>&,
                               engine::DownloadCallback callback) -> base::Result<void> {
    callback(engine::download_events::Completed{});
    return {};
  };
  PreparedRun done(env);
  auto s2 = done.h.state();
  done.h.act([&](Workspace& w) {
    EXPECT_FALSE(w.download_folder(kA)) << "not completed yet";
    s2.close_pending() = true;
    w.start_download();
    EXPECT_FALSE(s2.close_pending());
  });
  ASSERT_TRUE(done.run_ended());
  done.h.act([&](Workspace& w) {
    ASSERT_EQ(done.download().state(), DownloadState::completed);
    EXPECT_EQ(w.download_folder(kA), done.chosen / "Film_FTR");
    EXPECT_FALSE(w.download_folder(kB));
    EXPECT_FALSE(w.download_folder("AAAAAAAA-0000-4000-8000-00000000000A"));
  });
}

TEST_F(Downloads, APausedDownloadHasNoFolderToShow) {
  const fs::path chosen = folder("paused");
  prepared(kA, chosen);
  ASSERT_TRUE(session_of(kA).destination());
  EXPECT_EQ(session_of(kA).state(), DownloadState::ready);
  EXPECT_FALSE(w().download_folder(kA));
}

TEST_F(Downloads, TheViewShowsTheProblemInWords) {
  const fs::path chosen = folder("view");
  w().open_download(kA);
  session_of(kA).set_free_space([](const fs::path&) -> base::Result<std::uint64_t> { return 0; });
  apply(DownloadPrepared{details("Film_FTR", 100), kA, chosen});
  const view::View v = w().build_view();
  const auto* card = std::get_if<view::DownloadView>(&v.card);
  ASSERT_TRUE(card);
  ASSERT_TRUE(card->notice);
  EXPECT_EQ(card->notice->text, session::download_error_text(DownloadError::not_enough_space(101)));
  EXPECT_EQ(card->missing_bytes, std::optional<std::uint64_t>(101));
}

TEST_F(Downloads, AReceptionCannotBeArchivedWhileItsDownloadRuns) {
  PreparedRun running(run_until_stopped());
  running.h.state().incoming_deliveries() = {incoming(kA, "Film", std::nullopt)};
  const auto archivable = [&] {
    return running.h.act([](Workspace& w) { return w.can_archive(kA); });
  };
  EXPECT_TRUE(archivable());
  running.h.act([](Workspace& w) { w.start_download(); });
  ASSERT_TRUE(running.download().busy());
  EXPECT_FALSE(archivable());
  running.h.act([](Workspace& w) { w.pause_download(); });
  ASSERT_TRUE(running.run_ended());
  EXPECT_TRUE(archivable());
}

}  // namespace
}  // namespace orvanta::workspace
