#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/core/src/state/saved_status.h"
#include "desktop/core/src/state/session_files.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/values/language.h"
#include "desktop/core/src/view/build_view.h"
#include "desktop/core/src/workspace/startup_scan.h"
#include "desktop/core/tests/session/session_test_support.h"
#include "desktop/core/tests/workspace/saved_uploads.h"
#include "desktop/core/tests/workspace/service_sign_in.h"
#include "desktop/core/tests/workspace/workspace_harness.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/reference_service.h"
#include "uploader/src/engine/upload/session_resolution.h"

namespace orvanta::workspace {
namespace {

namespace fs = std::filesystem;
using orvanta::testing::write_file;

constexpr const char* kA = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kB = "11111111-2222-4333-8444-555555555555";
constexpr const char* kC = "a1111111-2222-4333-8444-555555555555";

TEST(StartupScan, NamesOfSavedTransfers) {
  using Kind = FoundTransfer::Kind;
  const std::string id = kA;
  struct Case {
    std::string name;
    std::optional<Kind> kind;
  } cases[] = {
      {id + ".download.json", Kind::download},
      {id + ".session.json", Kind::upload},
      {"0F8FAD5B-d9cb-469f-a165-70867728950e.download.json", std::nullopt},
      {id.substr(0, 35) + ".download.json", std::nullopt},
      {id + "0.download.json", std::nullopt},
      {id + ".download.session.json", std::nullopt},
      {id + ".status.json", std::nullopt},
      {id + ".session.jsonx", std::nullopt},
      {id + ".sqlite", std::nullopt},
      {"0f8fad5b-d9cb-469f-a165_70867728950e.session.json", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = classify_data_folder_name(c.name);
    ASSERT_EQ(found.has_value(), c.kind.has_value());
    if (found) {
      EXPECT_EQ(found->kind, *c.kind);
      EXPECT_EQ(found->id, id);
    }
  }
}

TEST(StartupScan, SkipsNamesThatAreNotUtf8AndAMissingFolder) {
  orvanta::testing::TempDir dir;
  write_file(dir / (std::string(kA) + ".download.json"), "{}");
  write_file(dir.path() / fs::path(std::string("\xff") + ".download.json"), "{}");
  const auto found = scan_data_folder(dir.path());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].id, kA);
  EXPECT_TRUE(scan_data_folder(dir / "missing").empty());
}

TEST(Startup, AnEmptyDataFolderRestoresNothing) {
  WorkspaceHarness h;
  h.start();
  EXPECT_TRUE(h.state().uploads().empty());
  EXPECT_TRUE(h.state().downloads().empty());
}

TEST(Startup, SavedUploadStatuses) {
  using S = state::UploadStatus;
  struct Case {
    const char* name;
    SavedUpload upload;
    S shown;
    std::optional<std::string> recipient;
  } cases[] = {
      {"running shows paused", {kA, S::running, "", false, 5, {}}, S::paused, "Someone"},
      {"waiting shows paused", {kA, S::waiting_network, "", false, 5, {}}, S::paused, {}},
      {"verifying shows paused", {kA, S::verifying, "", false, 5, {}}, S::paused, {}},
      {"received stays", {kA, S::received, "", false, 5, {}}, S::received, {}},
      {"no status, not started", {kA, {}, "", false, 0, {}}, S::not_started, "Cinema Nord"},
      {"no status, started", {kA, {}, "", true, 0, {}}, S::paused, "Cinema Nord"},
      {"broken status", {kA, {}, "{not json", false, 0, {}}, S::paused, "Cinema Nord"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceHarness h;
    save_upload(h.data.path(), c.upload);
    h.start();
    auto& uploads = h.state().uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].delivery_id, kA);
    EXPECT_EQ(uploads[0].saved_status.status, c.shown);
    if (c.recipient) {
      EXPECT_EQ(uploads[0].saved_status.recipient, *c.recipient);
    }
  }
}

TEST(Startup, ABuiltStatusCarriesTheFilmAndTheSessionFilesTime) {
  WorkspaceHarness h;
  save_upload(h.data.path(), {kA, {}, "", false, 0, 1'650'000'000});
  h.start();
  const auto& status = h.state().uploads().at(0).saved_status;
  EXPECT_EQ(status.film, std::optional<std::string>("Film 0"));
  EXPECT_EQ(status.updated_at, 1'650'000'000u);
  EXPECT_EQ(status.total_bytes, 0u);
}

// A damaged saved session cannot be taken up (it held the upload's token):
// it is kept under a new name, and the list says so instead of the upload
// vanishing without a word.
TEST(Startup, ADamagedSavedSessionIsSetAsideAndTheListSaysSo) {
  WorkspaceHarness h;
  const auto file = h.data / (std::string(kA) + ".session.json");
  write_file(file, "not a session");
  h.start();
  EXPECT_TRUE(h.state().uploads().empty());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(orvanta::testing::read_file(fs::path(file) += ".damaged"), "not a session");
  EXPECT_EQ(h.state().list_notice(),
            (view::Notice{view::NoticeTone::warning, text::current_text("session.damaged")}));
}

TEST(Startup, Orders) {
  using S = state::UploadStatus;
  WorkspaceHarness h;
  // B and C share a time and sort by id; A is newer; the one without a status
  // sorts by its session file's time.
  save_upload(h.data.path(), {kC, S::paused, "", false, 100, {}});
  save_upload(h.data.path(), {kB, S::paused, "", false, 100, {}});
  save_upload(h.data.path(), {kA, S::paused, "", false, 300, {}});
  const std::string d = "22222222-2222-4333-8444-555555555555";
  save_upload(h.data.path(), {d, {}, "", false, 0, 200});
  for (const char* id : {kC, kA, kB}) {
    write_file(h.data / (std::string(id) + ".download.json"), "{}");
  }
  h.start();
  std::vector<std::string> uploads;
  for (const auto& e : h.state().uploads()) uploads.push_back(e.delivery_id);
  EXPECT_EQ(uploads, (std::vector<std::string>{kA, d, kB, kC}));
  std::vector<std::string> downloads;
  for (const auto& e : h.state().downloads()) downloads.push_back(e.download_id);
  EXPECT_EQ(downloads, (std::vector<std::string>{kA, kB, kC}));
}

TEST(Startup, SignedOutStartUsesTheSystemLanguageEvenWhenTheAccountNamesOne) {
  WorkspaceHarness h({.system_language = text::Language::de});
  write_file(h.data / "account.json", R"({"email":"a@b.c","locale":"es"})");
  h.start();
  EXPECT_EQ(h.state().screen(), ScreenState::of(ScreenState::Kind::SignIn));
  EXPECT_EQ(h.workspace->language(), text::Language::de);
  EXPECT_EQ(text::current_language(), text::Language::de);
  EXPECT_EQ(h.jobs->started(), 0u);
}

TEST(Startup, SignedInStartUsesTheAccountsLanguage) {
  WorkspaceHarness h({.system_language = text::Language::de});
  write_file(h.data / "account.json", R"({"email":"a@b.c","locale":"es"})");
  ASSERT_TRUE(h.secrets->set("refresh_token", "stored"));
  h.start();
  EXPECT_EQ(h.state().screen(), ScreenState::of(ScreenState::Kind::List));
  EXPECT_EQ(h.workspace->language(), text::Language::es);
}

TEST(Startup, WorkspaceFiles) {
  struct Case {
    const char* name;
    const char* preferences;
    const char* revocations;
    const char* sent_again;
    Tab tab;
    std::vector<std::string> collapsed;
    std::set<std::string> pending;
    std::map<std::string, std::string> pairs;
  } cases[] = {
      {"missing files", nullptr, nullptr, nullptr, Tab::uploads, {}, {}, {}},
      {"well formed", R"({"tab":"dcps","collapsed":["x"]})", R"(["b","a","b"])",
       R"({"r":"n"})", Tab::dcps, {"x"}, {"a", "b"}, {{"r", "n"}}},
      {"array form", R"(["downloads"])", "[]", "{}", Tab::downloads, {}, {}, {}},
      {"not JSON", "tab=dcps", "[", "{", Tab::uploads, {}, {}, {}},
      {"unknown tab", R"({"tab":"archives","collapsed":["x"]})", nullptr, nullptr, Tab::uploads,
       {}, {}, {}},
      {"tab given twice", R"({"tab":"dcps","tab":"dcps"})", nullptr, nullptr, Tab::uploads, {},
       {}, {}},
      {"only a short id", R"({"collapsed":["abc"]})", nullptr, nullptr, Tab::uploads, {"abc"}, {},
       {}},
      {"sent again takes the later key", nullptr, nullptr, R"({"r":"1","r":"2"})", Tab::uploads,
       {}, {}, {{"r", "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceHarness h;
    if (c.preferences) write_file(h.data / "preferences.json", c.preferences);
    if (c.revocations) write_file(h.data / "pending_revocations.json", c.revocations);
    if (c.sent_again) write_file(h.data / "sent_again.json", c.sent_again);
    h.start();
    auto s = h.state();
    EXPECT_EQ(s.tab(), c.tab);
    EXPECT_EQ(s.collapsed(), c.collapsed);
    EXPECT_EQ(s.pending_revocations(), c.pending);
    EXPECT_EQ(s.sent_again(), c.pairs);
  }
}

// Another copy of the program holds an upload (its lock) and left its status:
// this copy shows it as a restart does (a run, a network wait or an arrival
// check as paused, without a moving bar: that copy may have paused or quit
// since), offers no Abandon whatever it says (a confirmed one sends nothing),
// and says it is held elsewhere when the person opens it; once that copy
// lets it go, it opens.
TEST(StartupAtTheService, AnUploadThatAnotherCopyHoldsShowsAsARestartDoes) {
  using S = state::UploadStatus;
  const struct {
    S written, shown;
  } cases[] = {
      {S::running, S::paused}, {S::waiting_network, S::paused},  {S::verifying, S::paused},
      {S::paused, S::paused},  {S::not_started, S::not_started},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(state::upload_status_text(c.written));
    auto started = orvanta::testing::ReferenceService::start();
    ASSERT_TRUE(started) << started.error().full_text();
    auto service = std::move(*started);
    service->add_account({kAlice, "Alice", "en"});
    orvanta::testing::AuthorizationSetup authorization;
    authorization.organization_id = service->personal_organization(kAlice);
    orvanta::testing::CentralDeliverySetup delivery;
    delivery.organization_id = authorization.organization_id;
    delivery.authorization_id = service->add_authorization(authorization);
    const std::string id = service->add_central_delivery(delivery);

    WorkspaceHarness h(
        {.service_url = service->central_url(), .system_language = text::Language::en});
    save_upload(h.data.path(), {id, c.written, "", c.written != S::not_started, 5, {}});
    std::optional<session::test::LockHolder> other_copy;
    other_copy.emplace(Workspace::session_base_path(h.data.path(), id));
    ASSERT_NO_FATAL_FAILURE(start_signed_in(h, *service, kAlice));
    ASSERT_NE(h.workspace->upload_delivery_by_id(id), nullptr);
    ASSERT_EQ(h.state().uploads().size(), 1u);
    EXPECT_EQ(h.state().uploads()[0].saved_status.status, c.shown);
    const auto cards = h.act([](Workspace& w) { return w.transfer_cards(); });
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_FALSE(cards[0].card.moving);
    EXPECT_FALSE(h.workspace->can_abandon(id));
    h.act([&](Workspace& w) { w.abandon_upload(id, true); });
    h.settle();
    EXPECT_TRUE(service->requests_to(orvanta::testing::Endpoint::delivery_change).empty());

    h.act([&](Workspace& w) { w.open_transfer(id); });
    EXPECT_EQ(h.state().screen().kind, ScreenState::Kind::List);
    EXPECT_EQ(h.state().list_notice(),
              (view::Notice{view::NoticeTone::warning, text::current_text("list.held_elsewhere")}));
    other_copy.reset();
    h.act([&](Workspace& w) { w.open_transfer(id); });
    EXPECT_EQ(h.state().screen(), ScreenState::with_id(ScreenState::Kind::Delivery, id));
  }
}

}  // namespace
}  // namespace orvanta::workspace
