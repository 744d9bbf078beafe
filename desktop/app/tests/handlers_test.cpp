// Pickers, links and the close request, without a display.
#include <gtest/gtest.h>

#include "desktop/app/src/closing.h"
#include "desktop/app/src/deep_links.h"
#include "desktop/app/src/folder_pickers.h"
#include "desktop/app/tests/shell_fixture.h"
#include "testing/src/temp_dir.h"

namespace orvanta::app {
namespace {

using testing::ShellFixture;
using Log = std::vector<std::string>;
using K = ScreenRef::Kind;

TEST(FolderPickersTest, APickedFolderIsAppliedOnlyOnTheScreenThatAskedForIt) {
  struct Case {
    PickerKind kind;
    ScreenRef asked_on;
    ScreenRef shown_at_pick;
    Log calls;
  } cases[] = {
      {PickerKind::source_folder,
       {K::new_upload, "a1"},
       {K::new_upload, "a1"},
       {R"(source_folder_chosen("/films/DCP"))"}},
      {PickerKind::source_folder, {K::new_upload, "a1"}, {K::new_upload, "a2"}, {}},
      {PickerKind::source_folder, {K::new_upload, "a1"}, {K::list, ""}, {}},
      {PickerKind::source_folder,
       {K::delivery, "d1"},
       {K::delivery, "d1"},
       {R"(shown_upload_folder_chosen("/films/DCP"))"}},
      {PickerKind::source_folder, {K::delivery, "d1"}, {K::delivery, "d2"}, {}},
      {PickerKind::source_folder, {K::delivery, "d1"}, {K::new_upload, "d1"}, {}},
      {PickerKind::download_folder,
       {K::download, "x1"},
       {K::download, "x1"},
       {R"(download_folder_chosen("/films/DCP"))"}},
      {PickerKind::download_folder, {K::download, "x1"}, {K::download, "x2"}, {}},
      {PickerKind::download_folder, {K::download, "x1"}, {K::list, ""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked_on.id + " -> " + c.shown_at_pick.id);
    ShellFixture f;
    f.workspace->change([&](auto& s) { s.screen = c.asked_on; });
    f.call(c.kind == PickerKind::source_folder ? "choose_folder" : "choose_download_folder", "{}");
    EXPECT_EQ(f.wakes(), 0u);
    ASSERT_EQ(f.shell.pickers.size(), 1u);
    f.workspace->change([&](auto& s) { s.screen = c.shown_at_pick; });
    f.shell.pickers[0].done(std::filesystem::path("/films/DCP"));
    EXPECT_EQ(f.workspace->calls(), c.calls);
    EXPECT_FALSE(f.host->dialog_open());
    EXPECT_EQ(f.wakes(), 1u);
  }
}

TEST(FolderPickersTest, OnePickerAtATimeAndACancelStillClearsTheFlag) {
  ShellFixture f;
  f.workspace->change([](auto& s) { s.screen = {K::new_upload, "a"}; });
  EXPECT_EQ(f.call("choose_folder", "{}").text, "null");
  EXPECT_TRUE(f.host->dialog_open());
  EXPECT_EQ(f.call("choose_folder", "{}").text, "null");
  EXPECT_EQ(f.call("choose_download_folder", "{}").text, "null");
  ASSERT_EQ(f.shell.pickers.size(), 1u);
  EXPECT_EQ(f.shell.pickers[0].title, "Choose the DCP folder to send");
  EXPECT_EQ(f.wakes(), 0u);

  f.shell.pickers[0].done(std::nullopt);
  EXPECT_FALSE(f.host->dialog_open());
  EXPECT_EQ(f.workspace->take_calls(), Log{"source_folder_chosen(none)"});
  EXPECT_EQ(f.wakes(), 1u);
  f.call("choose_download_folder", "{}");
  ASSERT_EQ(f.shell.pickers.size(), 2u);
  EXPECT_EQ(f.shell.pickers[1].title, "Choose the download destination");
}

// Each kind of picker opens on the folder last picked with it in this run,
// while that is still a folder; otherwise (none, the other kind's, gone) on
// the home folder, which the shell gives for none.
TEST(FolderPickersTest, APickerOpensOnTheFolderLastPickedWithItsKind) {
  orvanta::testing::TempDir dir;
  const std::filesystem::path films = dir / "films", downloads = dir / "downloads";
  std::filesystem::create_directories(films);
  std::filesystem::create_directories(downloads);
  ShellFixture f;
  f.workspace->change([](auto& s) { s.screen = {K::download, "x1"}; });
  using Start = std::optional<std::filesystem::path>;
  struct Step {
    const char* command;
    Start picked;  // none: cancelled
    Start opened_on;
  } steps[] = {
      {"choose_folder", films, std::nullopt},
      {"choose_folder", std::nullopt, films},
      {"choose_download_folder", downloads, std::nullopt},
      {"choose_download_folder", std::nullopt, downloads},
      {"choose_folder", dir / "films" / "gone", films},
      {"choose_folder", std::nullopt, std::nullopt},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.command) + " " + step.picked.value_or("none").string());
    f.call(step.command, "{}");
    ASSERT_FALSE(f.shell.pickers.empty());
    EXPECT_EQ(f.shell.pickers.back().start_folder, step.opened_on);
    f.shell.pickers.back().done(step.picked);
  }
}

TEST(ClosingTest, TheWindowClosesOnlyWhenNothingRunsAndNoPickerIsOpen) {
  struct Case {
    bool nothing_runs;
    bool dialog;
    bool allowed;
  } cases[] = {
      {true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
  for (const Case& c : cases) {
    ShellFixture f;
    f.workspace->change([&](auto& s) { s.close_allowed = c.nothing_runs; });
    f.host->dialog_open() = c.dialog;
    EXPECT_EQ(allow_close(*f.host), c.allowed);
    // The workspace is asked in every case, so running transfers wind down.
    EXPECT_EQ(f.workspace->calls(), Log{"request_close()"});
    EXPECT_EQ(f.wakes(), 1u);
  }
}

TEST(DeepLinksTest, LinksAmongTheArguments) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> links;
  } cases[] = {
      {{}, {}},
      {{"orvanta://delivery/0f8e2a4c-1111-4222-8333-444455556666"},
       {"orvanta://delivery/0f8e2a4c-1111-4222-8333-444455556666"}},
      {{"ORVANTA://open?email=a%40b.c", "orvanta://login?code=123456&attempt=x"},
       {"orvanta://open?email=a%40b.c", "orvanta://login?code=123456&attempt=x"}},
      {{"--gapplication-service", "/home/a/file", "https://orvanta.app/x", "orvanta:nohost",
        "orvanta://download/1"},
       {"orvanta://download/1"}},
      {{"orvanta-x://delivery/1", "not a url", ""}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(links_in_arguments(c.arguments), c.links);
  }
}

TEST(DeepLinksTest, ASecondStartAppliesItsLinksInOrderThenComesToTheFront) {
  ShellFixture f;
  std::vector<std::string> arguments = {"orvanta://delivery/a", "x", "orvanta://download/b"};
  on_second_instance(*f.host, f.shell, arguments);
  EXPECT_EQ(f.workspace->calls(), (Log{R"(handle_deep_link("orvanta://delivery/a"))",
                                       R"(handle_deep_link("orvanta://download/b"))"}));
  EXPECT_EQ(f.wakes(), 1u);
  EXPECT_EQ(f.shell.operations, Log{"front"});
}

TEST(DeepLinksTest, ASecondStartWithoutLinksOnlyBringsTheWindowForward) {
  ShellFixture f;
  on_second_instance(*f.host, f.shell, std::vector<std::string>{});
  EXPECT_TRUE(f.workspace->calls().empty());
  EXPECT_EQ(f.wakes(), 0u);
  EXPECT_EQ(f.shell.operations, Log{"front"});
}

TEST(DeepLinksTest, OnlyTextsOfTheSchemeReachTheWorkspace) {
  ShellFixture f;
  std::vector<std::string> links = {"orvanta://open?email=x", "https://x", "Orvanta://a"};
  handle_deep_links(*f.host, f.shell, links);
  EXPECT_EQ(f.workspace->calls(), Log{R"(handle_deep_link("orvanta://open?email=x"))"});
}

}  // namespace
}  // namespace orvanta::app
