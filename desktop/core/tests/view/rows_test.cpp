#include "desktop/core/src/view/rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::view {
namespace {

using text::Language;
using text::testing::ScopedLanguage;

TEST(FileRow, StateAndFractionOfADownloadedFile) {
  struct Case {
    const char* name;
    DownloadFile file;
    FileState state;
    float fraction;
  };
  const Case cases[] = {
      {"nothing yet, not listed", {"a.mxf", 100, 0, false, false}, FileState::pending, 0.0f},
      {"listed as ready", {"a.mxf", 100, 0, false, true}, FileState::waiting, 0.0f},
      // Bytes reset to 0 after a failed check, but reported on: waiting, not pending.
      {"reset after a failed check", {"a.mxf", 100, 0, false, true}, FileState::waiting, 0.0f},
      {"half received", {"a.mxf", 100, 50, false, false}, FileState::downloading, 0.5f},
      {"more than its size", {"a.mxf", 100, 150, false, false}, FileState::downloading, 1.0f},
      {"complete", {"a.mxf", 100, 100, true, true}, FileState::done, 1.0f},
      {"empty, nothing received", {"e.xml", 0, 0, false, true}, FileState::waiting, 0.0f},
      {"empty, bytes received", {"e.xml", 0, 5, false, true}, FileState::downloading, 1.0f},
      // A complete file of 0 bytes is a full bar beside "done".
      {"empty and complete", {"e.xml", 0, 0, true, true}, FileState::done, 1.0f},
  };
  ScopedLanguage english(Language::en);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileRow row = file_row(c.file);
    EXPECT_EQ(row.state, c.state);
    EXPECT_EQ(row.fraction, c.fraction);
    EXPECT_EQ(row.path, c.file.path);
    EXPECT_EQ(row.size, c.file.size);
  }
}

TEST(CplText, NumberThenLanguagesThenDuration) {
  ScopedLanguage english(Language::en);
  dcp::CplFacts bare;
  EXPECT_EQ(cpl_text(Language::en, bare, 1), "CPL 2");  // no separator alone
  dcp::CplFacts full;
  full.title = "Film_FTR-1_F_EN-FR_FR_51_2K_ST_20240101_FAC_SMPTE_OV";
  full.duration = 5400;
  EXPECT_EQ(cpl_text(Language::en, full, 0), "CPL 1 · English, French subtitles · 1 h 30");
}

TEST(Steps, DownloadRailByPhase) {
  using S = StepStatus;
  struct Case {
    DownloadState phase;
    bool destination;
    std::vector<S> statuses;
  };
  const Case cases[] = {
      {DownloadState::ready, false, {S::current, S::upcoming, S::upcoming, S::upcoming}},
      {DownloadState::ready, true, {S::done, S::current, S::upcoming, S::upcoming}},
      {DownloadState::choosing_destination, true, {S::current, S::upcoming, S::upcoming, S::upcoming}},
      {DownloadState::waiting, true, {S::done, S::current, S::upcoming, S::upcoming}},
      {DownloadState::verifying, true, {S::done, S::done, S::current, S::upcoming}},
      {DownloadState::completed, true, {S::done, S::done, S::done, S::done}},
      {DownloadState::revoked, true, {S::done, S::failed, S::upcoming, S::upcoming}},
      {DownloadState::expired, false, {S::failed, S::upcoming, S::upcoming, S::upcoming}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.phase));
    const std::vector<Step> steps = download_steps(Language::en, c.phase, c.destination);
    ASSERT_EQ(steps.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(steps[i].status, c.statuses[i]) << i;
      EXPECT_EQ(steps[i].number, i + 1);
    }
  }
  EXPECT_EQ(download_steps(Language::en, DownloadState::ready, false)[3].label, "Done");
  EXPECT_EQ(download_steps(Language::fr, DownloadState::ready, false)[0].label,
            text::translate(Language::fr, "step.destination"));
}

TEST(Steps, NewUploadRailFollowsTheSourceCheckSwitch) {
  const std::vector<Step> on = new_upload_steps(Language::en, true);
  const std::vector<Step> off = new_upload_steps(Language::en, false);
  ASSERT_EQ(on.size(), 5u);
  EXPECT_EQ(on[0].status, StepStatus::done);
  EXPECT_EQ(on[1].status, StepStatus::current);
  EXPECT_EQ(on[2].status, StepStatus::upcoming);
  EXPECT_EQ(off[2].status, StepStatus::skipped_warning);
  EXPECT_EQ(off[4].status, StepStatus::upcoming);
  EXPECT_EQ(on[4].label, "Arrival check");
}

TEST(ListedFileNames, LastComponentOfTheFirstPaths) {
  const std::vector<std::string> paths = {"a/b/c.mxf", "plain.xml", "dir/", "x/y.txt"};
  EXPECT_EQ(listed_file_names(paths, 3), (std::vector<std::string>{"c.mxf", "plain.xml", ""}));
  EXPECT_EQ(listed_file_names(paths, 10).size(), 4u);
}

}  // namespace
}  // namespace orvanta::view
