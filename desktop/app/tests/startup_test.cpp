#include "desktop/app/src/startup.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Runs the start's hold on `data` in a child with its user data folder at
// `data_home` (GLib reads XDG_DATA_HOME once per process). With
// `keep_running` the child keeps its hold until it is killed, and its id
// comes back once the hold is taken; otherwise once the child has ended.
pid_t start_copy(const std::filesystem::path& data_home, const std::filesystem::path& data,
                 const CoreConfig& config, bool keep_running) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    auto hold = hold_data_folder(data, config);
    const char byte = hold ? 'y' : 'n';
    (void)!write(ready[1], &byte, 1);
    while (keep_running) pause();
    _exit(0);
  }
  char byte = 0;
  const bool held = read(ready[0], &byte, 1) == 1 && byte == 'y';
  close(ready[0]);
  close(ready[1]);
  if (!keep_running) waitpid(child, nullptr, 0);
  return held ? child : -1;
}

// A write cut short (the program killed) leaves its temporary file: a start
// that finds no other copy of the program running on its data folder,
// whatever bus that copy is on, removes those of the workspace's files and,
// for the build that registers its links, of its desktop entry; no other
// file, and no folder or link of the same name. While another copy runs
// the same files may be its writes under way: they stay.
TEST(StartupSweepTest, TheTemporaryFilesOfCutWritesOfTheProgramsOwnFilesGo) {
  namespace fs = std::filesystem;
  CoreConfig production;
  production.environment = "production";
  CoreConfig loopback;
  loopback.environment = std::string(kLoopbackEnvironment);
  const std::string entry = application_id(production) + ".desktop";
  const std::string left[] = {"account.json.tmp-Ab3xY9", "preferences.json.tmp-000000",
                              "sent_again.json.tmp-zzzzzz", "pending_revocations.json.tmp-ABCDEF"};
  const std::string kept[] = {
      "account.json",
      "preferences.json.tmp",
      "preferences.json.tmp-abc",
      "sent_again.json.tmp-abcdefg",
      "account.json.tmp-ab_def",
      "notes.json.tmp-ABCDEF",
      // A transfer's: removed when the transfer is taken up, under its lock.
      "aaaaaaaa-0000-4000-8000-00000000000a.download.json.tmp-ABCDEF",
      "aaaaaaaa-0000-4000-8000-00000000000a.status.json.tmp-ABCDEF",
  };
  const std::string entry_kept[] = {entry, entry + ".tmp-ab", "org.other.desktop.tmp-ABCDEF"};
  struct Case {
    const char* name;
    CoreConfig config;
    bool another_copy_runs;
  };
  for (const Case& c : {Case{"production", production, false}, Case{"loopback", loopback, false},
                        Case{"production beside a running copy", production, true}}) {
    SCOPED_TRACE(c.name);
    orvanta::testing::TempDir dir;
    const fs::path data = dir / "data" / "Orvanta";
    const fs::path applications = dir / "data" / "applications";
    fs::create_directories(data);
    fs::create_directories(applications);
    const pid_t running = c.another_copy_runs ? start_copy(dir / "data", data, c.config, true) : 0;
    ASSERT_NE(running, -1);
    for (const auto& file : left) orvanta::testing::write_file(data / file, "{}");
    for (const auto& file : kept) orvanta::testing::write_file(data / file, "{}");
    orvanta::testing::write_file(applications / (entry + ".tmp-Ab3xY9"), "[Desktop Entry]");
    for (const auto& file : entry_kept) orvanta::testing::write_file(applications / file, "x");
    fs::create_directory(data / "account.json.tmp-FOLDER");
    orvanta::testing::write_file(dir / "elsewhere", "x");
    fs::create_symlink(dir / "elsewhere", data / "preferences.json.tmp-LINKED");

    EXPECT_NE(start_copy(dir / "data", data, c.config, false), -1);
    if (running > 0) {
      kill(running, SIGKILL);
      waitpid(running, nullptr, 0);
    }

    const bool swept = !c.another_copy_runs;
    const bool entry_swept = swept && registers_link_scheme(c.config);
    for (const auto& file : left) EXPECT_EQ(fs::exists(data / file), !swept) << file;
    for (const auto& file : kept) EXPECT_TRUE(fs::exists(data / file)) << file;
    EXPECT_EQ(fs::exists(applications / (entry + ".tmp-Ab3xY9")), !entry_swept);
    for (const auto& file : entry_kept) EXPECT_TRUE(fs::exists(applications / file)) << file;
    EXPECT_TRUE(fs::is_directory(data / "account.json.tmp-FOLDER"));
    EXPECT_TRUE(fs::is_symlink(data / "preferences.json.tmp-LINKED"));
    EXPECT_TRUE(fs::exists(dir / "elsewhere"));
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
