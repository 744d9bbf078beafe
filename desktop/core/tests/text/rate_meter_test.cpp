#include "desktop/core/src/text/rate_meter.h"

#include <gtest/gtest.h>

#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::text {
namespace {

using namespace std::chrono_literals;
using testing::ScopedLanguage;
using Instant = RateMeter::Clock::time_point;

const Instant t0 = Instant{} + 1000s;

TEST(RateMeter, IgnoresSamplesUntilStarted) {
  RateMeter meter;
  meter.sample(1'000, t0);
  meter.sample(2'000'000, t0 + 1s);
  EXPECT_FALSE(meter.has_rate());
  EXPECT_EQ(remaining_time(meter, 10), std::nullopt);
}

TEST(RateMeter, FirstSampleAfterStartIsTheAverageThenSmoothed) {
  RateMeter meter;
  meter.start(t0);
  meter.sample(4'000'000, t0 + 2s);  // 2 MB/s since the start, unsmoothed
  ASSERT_TRUE(meter.has_rate());
  EXPECT_DOUBLE_EQ(meter.rate(), 2e6);
  meter.sample(8'000'000, t0 + 3s);  // 4 MB/s over the last second
  EXPECT_DOUBLE_EQ(meter.rate(), 0.3 * 4e6 + 0.7 * 2e6);
}

// 40 of 100 GB already on disk when a download resumes: they are no bytes
// of this run, so the estimate follows what the run itself moves.
TEST(RateMeter, AResumedRunCountsOnlyWhatItMoves) {
  RateMeter meter;
  meter.start_resumed(t0);
  meter.sample(40'000'000'000, t0 + 1s);
  EXPECT_FALSE(meter.has_rate());
  meter.sample(40'010'000'000, t0 + 2s);  // 10 MB in the second that followed
  ASSERT_TRUE(meter.has_rate());
  EXPECT_DOUBLE_EQ(meter.rate(), 1e7);
  // 60 GB at 10 MB/s: 6000 s, not "less than a minute".
  EXPECT_EQ(remaining_time(meter, 60'000'000'000), std::chrono::nanoseconds(6000s));
}

TEST(RateMeter, IgnoresTooCloseOrNonGrowingSamples) {
  RateMeter meter;
  meter.start(t0);
  meter.sample(1'000'000, t0 + 1s);
  const double rate = meter.rate();
  meter.sample(9'000'000, t0 + 1s + 999us);  // within 1 ms of the last sample
  meter.sample(1'000'000, t0 + 5s);          // no growth
  meter.sample(500'000, t0 + 6s);            // shrank
  EXPECT_DOUBLE_EQ(meter.rate(), rate);
  // The last accepted sample stayed (1 s, 1 MB): 2 MB more over 1 s more.
  meter.sample(3'000'000, t0 + 2s);
  EXPECT_DOUBLE_EQ(meter.rate(), 0.3 * 2e6 + 0.7 * rate);
}

TEST(RateMeter, ClockGoingBackwardsGivesNoSample) {
  RateMeter meter;
  meter.start(t0);
  meter.sample(1'000'000, t0 + 2s);
  meter.sample(2'000'000, t0 + 1s);  // earlier than the last sample: dt counts as 0
  EXPECT_DOUBLE_EQ(meter.rate(), 5e5);
}

TEST(RateMeter, RestartForgetsTheRate) {
  RateMeter meter;
  meter.start(t0);
  meter.sample(10'000'000, t0 + 1s);
  meter.start(t0 + 10s);
  EXPECT_FALSE(meter.has_rate());
  EXPECT_EQ(remaining_time(meter, 1), std::nullopt);
  meter.sample(3'000'000, t0 + 13s);  // counted from zero bytes at the restart
  EXPECT_DOUBLE_EQ(meter.rate(), 1e6);
}

TEST(RemainingTime, FromTheMetersRate) {
  RateMeter meter;
  EXPECT_EQ(remaining_time(meter, 0), 0ns);  // nothing left, even without a rate
  meter.start(t0);
  EXPECT_EQ(remaining_time(meter, 0), 0ns);
  EXPECT_EQ(remaining_time(meter, 1), std::nullopt);
  meter.sample(2'000'000, t0 + 1s);
  EXPECT_EQ(remaining_time(meter, 5'000'000), 2500ms);
  EXPECT_EQ(remaining_time(meter, 1), 500ns);
}

TEST(RemainingTime, CappedAtTenYears) {
  RateMeter meter;
  meter.start(t0);
  meter.sample(1, t0 + 1'000'000'000s);  // 1e-9 bytes per second
  ASSERT_TRUE(meter.has_rate());
  EXPECT_EQ(remaining_time(meter, 1), std::chrono::seconds(315'360'000));
  EXPECT_EQ(remaining_time(meter, std::numeric_limits<std::uint64_t>::max()),
            std::chrono::seconds(315'360'000));
}

TEST(RemainingTimeText, InEnglish) {
  const ScopedLanguage english(Language::en);
  struct Case {
    std::optional<std::chrono::nanoseconds> remaining;
    const char* expected;
  };
  const Case cases[] = {
      {std::nullopt, "calculating…"},
      {0ns, "less than a minute"},
      {59s + 999ms, "less than a minute"},  // only whole seconds count
      {60s, "about 1 min"},
      {61s, "about 2 min"},  // minutes rounded up
      {120s, "about 2 min"},
      {3599s, "about 60 min"},
      {3600s, "about 1 h 00 min"},
      {3725s, "about 1 h 02 min"},  // rounded down
      {7199s, "about 1 h 59 min"},
      {std::chrono::seconds(315'360'000), "about 87600 h 00 min"},
      {-5s, "less than a minute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(remaining_time_text(c.remaining), c.expected);
  }
}

}  // namespace
}  // namespace orvanta::text
