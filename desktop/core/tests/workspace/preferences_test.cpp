#include <gtest/gtest.h>

#include <string>

#include "desktop/core/src/workspace/preferences_file.h"
#include "desktop/core/tests/workspace/workspace_harness.h"
#include "platform/src/read_file.h"

namespace orvanta::workspace {
namespace {

constexpr const char* kId = "0f8fad5b-d9cb-469f-a165-70867728950e";

std::string file_of(WorkspaceHarness& h) {
  auto bytes = platform::read_whole_file(h.data / "preferences.json");
  return bytes ? *bytes : "<missing>";
}

// The id of the n-th section, a lowercase UUID.
std::string section(int n) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%08x-0000-4000-8000-000000000000", n);
  return buffer;
}

TEST(Preferences, TheFilesForm) {
  EXPECT_EQ(preferences_json(Tab::uploads, {}), R"({"tab":"uploads"})");
  EXPECT_EQ(preferences_json(Tab::dcps, {"a", "b"}), R"({"tab":"dcps","collapsed":["a","b"]})");
}

TEST(Preferences, FoldingAndUnfolding) {
  WorkspaceHarness h;
  h.start();
  auto s = h.state();
  h.act([](Workspace& w) {
    w.set_collapsed("  0F8FAD5B-D9CB-469F-A165-70867728950E ", true);
  });
  EXPECT_EQ(s.collapsed(), std::vector<std::string>{kId});
  EXPECT_EQ(file_of(h), std::string(R"({"tab":"uploads","collapsed":[")") + kId + "\"]}");

  h.act([](Workspace& w) {
    w.set_collapsed(section(1), true);
    w.set_collapsed(kId, false);
    w.set_collapsed(kId, true);
  });
  EXPECT_EQ(s.collapsed(), (std::vector<std::string>{section(1), kId}));

  h.act([](Workspace& w) {
    w.set_collapsed(section(1), false);
    w.set_collapsed(kId, false);
  });
  EXPECT_EQ(file_of(h), R"({"tab":"uploads"})");
}

TEST(Preferences, AnIdOfTheWrongFormWritesNothing) {
  WorkspaceHarness h;
  h.start();
  h.act([](Workspace& w) { w.set_collapsed(std::string(kId).substr(1), true); });
  EXPECT_TRUE(h.state().collapsed().empty());
  EXPECT_EQ(file_of(h), "<missing>");
}

TEST(Preferences, The501stSectionDropsTheOldest) {
  WorkspaceHarness h;
  h.start();
  auto& collapsed = h.state().collapsed();
  for (int i = 0; i < 500; ++i) collapsed.push_back(section(i));
  h.act([](Workspace& w) { w.set_collapsed(section(500), true); });
  ASSERT_EQ(collapsed.size(), 500u);
  EXPECT_EQ(collapsed.front(), section(1));
  EXPECT_EQ(collapsed.back(), section(500));
}

TEST(Preferences, TheTabIsKeptAcrossAStart) {
  WorkspaceHarness first;
  first.start();
  first.act([](Workspace& w) {
    w.set_tab(Tab::downloads);
    w.save_preferences();
  });
  WorkspaceHarness second;
  testing::write_file(second.data / "preferences.json", file_of(first));
  second.start();
  EXPECT_EQ(second.workspace->tab(), Tab::downloads);
}

}  // namespace
}  // namespace orvanta::workspace
