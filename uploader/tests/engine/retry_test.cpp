#include "uploader/src/engine/retry.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta::engine {
namespace {

using namespace std::chrono_literals;

EngineFailure offline() {
  return base::Failure::of(NetworkError{NetworkIssue::Offline, "dns error"});
}

// One request's loop with a scripted sequence of outcomes, an injected clock
// and a pause flag the test may raise during a sleep.
struct Harness {
  RetryPolicy policy = RetryPolicy::standard();
  std::atomic<bool> paused{false};
  PauseCheck pause = pause_check_for(paused);
  std::vector<RetryNotice> notices;
  RetryObserver observe = [this](const RetryNotice& n) { notices.push_back(n); };
  base::ManualClock clock;
  int tries = 0;

  // Fails with `failures[i]` at try i; succeeds with the try count after.
  EngineResult<int> run(const std::vector<EngineFailure>& failures) {
    NetworkWaits waits{policy, pause, observe, clock};
    return retry_on_network(waits, [&]() -> EngineResult<int> {
      const int index = tries++;
      if (index < static_cast<int>(failures.size())) return base::fail(failures[index]);
      return tries;
    });
  }

  std::string notice_log() const {
    std::string out;
    for (const auto& n : notices) {
      if (const auto* w = std::get_if<RetryNotice::Waiting>(&n.value)) {
        out += "waiting(" + std::to_string(w->retry_in.count() / 1000) + "," +
               std::to_string(w->waited.count() / 1000) + "," +
               std::string(issue_json_value(w->issue)) + ") ";
      } else {
        out += "restored(" +
               std::to_string(std::get<RetryNotice::Restored>(n.value).waited.count() / 1000) +
               ") ";
      }
    }
    return out;
  }
};

TEST(RetryOnNetwork, WaitsAndNotifiesBySchedule) {
  struct Case {
    int network_failures;
    std::string notices;
    std::chrono::seconds slept;
  };
  const Case cases[] = {
      {0, "", 0s},
      {1, "", 1s},
      {2, "", 3s},
      {3, "waiting(5,3,offline) restored(8) ", 8s},
      {8,
       "waiting(5,3,offline) waiting(10,8,offline) waiting(20,18,offline) "
       "waiting(40,38,offline) waiting(60,78,offline) waiting(60,138,offline) restored(198) ",
       198s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.network_failures);
    Harness h;
    auto r = h.run(std::vector<EngineFailure>(c.network_failures, offline()));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.network_failures + 1);
    EXPECT_EQ(h.notice_log(), c.notices);
    EXPECT_EQ(h.clock.total_slept(), c.slept);
    // Every wait is cut in slices of at most 200 ms.
    for (auto slice : h.clock.sleeps()) EXPECT_LE(slice, 200ms);
  }
}

TEST(RetryOnNetwork, ReportsTheIssueOfEachFailure) {
  Harness h;
  const EngineFailure blocked = http_status_error(407, "");
  const EngineFailure busy = http_status_error(503, "\"busy\"");
  ASSERT_TRUE(h.run({offline(), offline(), blocked, busy}));
  EXPECT_EQ(h.notice_log(), "waiting(5,3,blocked) waiting(10,8,unreachable) restored(18) ");
}

TEST(RetryOnNetwork, OtherFailuresEndTheLoopAtOnce) {
  const EngineFailure server_error = http_status_error(500, "");
  struct Case {
    std::vector<EngineFailure> failures;
    int tries;
    std::string notices;
  };
  const Case cases[] = {
      {{server_error}, 1, ""},
      {{base::Failure::message("Invalid receiver response")}, 1, ""},
      // After a Waiting: returned unchanged, no Restored.
      {{offline(), offline(), offline(), server_error}, 4, "waiting(5,3,offline) "},
  };
  for (const auto& c : cases) {
    Harness h;
    auto r = h.run(c.failures);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.failures.back().text());
    EXPECT_EQ(h.tries, c.tries);
    EXPECT_EQ(h.notice_log(), c.notices);
  }
}

TEST(RetryOnNetwork, PauseBeforeTheFirstTryMakesNoTry) {
  Harness h;
  h.paused = true;
  auto r = h.run({});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is<PauseRequested>());
  EXPECT_EQ(h.tries, 0);
}

TEST(RetryOnNetwork, PauseDuringAWaitEndsWithinOneSlice) {
  Harness h;
  // The fourth failure waits 10 s; the pause comes 1 s into that wait.
  const std::size_t sleeps_before = (1000 + 2000 + 5000 + 1000) / 200;
  h.clock.on_sleep([&](std::size_t count) {
    if (count == sleeps_before) h.paused = true;
  });
  auto r = h.run(std::vector<EngineFailure>(10, offline()));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is<PauseRequested>());
  EXPECT_EQ(h.tries, 4);
  EXPECT_EQ(h.clock.sleeps().size(), sleeps_before);
  EXPECT_EQ(h.notice_log(), "waiting(5,3,offline) waiting(10,8,offline) ");
}

TEST(RetryOnNetwork, VoidRequestsAndTheCountStartsAgainPerCall) {
  Harness h;
  NetworkWaits waits{h.policy, h.pause, h.observe, h.clock};
  int calls = 0;
  auto flaky = [&]() -> EngineResult<void> {
    if (++calls % 2 == 1) return base::fail(offline());
    return {};
  };
  ASSERT_TRUE(retry_on_network(waits, flaky));
  ASSERT_TRUE(retry_on_network(waits, flaky));
  // Each call waited only its own first delay.
  EXPECT_EQ(h.clock.total_slept(), 2s);
}

TEST(RetryNoticeSeconds, RoundsDownButWaitsAtLeastOneSecond) {
  EXPECT_EQ(retry_in_secs(0ms), 1u);
  EXPECT_EQ(retry_in_secs(999ms), 1u);
  EXPECT_EQ(retry_in_secs(5s), 5u);
  EXPECT_EQ(waited_secs(0ms), 0u);
  EXPECT_EQ(waited_secs(3999ms), 3u);
}

TEST(WaitUnlessPaused, SlicesAndChecksBeforeEachSlice) {
  base::ManualClock clock;
  int checks = 0;
  PauseCheck counting = [&]() -> EngineResult<void> {
    ++checks;
    return {};
  };
  ASSERT_TRUE(wait_unless_paused(2s, counting, clock));
  EXPECT_EQ(clock.sleeps().size(), 10u);
  EXPECT_EQ(checks, 10);
  ASSERT_TRUE(wait_unless_paused(50ms, counting, clock));
  EXPECT_EQ(clock.sleeps().back(), 50ms);
  std::atomic<bool> flag{true};
  EXPECT_FALSE(wait_unless_paused(8s, pause_check_for(flag), clock));
}

}  // namespace
}  // namespace orvanta::engine
