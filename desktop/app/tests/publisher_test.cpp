#include "desktop/app/src/publisher.h"

#include <gtest/gtest.h>

#include <deque>

#include "desktop/app/src/closing.h"
#include "desktop/app/tests/shell_fixture.h"

namespace orvanta::app {
namespace {

using std::chrono::milliseconds;

// Wake-ups at scripted times on a fake clock, and an optional time at which
// every sender is gone.
class ScriptedWakes final : public WakeSource {
 public:
  ScriptedWakes(std::vector<int> wake_ms, std::optional<int> close_ms)
      : wakes_(wake_ms.begin(), wake_ms.end()), close_ms_(close_ms) {}

  WakeWait wait() override { return wait_until(std::nullopt); }
  WakeWait wait_for(SteadyDuration timeout) override {
    return wait_until(now_ms_ + std::chrono::duration_cast<milliseconds>(timeout).count());
  }
  void drain() override {
    while (!wakes_.empty() && wakes_.front() <= now_ms_) wakes_.pop_front();
  }
  SteadyTime now() override { return SteadyTime(milliseconds(now_ms_)); }
  long long now_ms() const { return now_ms_; }

 private:
  WakeWait wait_until(std::optional<long long> deadline) {
    if (!wakes_.empty() && (!deadline || wakes_.front() <= *deadline)) {
      now_ms_ = std::max<long long>(now_ms_, wakes_.front());
      wakes_.pop_front();
      return WakeWait::woken;
    }
    if (close_ms_ && (!deadline || *close_ms_ <= *deadline)) {
      now_ms_ = std::max<long long>(now_ms_, *close_ms_);
      return WakeWait::closed;
    }
    // A blocking wait with nothing left to come would never return.
    EXPECT_TRUE(deadline.has_value()) << "the publisher blocks for ever";
    now_ms_ = deadline.value_or(now_ms_);
    return WakeWait::timed_out;
  }

  std::deque<long long> wakes_;
  std::optional<long long> close_ms_;
  long long now_ms_ = 1000;
};

// A shell that notes the fake time of every title and event.
class TimedShell final : public testing::RecordingShell {
 public:
  explicit TimedShell(const ScriptedWakes& clock) : clock_(clock) {}
  void set_title(std::string title, std::function<void()> on_success) override {
    log.push_back(std::to_string(clock_.now_ms()) + " title " + title);
    if (title_works) on_success();
  }
  void emit(std::string event, std::string) override {
    log.push_back(std::to_string(clock_.now_ms()) + " " + event);
  }
  std::vector<std::string> log;

 private:
  const ScriptedWakes& clock_;
};

struct PublisherRun {
  std::vector<std::string> log;
  std::size_t ticks = 0;
};

PublisherRun run_publisher(std::vector<int> wake_ms, std::optional<int> close_ms,
                           const std::function<void(testing::RecordingWorkspace&)>& before = {}) {
  testing::ShellFixture f;
  if (before) before(*f.workspace);
  ScriptedWakes source(std::move(wake_ms), close_ms);
  TimedShell shell(source);
  Publisher publisher(*f.host, shell);
  publisher.run(source);
  PublisherRun run{shell.log, 0};
  for (const std::string& call : f.workspace->calls()) run.ticks += call == "tick()";
  return run;
}

using Log = std::vector<std::string>;

TEST(PublisherTest, OneWakeAfterAQuietPeriodIsPublishedAtOnce) {
  PublisherRun run = run_publisher({1000}, 5000);
  EXPECT_EQ(run.ticks, 1u);
  EXPECT_EQ(run.log, (Log{"1000 title Orvanta", "1000 artwork", "1000 view"}));
}

TEST(PublisherTest, ABurstGivesOneTrailingPublishAtTheEndOfTheInterval) {
  // A publish at 1000, then ten wake-ups within 50 ms.
  PublisherRun run =
      run_publisher({1000, 1005, 1010, 1015, 1020, 1025, 1030, 1035, 1040, 1045, 1050}, 5000);
  EXPECT_LE(run.ticks, 11u);
  EXPECT_EQ(run.log, (Log{"1000 title Orvanta", "1000 artwork", "1000 view", "1100 view"}));
}

TEST(PublisherTest, ASteadyStreamIsPublishedEveryHundredMilliseconds) {
  std::vector<int> wakes;
  for (int t = 1000; t < 1500; t += 10) wakes.push_back(t);
  PublisherRun run = run_publisher(wakes, 5000);
  Log views;
  for (const std::string& line : run.log) {
    if (line.ends_with(" view")) views.push_back(line);
  }
  EXPECT_EQ(views,
            (Log{"1000 view", "1100 view", "1200 view", "1300 view", "1400 view", "1500 view"}));
}

TEST(PublisherTest, AWakeLongAfterTheLastPublishIsNotDelayed) {
  PublisherRun run = run_publisher({1000, 1050, 1400}, 5000);
  EXPECT_EQ(run.log,
            (Log{"1000 title Orvanta", "1000 artwork", "1000 view", "1100 view", "1400 view"}));
}

TEST(PublisherTest, TheChannelClosingPublishesWhatIsOwed) {
  // The wake at 1020 is owed when every sender goes at 1030.
  PublisherRun run = run_publisher({1000, 1020}, 1030);
  EXPECT_EQ(run.log, (Log{"1000 title Orvanta", "1000 artwork", "1000 view", "1030 view"}));
  // Nothing owed: no further publish.
  EXPECT_EQ(run_publisher({1000}, 1030).log.size(), 3u);
}

TEST(PublisherTest, UnchangedArtworkIsEmittedOnceAndTheTitleOnlyWhenItChanges) {
  testing::ShellFixture f;
  testing::RecordingShell shell;
  Publisher publisher(*f.host, shell);
  publisher.publish();
  publisher.publish();
  f.workspace->change([](auto& s) {
    s.view.window_title = "Orvanta - Film";
    s.artwork_fingerprint = 2;
    s.artwork = R"({"generation":"2"})";
  });
  publisher.publish();
  EXPECT_EQ(shell.operations,
            (Log{"title Orvanta", R"(artwork {"generation":""})", R"(view {"screen":"signIn"})",
                 R"(view {"screen":"signIn"})", "title Orvanta - Film",
                 R"(artwork {"generation":"2"})", R"(view {"screen":"signIn"})"}));
}

TEST(PublisherTest, TheDocumentsAreWrittenAfterTheLockIsReleased) {
  testing::ShellFixture f;
  testing::RecordingShell shell;
  std::vector<bool> lock_free;
  f.record_lock_while_writing(lock_free);
  Publisher publisher(*f.host, shell);
  publisher.publish();
  // The artwork and the view.
  EXPECT_EQ(lock_free, (std::vector<bool>{true, true}));
}

TEST(PublisherTest, ATitleThatCouldNotBeSetIsTriedAgainNextTime) {
  testing::ShellFixture f;
  testing::RecordingShell shell;
  shell.title_works = false;  // no window yet
  Publisher publisher(*f.host, shell);
  publisher.publish();
  shell.title_works = true;
  publisher.publish();
  publisher.publish();
  EXPECT_EQ(shell.operations,
            (Log{"title Orvanta", R"(artwork {"generation":""})", R"(view {"screen":"signIn"})",
                 "title Orvanta", R"(view {"screen":"signIn"})", R"(view {"screen":"signIn"})"}));
}

TEST(PublisherTest, ThrottleRemainingTime) {
  PublishThrottle throttle;
  SteadyTime t0(milliseconds(5000));
  EXPECT_EQ(throttle.remaining(t0), SteadyDuration::zero());
  throttle.published(t0);
  EXPECT_EQ(throttle.remaining(t0 + milliseconds(30)), milliseconds(70));
  EXPECT_EQ(throttle.remaining(t0 + milliseconds(100)), SteadyDuration::zero());
  EXPECT_EQ(throttle.remaining(t0 + milliseconds(250)), SteadyDuration::zero());
  // A clock that seems to run backwards counts as no time elapsed.
  EXPECT_EQ(throttle.remaining(t0 - milliseconds(30)), milliseconds(100));
}

TEST(PublisherTest, TickClosesTheWindowWhenReadyAndNoPickerIsOpen) {
  struct Case {
    bool ready;
    bool dialog;
    bool closes;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    testing::ShellFixture f;
    f.workspace->change([&](auto& s) { s.close_ready = c.ready; });
    f.host->dialog_open() = c.dialog;
    tick_workspace(*f.host, f.shell);
    EXPECT_EQ(f.workspace->calls(), Log{"tick()"});
    EXPECT_EQ(f.shell.operations, c.closes ? Log{"close"} : Log{});
  }
}

}  // namespace
}  // namespace orvanta::app
