#include "desktop/core/src/view/session_inputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "desktop/core/src/view/upload_view.h"
#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::view {
namespace {

TEST(SessionInputs, ADraftShowsTheBrandAndTheConfigurationsRelease) {
  text::testing::ScopedLanguage english(text::Language::en);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "orvanta-view-session-inputs";
  session::ClientConfig config;
  config.version = "1.1.1";
  session::UploadSession draft(folder, config, nullptr, std::make_shared<state::BusyGuard>(),
                               nullptr);
  const UploadState state = upload_state(draft, ReleaseInfo{"1.1.1", std::nullopt, "preprod"});
  EXPECT_EQ(state.record, std::nullopt);
  EXPECT_TRUE(state.source_check);
  EXPECT_FALSE(state.has_updater);
  const View view = build_base_view(text::Language::en, state);
  EXPECT_EQ(view.window_title, "Orvanta");
  EXPECT_EQ(view.footer.version, "Version 1.1.1");
  EXPECT_TRUE(view.identity.environment.has_value());
  EXPECT_EQ(view.steps[0].status, StepStatus::current);
}

}  // namespace
}  // namespace orvanta::view
