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
#include <utility>
#include <vector>

#include "base/src/clock.h"

namespace orvanta::service {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Time moved by the test alone: a sleep on it ends once the test has moved
// the time to its end; once the time runs freely, a sleep moves it to its
// end at once, as a ManualClock does. Thread-safe.
class TestTime final : public base::Clock, public base::Sleeper {
 public:
  base::TimePoint now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void sleep_for(base::Milliseconds duration) override {
    std::unique_lock lock(mutex_);
    const auto end = ends_.insert(now_ + duration);
    changed_.notify_all();
    changed_.wait(lock, [&] { return free_ || now_ >= *end; });
    now_ = std::max(now_, *end);
    ends_.erase(end);
    changed_.notify_all();
  }
  void advance(base::Milliseconds duration) {
    std::lock_guard lock(mutex_);
    now_ += duration;
    changed_.notify_all();
  }
  void run_freely() {
    std::lock_guard lock(mutex_);
    free_ = true;
    changed_.notify_all();
  }
  // True once something sleeps and every sleep waits for the time to move
  // on; false when that is still not so after ten seconds.
  bool all_asleep() const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, seconds(10),
                             [&] { return !ends_.empty() && *ends_.begin() > now_; });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  base::TimePoint now_{seconds(1'700'000'000)};
  std::multiset<base::TimePoint> ends_;  // of the sleeps going on
  bool free_ = false;
};

// A sleeper whose sleeps end only when the test wakes them, whatever the
// clock reads, or once it lets them all go. Thread-safe.
class HeldSleeper final : public base::Sleeper {
 public:
  void sleep_for(base::Milliseconds /*duration*/) override {
    std::unique_lock lock(mutex_);
    const std::uint64_t round = wakings_;
    ++asleep_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return free_ || wakings_ != round; });
    --asleep_;
    changed_.notify_all();
  }
  // True once something sleeps; false when nothing does after ten seconds.
  bool asleep() const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, seconds(10), [&] { return asleep_ > 0; });
  }
  void wake() {
    std::lock_guard lock(mutex_);
    ++wakings_;
    changed_.notify_all();
  }
  void let_go() {
    std::lock_guard lock(mutex_);
    free_ = true;
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::size_t asleep_ = 0;
  std::uint64_t wakings_ = 0;
  bool free_ = false;
};

// A queue's time, held still until the test moves it, or running freely.
// The queue's timer may outlive the test: the time runs freely once the
// test is done with it, so that the timer ends.
struct QueueTime {
  explicit QueueTime(bool freely = false) {
    if (freely) time->run_freely();
  }
  ~QueueTime() { time->run_freely(); }
  QueueTime(const QueueTime&) = delete;
  QueueTime& operator=(const QueueTime&) = delete;
  ArtworkQueue::Time of() const { return {time, time}; }

  std::shared_ptr<TestTime> time = std::make_shared<TestTime>();
};

// The waits of the tests' queues.
constexpr ArtworkQueue::Waits kWaits{.first = seconds(1), .longest = seconds(4)};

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
  // The jobs started so far, in order.
  std::vector<int> started_now() const {
    std::lock_guard lock(record_->mutex);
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

// True once the queue has `waiting` jobs waiting (none unless told) and no
// worker, within ten seconds.
bool drained(const ArtworkQueue& queue, std::size_t waiting = 0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (queue.waiting() != waiting || queue.workers() != 0) {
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
// host O's jobs 10 to 15 wait. S, found silent, waits before its next job
// and holds no worker meanwhile; once its wait has passed, it runs one job
// at a time while O's jobs wait, though it runs fewer than O; once job 4 of
// S answers, S takes its share again. No job of S is left unrun.
TEST(ArtworkQueueTest, AHostThatDidNotAnswerRunsOneJobAtATimeWhileOthersWait) {
  QueueTime time;
  ArtworkQueue queue({.background = 4, .screen = 1}, kWaits, time.of());
  HeldJobs jobs;
  const std::string silent = "https://silent";
  for (int n = 0; n < 4; ++n) {
    queue.submit(jobs.job(n, nullptr, silent, HostAnswer::unanswered));
  }
  for (int n = 4; n < 8; ++n) queue.submit(jobs.job(n, nullptr, silent));
  ASSERT_EQ(in_order(jobs.started(4)), (std::vector<int>{0, 1, 2, 3}));
  for (int n = 10; n < 16; ++n) queue.submit(jobs.job(n, nullptr, "https://other"));
  const std::pair<int, int> while_s_waits[] = {
      {0, 10},  // S runs 3, O none
      {1, 11},  // S runs 2, O 1
      {2, 12},  // S runs 1 and is silent: O, though it runs 2
      {3, 13},  // S runs none, but waits
  };
  expect_started_as_freed(jobs, while_s_waits, 4);
  time.time->advance(kWaits.first);
  const std::pair<int, int> once_s_waited[] = {
      {10, 4},   // S runs none: one of its jobs
      {11, 14},  // S runs 1 and is still silent: O, though it runs 2
      {4, 5},    // S answered, runs none
      {12, 6},   // S runs 1 and answers again: S, which runs fewer than O
  };
  expect_started_as_freed(jobs, once_s_waited, 8);
  time.time->run_freely();
  jobs.let_all_through();
  EXPECT_TRUE(jobs.ended(14));
  EXPECT_EQ(jobs.started(14).size(), 14u);
  EXPECT_TRUE(drained(queue));
}

// Four or eight hosts that do not answer, listed before host O's eight
// jobs (100 to 107), then two more jobs of each. Each silent host takes a
// worker once, while not yet known (its first job, 10, 20, ...), four at a
// time: O's first job starts once they are found out, four at a time. Once
// their waits have passed, the silent hosts all together run one job at a
// time while O's jobs wait, however many they are, and take more once O
// has none waiting.
TEST(ArtworkQueueTest, HostsThatDoNotAnswerTogetherRunOneJobAtATimeWhileAnotherHostsJobsWait) {
  struct Case {
    int silent_hosts;
    std::vector<std::pair<int, int>> found_out;  // each (job ended, job started in its place)
  };
  const Case cases[] = {
      {4, {{10, 100}, {20, 101}, {30, 102}, {40, 103}}},
      {8, {{10, 50}, {20, 60}, {30, 70}, {40, 80}, {50, 100}, {60, 101}, {70, 102}, {80, 103}}},
  };
  const std::pair<int, int> once_known[] = {
      {100, 11},  // none of theirs runs: the first silent host, which runs fewer than O
      {101, 104}, {102, 105},            // one of theirs runs
      {11, 21},                          // none runs: the next silent host
      {103, 106}, {104, 107}, {21, 31},  // none of O's waits: the silent hosts take any worker
      {105, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.silent_hosts) + " silent hosts");
    QueueTime time;
    ArtworkQueue queue({.background = 4, .screen = 1}, kWaits, time.of());
    HeldJobs jobs;
    const auto silent_job = [&](int host, int n) {
      return jobs.job(10 * (host + 1) + n, nullptr, "https://silent" + std::to_string(host),
                      HostAnswer::unanswered);
    };
    for (int host = 0; host < c.silent_hosts; ++host) queue.submit(silent_job(host, 0));
    for (int n = 100; n < 108; ++n) queue.submit(jobs.job(n, nullptr, "https://other"));
    ASSERT_EQ(in_order(jobs.started(4)), (std::vector<int>{10, 20, 30, 40}));
    expect_started_as_freed(jobs, c.found_out, 4);

    for (int host = 0; host < c.silent_hosts; ++host) {
      for (int n = 1; n < 3; ++n) queue.submit(silent_job(host, n));
    }
    time.time->advance(kWaits.first);
    expect_started_as_freed(jobs, once_known, 4 + c.found_out.size());

    time.time->run_freely();
    jobs.let_all_through();
    const auto all = static_cast<std::size_t>(3 * c.silent_hosts + 8);
    EXPECT_TRUE(jobs.ended(all));
    EXPECT_EQ(jobs.started(all).size(), all);
    EXPECT_TRUE(drained(queue));
  }
}

// One host, one worker, fetches that end without answer: the next starts
// only once the host's wait has passed, 1 s after the first, twice as long
// after each next, 4 s at most; one that answers lets the next start at
// once, and the wait after the next without answer is 1 s again.
TEST(ArtworkQueueTest, AHostThatDoesNotAnswerWaitsLongerBeforeEachNextFetchUntilItAnswers) {
  struct Step {
    HostAnswer answer;
    milliseconds wait_after;
  };
  constexpr auto kNone = HostAnswer::unanswered;
  const Step steps[] = {
      {kNone, seconds(1)}, {kNone, seconds(2)},        {kNone, seconds(4)},
      {kNone, seconds(4)}, {HostAnswer::answered, {}}, {kNone, seconds(1)},
  };
  QueueTime time;
  ArtworkQueue queue({.background = 1, .screen = 1}, kWaits, time.of());
  HeldJobs jobs;
  const int last = static_cast<int>(std::size(steps));
  for (int n = 0; n < last; ++n) {
    queue.submit(jobs.job(n, nullptr, "https://host", steps[n].answer));
  }
  queue.submit(jobs.job(last, nullptr, "https://host"));
  ASSERT_EQ(jobs.started(1), (std::vector<int>{0}));
  for (int n = 0; n < last; ++n) {
    SCOPED_TRACE("job " + std::to_string(n) + " ended");
    const auto started = static_cast<std::size_t>(n + 1);
    jobs.let_through(n);
    const milliseconds wait = steps[n].wait_after;
    if (wait > milliseconds(0)) {
      ASSERT_TRUE(time.time->all_asleep());
      time.time->advance(wait - milliseconds(1));
      ASSERT_TRUE(time.time->all_asleep());
      EXPECT_EQ(jobs.started_now().size(), started) << "started before its host's wait passed";
      EXPECT_TRUE(drained(queue, static_cast<std::size_t>(last - n)))
          << "a worker waits for the host";
      time.time->advance(milliseconds(1));
    }
    const std::vector<int> all = jobs.started(started + 1);
    ASSERT_EQ(all.size(), started + 1);
    EXPECT_EQ(all.back(), n + 1);
  }
  jobs.let_all_through();
  EXPECT_TRUE(jobs.ended(static_cast<std::size_t>(last + 1)));
  EXPECT_TRUE(drained(queue));
}

// Job 0 of host H ends without answer; while H waits, its job 1 waits unrun
// and holds no worker: a job of another host starts at once, and so does a
// shown job of H. Job 1 starts once H's wait has passed.
TEST(ArtworkQueueTest, AHostThatWaitsHoldsBackNeitherOtherHostsNorTheShownScreen) {
  QueueTime time;
  ArtworkQueue queue({.background = 1, .screen = 1}, kWaits, time.of());
  HeldJobs jobs;
  const std::string host = "https://host";
  queue.submit(jobs.job(0, nullptr, host, HostAnswer::unanswered));
  queue.submit(jobs.job(1, nullptr, host));
  ASSERT_EQ(jobs.started(1), (std::vector<int>{0}));
  jobs.let_through(0);
  ASSERT_TRUE(time.time->all_asleep());
  EXPECT_TRUE(drained(queue, 1));

  queue.submit(jobs.job(10));
  EXPECT_EQ(jobs.started(2).back(), 10);
  queue.submit(jobs.job(20, flag(true), host));
  EXPECT_EQ(jobs.started(3).back(), 20);
  EXPECT_EQ(queue.waiting(), 1u);

  time.time->advance(kWaits.first);
  jobs.let_through(10);
  EXPECT_EQ(jobs.started(4).back(), 1);
  jobs.let_all_through();
  EXPECT_TRUE(jobs.ended(4));
  EXPECT_TRUE(drained(queue));
}

// Host H's wait falls due while another host's job runs and the queue's
// timer sleeps on: the worker of that job ends the wait when it looks for
// its next job, and H's jobs start four at once, before the timer wakes and
// without a call of the queue, whether that worker serves only the shown
// screen (it takes none of them) or is a background worker (it takes one).
TEST(ArtworkQueueTest, AWaitThatAWorkerEndsFreesItsHostsJobsForEveryWorker) {
  struct Case {
    const char* name;
    bool shown;
  };
  const Case cases[] = {{"a screen worker", true}, {"a background worker", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueueTime time;
    const auto sleeper = std::make_shared<HeldSleeper>();
    const struct LetGo {
      ~LetGo() { sleeper->let_go(); }
      std::shared_ptr<HeldSleeper> sleeper;
    } let_go{sleeper};
    ArtworkQueue queue({.background = 4, .screen = 1}, kWaits, {time.time, sleeper});
    HeldJobs jobs;
    const std::string host = "https://host";
    queue.submit(jobs.job(0, nullptr, host, HostAnswer::unanswered));
    ASSERT_EQ(jobs.started(1), (std::vector<int>{0}));
    jobs.let_through(0);
    ASSERT_TRUE(drained(queue));
    for (int n = 1; n <= 8; ++n) queue.submit(jobs.job(n, nullptr, host));
    ASSERT_TRUE(sleeper->asleep()) << "the timer";
    ASSERT_TRUE(drained(queue, 8));
    queue.submit(jobs.job(100, c.shown ? flag(true) : nullptr));
    ASSERT_EQ(jobs.started(2).back(), 100);
    ASSERT_EQ(queue.waiting(), 8u);

    time.time->advance(kWaits.first);
    jobs.let_through(100);
    const std::vector<int> started = jobs.started(6);
    ASSERT_EQ(started.size(), 6u);
    EXPECT_EQ(in_order({started.begin() + 2, started.end()}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(queue.waiting(), 4u);

    sleeper->wake();
    jobs.let_all_through();
    EXPECT_TRUE(jobs.ended(10));
    EXPECT_TRUE(drained(queue));
  }
}

// The jobs of a host that waits are dropped unrun once no longer wanted,
// and when the queue is destroyed, which does not wait for the host.
TEST(ArtworkQueueTest, TheJobsOfAHostThatWaitsAreDroppedWhenNoLongerWantedAndWithTheQueue) {
  QueueTime time;
  HeldJobs jobs;
  const std::string host = "https://host";
  // Job `n` of the host, whose closures hold `witness`.
  const auto held = [&](int n, std::weak_ptr<int>& witness) {
    auto kept = std::make_shared<int>(n);
    witness = kept;
    auto job = jobs.job(n, nullptr, host);
    job.run = [kept, run = std::move(job.run)] { return run(); };
    return job;
  };
  std::weak_ptr<int> kept_by_unwanted;
  std::weak_ptr<int> kept_by_waiting;
  {
    ArtworkQueue queue({.background = 1, .screen = 1}, kWaits, time.of());
    queue.submit(jobs.job(0, nullptr, host, HostAnswer::unanswered));
    ASSERT_EQ(jobs.started(1), (std::vector<int>{0}));
    const auto wanted = std::make_shared<std::atomic<bool>>(true);
    auto unwanted = held(1, kept_by_unwanted);
    unwanted.wanted = [wanted] { return wanted->load(); };
    queue.submit(std::move(unwanted));
    queue.submit(held(2, kept_by_waiting));
    jobs.let_through(0);
    ASSERT_TRUE(time.time->all_asleep());
    // The worker of job 0 has left: none of the jobs is in its hands.
    ASSERT_TRUE(drained(queue, 2));

    *wanted = false;
    queue.drop_unwanted();
    EXPECT_TRUE(kept_by_unwanted.expired());
    EXPECT_EQ(queue.waiting(), 1u);
  }
  EXPECT_TRUE(kept_by_waiting.expired());
  EXPECT_EQ(jobs.started_now(), (std::vector<int>{0}));
}

// A host that refuses connections for a moment after its tenth request (a
// restart), and a hundred jobs of it: the fetches asked in that moment end
// without answer, the next waits for the host, and at least ninety of the
// hundred get their image; each is asked once.
TEST(ArtworkQueueTest, AHostThatRefusesForAMomentCostsOnlyTheFetchesAskedInIt) {
  constexpr int kJobs = 100;
  constexpr int kRefusesAfter = 10;
  for (const milliseconds moment : {milliseconds(1'000), milliseconds(2'000)}) {
    SCOPED_TRACE("refuses for " + std::to_string(moment.count()) + " ms");
    QueueTime time(true);
    ArtworkQueue queue({.background = 4, .screen = 1},
                       {.first = seconds(1), .longest = seconds(15)}, time.of());
    struct Host {
      std::mutex mutex;
      std::condition_variable changed;
      int asked = 0;
      std::optional<base::TimePoint> refuses_until;
      std::vector<int> runs = std::vector<int>(kJobs, 0);
      int ended = 0;
      int answered = 0;
    };
    const auto host = std::make_shared<Host>();
    for (int n = 0; n < kJobs; ++n) {
      ArtworkQueue::Job job;
      job.host = "https://restarting";
      job.run = [host, clock = time.time, moment, n] {
        std::lock_guard lock(host->mutex);
        const base::TimePoint now = clock->now();
        if (++host->asked == kRefusesAfter) host->refuses_until = now + moment;
        const bool refused = host->asked > kRefusesAfter && now < *host->refuses_until;
        ++host->runs[static_cast<std::size_t>(n)];
        ++host->ended;
        host->answered += refused ? 0 : 1;
        host->changed.notify_all();
        return refused ? HostAnswer::unanswered : HostAnswer::answered;
      };
      queue.submit(std::move(job));
    }
    std::unique_lock lock(host->mutex);
    ASSERT_TRUE(host->changed.wait_for(lock, seconds(10), [&] { return host->ended == kJobs; }));
    EXPECT_GE(host->answered, 90);
    EXPECT_EQ(std::ranges::count(host->runs, 1), kJobs) << "of the jobs ran once";
    lock.unlock();
    EXPECT_TRUE(drained(queue));
  }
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
    // The host's waits pass at once.
    QueueTime time(true);
    ArtworkQueue queue({.background = kWorkers, .screen = 1}, kWaits, time.of());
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
