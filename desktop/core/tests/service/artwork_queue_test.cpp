#include "desktop/core/src/service/artwork_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace orvanta::service {
namespace {

// Jobs that note when they start and then wait until they are let through.
// Their record is shared with the jobs, which may end after the test.
class HeldJobs {
 public:
  // Job `name`, of `host` (empty: a host of its own); once let through it
  // tells that its host answered or not as `answer` says.
  ArtworkQueue::Job job(int name, ArtworkQueue::Shown shown = nullptr, std::string host = "",
                        HostAnswer answer = HostAnswer::answered) {
    if (host.empty()) host = "https://own" + std::to_string(100 + name);
    ArtworkQueue::Job job;
    job.run = [record = record_, name, answer] {
      std::unique_lock lock(record->mutex);
      record->started.push_back(name);
      record->changed.notify_all();
      record->changed.wait(lock,
                           [&] { return record->all_through || record->through.contains(name); });
      ++record->ended;
      record->changed.notify_all();
      return answer;
    };
    job.host = std::move(host);
    job.shown = std::move(shown);
    return job;
  }
  void let_through(int name) {
    std::lock_guard lock(record_->mutex);
    record_->through.insert(name);
    record_->changed.notify_all();
  }
  void let_all_through() {
    std::lock_guard lock(record_->mutex);
    record_->all_through = true;
    record_->changed.notify_all();
  }
  // The jobs started, in order, once there are `count` of them; what there
  // is when they are still fewer after ten seconds.
  std::vector<int> started(std::size_t count) const {
    std::unique_lock lock(record_->mutex);
    record_->changed.wait_for(lock, std::chrono::seconds(10),
                              [&] { return record_->started.size() >= count; });
    return record_->started;
  }
  // Whether `count` jobs have ended within ten seconds.
  bool ended(std::size_t count) const {
    std::unique_lock lock(record_->mutex);
    return record_->changed.wait_for(lock, std::chrono::seconds(10),
                                     [&] { return record_->ended >= count; });
  }

 private:
  struct Record {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> started;
    std::set<int> through;
    bool all_through = false;
    std::size_t ended = 0;
  };
  std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

std::shared_ptr<std::atomic<bool>> flag(bool shown) {
  return std::make_shared<std::atomic<bool>>(shown);
}

// Jobs that two workers took at once note their start in either order.
std::vector<int> in_order(std::vector<int> names) {
  std::ranges::sort(names);
  return names;
}

// Lets through the jobs of `steps` one after the other, once the job let
// through before has been replaced: each (job let through, job expected to
// start in its place), `started` having started before.
void expect_started_as_freed(HeldJobs& jobs, std::span<const std::pair<int, int>> steps,
                             std::size_t started) {
  for (const auto& [freed, next] : steps) {
    SCOPED_TRACE("job " + std::to_string(freed) + " ended");
    jobs.let_through(freed);
    const std::vector<int> all = jobs.started(++started);
    ASSERT_EQ(all.size(), started);
    EXPECT_EQ(all.back(), next);
  }
}

// True once the queue has no job waiting and no worker, within ten seconds.
bool drained(const ArtworkQueue& queue) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (queue.waiting() != 0 || queue.workers() != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(ArtworkQueueTest, RunsAtMostItsBackgroundWorkersAtOnceInOrderOfArrival) {
  ArtworkQueue queue({.background = 2, .screen = 1});
  HeldJobs jobs;
  for (int n = 0; n < 5; ++n) queue.submit(jobs.job(n));
  EXPECT_EQ(in_order(jobs.started(2)), (std::vector<int>{0, 1}));
  EXPECT_EQ(queue.workers(), 2u);
  EXPECT_EQ(queue.waiting(), 3u);
  jobs.let_through(1);
  EXPECT_EQ(jobs.started(3).back(), 2);
  EXPECT_EQ(queue.waiting(), 2u);
  jobs.let_all_through();
  EXPECT_TRUE(jobs.ended(5));
  EXPECT_TRUE(drained(queue));
  const std::vector<int> started = jobs.started(5);
  EXPECT_EQ(in_order({started.begin() + 3, started.end()}), (std::vector<int>{3, 4}));
}

// With the background workers held by jobs 0 and 1 and job 2 waiting, the
// job of the shown screen starts at once on a worker of its own, whether it
// was shown when queued or became shown while it waited; a screen worker
// then takes no other job.
TEST(ArtworkQueueTest, TheShownScreensJobsNeverWaitBehindTheOthers) {
  struct Case {
    const char* name;
    bool shown_when_queued;
  };
  const Case cases[] = {{"shown when queued", true}, {"shown while it waits", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtworkQueue queue({.background = 2, .screen = 1});
    HeldJobs jobs;
    for (int n = 0; n < 3; ++n) queue.submit(jobs.job(n));
    ASSERT_EQ(in_order(jobs.started(2)), (std::vector<int>{0, 1}));
    const auto shown = flag(c.shown_when_queued);
    queue.submit(jobs.job(3, shown));
    if (!c.shown_when_queued) {
      EXPECT_EQ(queue.workers(), 2u);
      EXPECT_EQ(queue.waiting(), 2u);
      *shown = true;
      queue.reconsider();
    }
    EXPECT_EQ(jobs.started(3).back(), 3);
    EXPECT_EQ(queue.workers(), 3u);

    jobs.let_through(3);
    EXPECT_TRUE(jobs.ended(1));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (queue.workers() != 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    EXPECT_EQ(queue.workers(), 2u);
    EXPECT_EQ(queue.waiting(), 1u);  // job 2, which is no screen's
    jobs.let_all_through();
    EXPECT_TRUE(jobs.ended(4));
    EXPECT_TRUE(drained(queue));
  }
}

TEST(ArtworkQueueTest, AFreedBackgroundWorkerTakesTheShownScreensJobsFirst) {
  ArtworkQueue queue({.background = 1, .screen = 0});
  HeldJobs jobs;
  queue.submit(jobs.job(0));
  ASSERT_EQ(jobs.started(1), (std::vector<int>{0}));
  queue.submit(jobs.job(1));
  queue.submit(jobs.job(2, flag(true)));
  queue.submit(jobs.job(3, flag(false)));
  jobs.let_all_through();
  EXPECT_TRUE(jobs.ended(4));
  EXPECT_EQ(jobs.started(4), (std::vector<int>{0, 2, 1, 3}));
  EXPECT_TRUE(drained(queue));
}

TEST(ArtworkQueueTest, ClosingDropsTheWaitingJobsUnrunAndLetsTheRunningOneEnd) {
  HeldJobs jobs;
  std::weak_ptr<int> kept_by_waiting;
  {
    ArtworkQueue queue({.background = 1, .screen = 1});
    queue.submit(jobs.job(0));
    ASSERT_EQ(jobs.started(1), (std::vector<int>{0}));
    auto witness = std::make_shared<int>(0);
    kept_by_waiting = witness;
    auto kept = jobs.job(1);
    kept.run = [witness, run = std::move(kept.run)] { return run(); };
    queue.submit(std::move(kept));
    queue.submit(jobs.job(2, flag(false)));
  }
  EXPECT_TRUE(kept_by_waiting.expired());
  jobs.let_all_through();
  EXPECT_TRUE(jobs.ended(1));
  EXPECT_EQ(jobs.started(1), (std::vector<int>{0}));
}

// Six jobs of one host take every background worker while no other host's
// job waits. Two jobs of another host then wait, and each worker that comes
// free takes the host that runs the fewest: the other host's two first,
// then the first host's again.
TEST(ArtworkQueueTest, AHostAloneTakesEveryBackgroundWorkerAndSharesThemWhenOthersWait) {
  ArtworkQueue queue({.background = 4, .screen = 1});
  HeldJobs jobs;
  for (int n = 0; n < 6; ++n) queue.submit(jobs.job(n, nullptr, "https://one"));
  EXPECT_EQ(in_order(jobs.started(4)), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(queue.workers(), 4u);
  for (int n = 10; n < 12; ++n) queue.submit(jobs.job(n, nullptr, "https://other"));
  EXPECT_EQ(queue.waiting(), 4u);
  const std::pair<int, int> freed_then_started[] = {{0, 10}, {1, 11}, {2, 4}, {10, 5}};
  expect_started_as_freed(jobs, freed_then_started, 4);
  jobs.let_all_through();
  EXPECT_TRUE(jobs.ended(8));
  EXPECT_TRUE(drained(queue));
}

// Host S fills the four workers with jobs 0 to 3, which end without answer;
// host O's jobs 10 to 15 wait. While O's jobs wait, S runs one job at a time
// once it is known silent, though it runs fewer than O; once job 4 of S
// answers, S takes its share again. No job of S is left unrun.
TEST(ArtworkQueueTest, AHostThatDidNotAnswerRunsOneJobAtATimeWhileOthersWait) {
  ArtworkQueue queue({.background = 4, .screen = 1});
  HeldJobs jobs;
  const std::string silent = "https://silent";
  for (int n = 0; n < 4; ++n) {
    queue.submit(jobs.job(n, nullptr, silent, HostAnswer::unanswered));
  }
  for (int n = 4; n < 8; ++n) queue.submit(jobs.job(n, nullptr, silent));
  ASSERT_EQ(in_order(jobs.started(4)), (std::vector<int>{0, 1, 2, 3}));
  for (int n = 10; n < 16; ++n) queue.submit(jobs.job(n, nullptr, "https://other"));
  const std::pair<int, int> freed_then_started[] = {
      {0, 10},   // S runs 3, O none
      {1, 11},   // S runs 2, O 1
      {2, 12},   // S runs 1 and is silent: O, though it runs 2
      {3, 4},    // S runs none: one of its jobs
      {10, 13},  // S runs 1 and is still silent: O, though it runs 2
      {4, 5},    // S answered, runs none
      {11, 6},   // S runs 1 and answers again: S, which runs fewer than O
  };
  expect_started_as_freed(jobs, freed_then_started, 4);
  jobs.let_all_through();
  EXPECT_TRUE(jobs.ended(14));
  EXPECT_EQ(jobs.started(14).size(), 14u);
  EXPECT_TRUE(drained(queue));
}

// The fetches of one host that answers most addresses, played by jobs: a
// prompt one ends at once, answered; a refused one ends at once without
// answer; a hanging one ends without answer, and a late one answered, once
// `until` jobs have ended, or as soon as every background worker runs a
// hanging or late one (a time-out that passes while nothing else runs).
// Their record is shared with the jobs, which may end after the test.
class OneHostJobs {
 public:
  enum class Fate : std::uint8_t { prompt, refused, hangs, late };

  explicit OneHostJobs(std::size_t workers) : record_(std::make_shared<Record>(workers)) {}

  ArtworkQueue::Job job(std::size_t name, Fate fate, std::size_t until) {
    {
      std::lock_guard lock(record_->mutex);
      if (record_->runs.size() <= name) record_->runs.resize(name + 1, 0);
    }
    ArtworkQueue::Job job;
    job.host = "https://images";
    job.run = [record = record_, name, fate, until] {
      std::unique_lock lock(record->mutex);
      ++record->runs[name];
      if (fate == Fate::hangs || fate == Fate::late) {
        const std::size_t round = record->time_outs;
        if (++record->held == record->workers) ++record->time_outs;
        record->changed.notify_all();
        record->changed.wait(lock, [&] {
          return record->ended >= until || record->time_outs > round || record->let_go;
        });
        --record->held;
      }
      ++record->ended;
      record->changed.notify_all();
      return fate == Fate::prompt || fate == Fate::late ? HostAnswer::answered
                                                        : HostAnswer::unanswered;
    };
    return job;
  }
  // How many times each job ran, once `count` have ended or after ten
  // seconds.
  std::vector<int> runs(std::size_t count) const {
    std::unique_lock lock(record_->mutex);
    record_->changed.wait_for(lock, std::chrono::seconds(10),
                              [&] { return record_->ended >= count; });
    return record_->runs;
  }
  void let_go() {
    std::lock_guard lock(record_->mutex);
    record_->let_go = true;
    record_->changed.notify_all();
  }

 private:
  struct Record {
    explicit Record(std::size_t most) : workers(most) {}
    const std::size_t workers;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> runs;  // by job
    std::size_t ended = 0;
    std::size_t held = 0;  // hanging or late jobs that run
    std::size_t time_outs = 0;
    bool let_go = false;
  };
  std::shared_ptr<Record> record_;
};

// Two hundred fetches of one host, a few of which fail or answer late: each
// is asked once, those that do not answer as well, so that every poster the
// host answers arrives.
TEST(ArtworkQueueTest, EveryFetchOfAHostThatAnswersMostAddressesIsAsked) {
  using Fate = OneHostJobs::Fate;
  constexpr std::size_t kJobs = 200;
  constexpr std::size_t kWorkers = 4;
  struct Odd {
    std::size_t job;
    Fate fate;
    std::size_t until;  // jobs ended, for a hanging or late one
  };
  struct Case {
    const char* name;
    std::vector<Odd> odd;
  };
  constexpr std::size_t kTimeOut = SIZE_MAX;  // ends once every worker hangs
  std::vector<Odd> slow_start;
  for (std::size_t n = 0; n < 2 * kWorkers; ++n) slow_start.push_back({n, Fate::hangs, kTimeOut});
  const Case cases[] = {
      {"the first address hangs", {{0, Fate::hangs, 100}}},
      {"an address in the middle hangs", {{100, Fate::hangs, 150}}},
      {"the first two hang", {{0, Fate::hangs, 100}, {1, Fate::hangs, 100}}},
      {"one in fifty hangs",
       {{0, Fate::hangs, 40},
        {50, Fate::hangs, 90},
        {100, Fate::hangs, 140},
        {150, Fate::hangs, 190}}},
      {"one answers late", {{0, Fate::late, 150}}},
      {"a connection is refused once", {{10, Fate::refused, 0}}},
      {"slow for its first fetches, then prompt", slow_start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArtworkQueue queue({.background = kWorkers, .screen = 1});
    OneHostJobs jobs(kWorkers);
    for (std::size_t n = 0; n < kJobs; ++n) {
      const auto odd = std::ranges::find(c.odd, n, &Odd::job);
      queue.submit(odd == c.odd.end() ? jobs.job(n, Fate::prompt, 0)
                                      : jobs.job(n, odd->fate, odd->until));
    }
    const std::vector<int> runs = jobs.runs(kJobs);
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(runs, 1)), kJobs)
        << "of the jobs ran once";
    jobs.let_go();
    EXPECT_TRUE(drained(queue));
  }
}

// A job whose result would be dropped is not run when a worker comes to it;
// drop_unwanted lets go of such jobs at once.
TEST(ArtworkQueueTest, AJobNoLongerWantedIsDroppedUnrun) {
  ArtworkQueue queue({.background = 1, .screen = 1});
  HeldJobs jobs;
  const auto wanted = std::make_shared<std::atomic<bool>>(true);
  const auto unless_dropped = [&](ArtworkQueue::Job job) {
    job.wanted = [wanted] { return wanted->load(); };
    return job;
  };
  queue.submit(jobs.job(0));
  ASSERT_EQ(jobs.started(1), (std::vector<int>{0}));
  queue.submit(unless_dropped(jobs.job(1)));
  queue.submit(jobs.job(2));
  auto witness = std::make_shared<int>(0);
  std::weak_ptr<int> kept_by_waiting = witness;
  auto held = unless_dropped(jobs.job(3));
  held.run = [witness = std::move(witness), run = std::move(held.run)] { return run(); };
  queue.submit(std::move(held));
  *wanted = false;
  queue.drop_unwanted();
  EXPECT_TRUE(kept_by_waiting.expired());
  EXPECT_EQ(queue.waiting(), 1u);
  jobs.let_all_through();
  EXPECT_TRUE(jobs.ended(2));
  EXPECT_TRUE(drained(queue));
  EXPECT_EQ(jobs.started(2), (std::vector<int>{0, 2}));
}

// Job A runs on the only screen worker when another screen is shown: B,
// the new screen's, starts at once on a worker of its own. Shown quickly
// after B, C waits (two screen workers at most) until A's worker is free.
TEST(ArtworkQueueTest, AScreenWorkerWhoseJobIsNoLongerShownLeavesItsPlace) {
  ArtworkQueue queue({.background = 0, .screen = 1});
  HeldJobs jobs;
  const auto a = flag(true);
  const auto b = flag(true);
  const auto c = flag(true);
  queue.submit(jobs.job(0, a));
  ASSERT_EQ(jobs.started(1), (std::vector<int>{0}));
  *a = false;
  queue.submit(jobs.job(1, b));
  EXPECT_EQ(jobs.started(2), (std::vector<int>{0, 1}));
  EXPECT_EQ(queue.workers(), 2u);
  *b = false;
  queue.submit(jobs.job(2, c));
  EXPECT_EQ(queue.workers(), 2u);
  EXPECT_EQ(queue.waiting(), 1u);
  jobs.let_through(0);
  EXPECT_EQ(jobs.started(3), (std::vector<int>{0, 1, 2}));
  jobs.let_all_through();
  EXPECT_TRUE(jobs.ended(3));
  EXPECT_TRUE(drained(queue));
}

TEST(ArtworkQueueTest, AJobsLaneIsTheScreensWhileItsFlagSaysShown) {
  const auto shown = flag(false);
  EXPECT_EQ(lane_of(nullptr), ArtworkLane::list);
  EXPECT_EQ(lane_of(shown), ArtworkLane::list);
  *shown = true;
  EXPECT_EQ(lane_of(shown), ArtworkLane::screen);
}

}  // namespace
}  // namespace orvanta::service
