#include "desktop/core/src/service/artwork_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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
    job.give_up = [record = record_, name] {
      std::lock_guard lock(record->mutex);
      record->given_up.push_back(name);
      record->changed.notify_all();
    };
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
  // The jobs given up, in order, once there are `count` of them; what there
  // is when they are still fewer after ten seconds.
  std::vector<int> given_up(std::size_t count) const {
    std::unique_lock lock(record_->mutex);
    record_->changed.wait_for(lock, std::chrono::seconds(10),
                              [&] { return record_->given_up.size() >= count; });
    return record_->given_up;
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
    std::vector<int> given_up;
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

// Six jobs of one host and two of another: the first host takes two of the
// four workers, the other host's jobs start at once on the rest.
TEST(ArtworkQueueTest, OneHostTakesAtMostHalfTheBackgroundWorkers) {
  ArtworkQueue queue({.background = 4, .screen = 1});
  HeldJobs jobs;
  for (int n = 0; n < 6; ++n) queue.submit(jobs.job(n, nullptr, "https://slow"));
  for (int n = 10; n < 12; ++n) queue.submit(jobs.job(n, nullptr, "https://other"));
  EXPECT_EQ(in_order(jobs.started(4)), (std::vector<int>{0, 1, 10, 11}));
  EXPECT_EQ(queue.workers(), 4u);
  EXPECT_EQ(queue.waiting(), 4u);
  jobs.let_all_through();
  EXPECT_TRUE(jobs.ended(8));
  EXPECT_TRUE(drained(queue));
}

// Jobs 1 and 2 wait for the silent host while two other hosts hold both
// workers; job 0 of the silent host then begins, and job 3 is queued while
// it runs (with nothing to tell when it gives up), then job 4 of another
// host. When job 0 ends without answer, 1, 2 and 3 give up unrun, and job 4
// still runs; when it ends answered, all run.
TEST(ArtworkQueueTest, AHostThatDidNotAnswerEndsItsWaitingJobs) {
  struct Case {
    HostAnswer answer;
    std::vector<int> given_up;
    std::vector<int> started_after;
  };
  const Case cases[] = {
      {HostAnswer::unanswered, {1, 2}, {4}},
      {HostAnswer::answered, {}, {4, 1, 2, 3}},  // the hosts in turn
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer == HostAnswer::answered ? "answered" : "unanswered");
    ArtworkQueue queue({.background = 2, .screen = 1});
    HeldJobs jobs;
    const std::string silent = "https://silent";
    queue.submit(jobs.job(10));
    queue.submit(jobs.job(11));
    ASSERT_EQ(in_order(jobs.started(2)), (std::vector<int>{10, 11}));
    for (int n = 0; n < 3; ++n) queue.submit(jobs.job(n, nullptr, silent, c.answer));
    jobs.let_through(10);
    ASSERT_EQ(jobs.started(3).back(), 0);
    auto untold = jobs.job(3, nullptr, silent, c.answer);
    untold.give_up = {};  // as a session's image: a failure tells nothing
    queue.submit(std::move(untold));
    queue.submit(jobs.job(4, nullptr, "https://other"));
    EXPECT_EQ(queue.waiting(), 4u);
    for (int n = 0; n < 5; ++n) jobs.let_through(n);
    const std::size_t started = 3 + c.started_after.size();
    EXPECT_TRUE(jobs.ended(started - 1));
    EXPECT_EQ(jobs.given_up(c.given_up.size()), c.given_up);
    const std::vector<int> all = jobs.started(started);
    EXPECT_EQ(std::vector<int>(all.begin() + 3, all.end()), c.started_after);
    jobs.let_all_through();
    EXPECT_TRUE(drained(queue));
  }
}

// A job whose result would be dropped is not run when a worker comes to it,
// nor given up; drop_unwanted lets go of such jobs at once.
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
  EXPECT_TRUE(jobs.given_up(0).empty());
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
