#include "desktop/app/src/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "desktop/app/src/wake_channel.h"
#include "desktop/core/src/text/translate.h"
#include "testing/src/temp_dir.h"

#include "testing/src/dcp_fixture.h"

namespace orvanta::app {
namespace {

TEST(StartupLogTest, WritesOneLineOnlyWhereTheVariableNamesAFile) {
  orvanta::testing::TempDir dir;
  std::filesystem::path log = dir / "startup.log";
  orvanta::testing::write_file(log, "old content\nmore\n");
  setenv("ORVANTA_STARTUP_LOG", log.c_str(), 1);
  write_startup_log("Application data directory unavailable");
  EXPECT_EQ(orvanta::testing::read_file(log),
            "Desktop startup failed: Application data directory unavailable\n");

  // A folder that does not exist: no file, no further error.
  std::filesystem::path missing = dir / "missing" / "startup.log";
  setenv("ORVANTA_STARTUP_LOG", missing.c_str(), 1);
  write_startup_log("x");
  EXPECT_FALSE(std::filesystem::exists(missing));
  unsetenv("ORVANTA_STARTUP_LOG");
  write_startup_log("x");
}

TEST(StartupLogTest, TheBuiltInConfiguration) {
  CoreConfig config = default_core_config();
  EXPECT_EQ(config.version, "1.1.1");
  EXPECT_EQ(config.build, std::nullopt);
  EXPECT_FALSE(config.service_url.ends_with("/"));
  EXPECT_EQ(config.allow_http, config.service_url.starts_with("http://"));
  // A build for a loopback service is a program of its own on the desktop.
  if (config.allow_http) {
    EXPECT_EQ(config.environment, "loopback");
    EXPECT_EQ(application_id(config), "org.orvanta.desktop-loopback");
    EXPECT_FALSE(registers_link_scheme(config));
  } else {
    EXPECT_EQ(config.environment, "production");
    EXPECT_EQ(application_id(config), "org.orvanta.desktop");
    EXPECT_TRUE(registers_link_scheme(config));
  }
}

TEST(StartupLogTest, TheWebEngineTextNamesWhatIsMissingHereInEveryLanguage) {
  for (text::Language language : text::kAllLanguages) {
    SCOPED_TRACE(static_cast<int>(language));
    const std::string shown = text::translate(language, kWebEngineMissingKey);
    EXPECT_NE(shown.find("WebKitGTK 4.1"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("WebView2"), std::string::npos) << shown;
  }
}

TEST(WakeChannelTest, WakeUpsQueueAndTheChannelClosesWithItsLastSender) {
  WakeChannel channel = WakeChannel::open();
  WakeCallback wake = make_wake_callback(channel.sender);
  (*wake)();
  (*wake)();
  EXPECT_EQ(channel.receiver.wait(), WakeWait::woken);
  EXPECT_EQ(channel.receiver.drain(), 1u);
  EXPECT_EQ(channel.receiver.wait_for(std::chrono::milliseconds(1)), WakeWait::timed_out);

  std::thread sender([s = channel.sender] { s.send(); });
  sender.join();
  EXPECT_EQ(channel.receiver.wait(), WakeWait::woken);
  channel.sender = WakeChannel::open().sender;
  wake.reset();
  EXPECT_EQ(channel.receiver.wait(), WakeWait::closed);
  EXPECT_EQ(channel.receiver.wait_for(std::chrono::hours(1)), WakeWait::closed);
}

TEST(WakeChannelTest, SendingWithoutAReceiverFails) {
  WakeSender sender = [] {
    WakeChannel channel = WakeChannel::open();
    return channel.sender;
  }();
  EXPECT_FALSE(sender.send());
}

}  // namespace
}  // namespace orvanta::app
