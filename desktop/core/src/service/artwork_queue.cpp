#include "desktop/core/src/service/artwork_queue.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <iterator>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace orvanta::service {
namespace {

bool shown_now(const ArtworkQueue::Shown& shown) { return shown && shown->load(); }

bool wanted_now(const ArtworkQueue::Job& job) { return !job.wanted || job.wanted(); }

}  // namespace

// What the queue shares with its workers and its timer, which outlive it.
struct ArtworkQueue::State {
  using Milliseconds = std::chrono::milliseconds;
  enum class Kind : std::uint8_t { background, screen };
  struct Waiting {
    Job job;
    std::uint64_t order = 0;  // of arrival
  };
  using Line = std::deque<Waiting>;
  using Lines = std::map<std::string, Line>;
  struct Running {
    Kind kind;
    Shown shown;
  };
  // What the workers know of a host while it has jobs waiting or running,
  // or does not answer.
  struct Host {
    std::size_t running = 0;     // its jobs that run, on workers of either kind
    std::size_t background = 0;  // those of them on background workers
    bool silent = false;         // its last fetch to end had no answer
    Milliseconds wait{0};        // its last wait before a next fetch; 0 once it answers
    // While set, none of its jobs starts (but the shown screen's) until then.
    std::optional<base::TimePoint> resumes;
    // Waits ended so far: a fetch begun after the last one ended is the one
    // that the wait was for.
    std::uint64_t waits_ended = 0;
  };
  // A job taken off the queue (none when `run` is empty), the waits its host
  // had ended when it was, and whether taking it ended a host's wait, which
  // frees jobs for more workers than the one that took it.
  struct Taken {
    Job job;
    std::uint64_t waits_ended = 0;
    bool freed = false;
  };

  State(Workers workers, Waits host_waits, Time given)
      : most(workers),
        waits(checked(host_waits)),
        clock(given.clock ? std::move(given.clock)
                          : std::shared_ptr<const base::Clock>(std::shared_ptr<void>(),
                                                               &base::system_clock())),
        sleeper(given.sleeper ? std::move(given.sleeper)
                              : std::shared_ptr<base::Sleeper>(std::shared_ptr<void>(),
                                                               &base::real_sleeper())) {}

  static Waits checked(Waits given) {
    const Milliseconds least{1};
    given.longest = std::max(given.longest, least);
    given.first = std::clamp(given.first, least, given.longest);
    return given;
  }

  std::size_t& alive_of(Kind kind) {
    return kind == Kind::screen ? alive.screen : alive.background;
  }

  const Host& host_of(const std::string& name) const {
    static const Host none;
    const auto found = hosts.find(name);
    return found == hosts.end() ? none : found->second;
  }

  // The screen workers alive but for those whose job is no longer the shown
  // screen's.
  std::size_t screen_in_use() const {
    const auto stale = static_cast<std::size_t>(std::ranges::count_if(
        running, [](const Running& r) { return r.kind == Kind::screen && !shown_now(r.shown); }));
    return alive.screen - stale;
  }

  // Drops the jobs of `line` no longer wanted into `dropped`.
  static void sort_out(Line& line, std::vector<Job>& dropped) {
    for (auto it = line.begin(); it != line.end();) {
      if (wanted_now(it->job)) {
        ++it;
      } else {
        dropped.push_back(std::move(it->job));
        it = line.erase(it);
      }
    }
  }

  // Forgets the lines left empty, and the hosts that answer with nothing
  // waiting and nothing running.
  void tidy() {
    std::erase_if(lines, [](const auto& entry) { return entry.second.empty(); });
    std::erase_if(hosts, [&](const auto& entry) {
      const Host& host = entry.second;
      return !host.silent && host.running == 0 && !lines.contains(entry.first);
    });
  }

  // Drops the unwanted jobs of every line into `dropped`.
  void sort_out_all(std::vector<Job>& dropped) {
    for (auto& [host, line] : lines) sort_out(line, dropped);
    tidy();
  }

  // Ends the waits due by `now`; tells whether one ended. A wait that would
  // end later than its length from now (the clock was set back) ends its
  // length from now.
  bool end_due_waits(base::TimePoint now) {
    bool ended = false;
    for (auto& [name, host] : hosts) {
      if (!host.resumes) continue;
      if (*host.resumes - now > host.wait) host.resumes = now + host.wait;
      if (now < *host.resumes) continue;
      host.resumes.reset();
      ++host.waits_ended;
      ended = true;
    }
    return ended;
  }

  // The earliest end of a wait of a host with jobs waiting; none when no
  // such host waits.
  std::optional<base::TimePoint> next_resume() const {
    std::optional<base::TimePoint> next;
    for (const auto& [name, line] : lines) {
      const auto& resumes = host_of(name).resumes;
      if (resumes && (!next || *resumes < *next)) next = resumes;
    }
    return next;
  }

  // The first of the shown screen's jobs to arrive, of any host.
  std::pair<Line*, Line::iterator> first_shown() {
    std::pair<Line*, Line::iterator> first{nullptr, {}};
    for (auto& [host, line] : lines) {
      const auto it =
          std::ranges::find_if(line, [](const Waiting& w) { return shown_now(w.job.shown); });
      if (it != line.end() && (first.first == nullptr || it->order < first.second->order)) {
        first = {&line, it};
      }
    }
    return first;
  }

  // How many background workers the silent hosts run now, and whether a
  // job of a host that is not silent waits.
  std::pair<std::size_t, bool> silent_share() const {
    std::size_t silent_running = 0;
    for (const auto& [name, host] : hosts) silent_running += host.silent ? host.background : 0;
    const bool others_wait =
        std::ranges::any_of(lines, [&](const auto& entry) { return !host_of(entry.first).silent; });
    return {silent_running, others_wait};
  }

  // The line a free background worker serves next: that of the host with
  // the fewest jobs running on background workers, the one whose first job
  // came first among equals, of the hosts that do not wait before their
  // next fetch; a silent host only while the silent hosts run none, or
  // while no other host's job waits.
  Line* next_line() {
    const auto [silent_running, others_wait] = silent_share();
    const bool silent_may = silent_running == 0 || !others_wait;
    Line* next = nullptr;
    std::pair<std::size_t, std::uint64_t> best;
    for (auto& [name, line] : lines) {
      const Host& host = host_of(name);
      if (host.resumes || (host.silent && !silent_may)) continue;
      const std::pair key{host.background, line.front().order};
      if (next == nullptr || key < best) {
        next = &line;
        best = key;
      }
    }
    return next;
  }

  // Takes the next job for a worker of `kind` off the queue, dropping into
  // `dropped` the unwanted ones it meets: the first of the shown screen's,
  // else, for a background worker, the first of the next line (see
  // next_line), and counts it as running. Empty `run` when there is none.
  // `freed`, with or without a job, tells that it ended a host's wait, whose
  // jobs may then have more workers than the one that calls.
  Taken take(Kind kind, std::vector<Job>& dropped) {
    sort_out_all(dropped);
    Taken taken;
    taken.freed = end_due_waits(clock->now());
    if (kind == Kind::screen && screen_in_use() > most.screen) return taken;
    auto [line, it] = first_shown();
    if (line == nullptr) {
      if (kind == Kind::screen) return taken;
      line = next_line();
      if (line == nullptr) return taken;
      it = line->begin();
    }
    taken.job = std::move(it->job);
    line->erase(it);
    // Counted before the line is tidied away, so that what is known of the
    // host stays while the job runs.
    Host& host = hosts[taken.job.host];
    ++host.running;
    if (kind == Kind::background) ++host.background;
    taken.waits_ended = host.waits_ended;
    tidy();
    return taken;
  }

  // Counts the end of a job of `name` that ran on a worker of `kind`, taken
  // when its host had ended `waits_ended` waits, and how the host answered
  // it. Tells whether a wait of the host began or ended, so that workers
  // or the timer may be wanted.
  bool ended(const std::string& name, Kind kind, std::uint64_t waits_ended, HostAnswer answer) {
    Host& host = hosts[name];
    --host.running;
    if (kind == Kind::background) --host.background;
    if (answer == HostAnswer::answered) {
      const bool waited = host.resumes.has_value();
      host.silent = false;
      host.wait = {};
      host.resumes.reset();
      return waited;
    }
    // Fetches that were running when the host was found silent end without
    // answer too: they tell nothing new, and its wait goes on as it is.
    if (host.resumes) return false;
    if (!host.silent) {
      host.wait = waits.first;
    } else if (waits_ended == host.waits_ended) {
      // Begun after the last wait ended: the host still does not answer.
      host.wait = std::min(2 * host.wait, waits.longest);
    }
    host.silent = true;
    host.resumes = clock->now() + host.wait;
    return true;
  }

  // A worker's life: jobs until none is left for it. A wait that it ends
  // while it looks for a job frees that host's jobs for other workers too
  // (this one may take none of them, or only one): it starts them, as the
  // timer does for the waits it ends.
  static void serve(const std::shared_ptr<State>& state, Kind kind) {
    std::unique_lock lock(state->mutex);
    std::vector<Job> dropped;
    bool freed = false;
    while (true) {
      Taken taken = state->take(kind, dropped);
      freed = taken.freed;
      if (!taken.job.run) break;
      const auto running = state->running.insert(state->running.end(), {kind, taken.job.shown});
      // What the dropped jobs hold goes without the lock.
      lock.unlock();
      dropped.clear();
      if (freed) start_workers(state);
      const HostAnswer answer = taken.job.run();
      lock.lock();
      state->running.erase(running);
      const bool wait_changed = state->ended(taken.job.host, kind, taken.waits_ended, answer);
      state->tidy();
      lock.unlock();
      taken = {};
      // A wait that ended frees jobs for the workers that ended meanwhile;
      // one that began wants the timer.
      if (wait_changed) start_workers(state);
      lock.lock();
    }
    --state->alive_of(kind);
    lock.unlock();
    if (freed) start_workers(state);
  }

  // The timer's life: sleeps until the next wait ends, then starts the
  // workers its host's jobs may have, until no host that waits has jobs
  // waiting. It sleeps at most the first wait at a time, so that a wait
  // that begins while it sleeps, which is at least that long, never ends
  // before it wakes.
  static void keep_time(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->mutex);
    while (true) {
      const base::TimePoint now = state->clock->now();
      const bool ended = state->end_due_waits(now);
      const std::optional<base::TimePoint> next = state->next_resume();
      if (!next) state->timer = false;
      lock.unlock();
      if (ended) start_workers(state);
      if (!next) return;
      state->sleeper->sleep_for(
          std::min(std::chrono::ceil<Milliseconds>(*next - now), state->waits.first));
      lock.lock();
    }
  }

  // How many background workers the jobs waiting now, but the shown
  // screen's, may have.
  std::size_t background_work() const {
    const auto [silent_running, others_wait] = silent_share();
    std::size_t others = 0;
    std::size_t silent = 0;
    for (const auto& [name, line] : lines) {
      const Host& host = host_of(name);
      if (host.resumes) continue;
      const auto own = static_cast<std::size_t>(
          std::ranges::count_if(line, [](const Waiting& w) { return !shown_now(w.job.shown); }));
      (host.silent ? silent : others) += own;
    }
    if (others_wait) silent = silent_running == 0 ? std::min<std::size_t>(silent, 1) : 0;
    return others + silent;
  }

  // Starts the workers that the waiting jobs may have: screen workers for
  // the shown jobs, then background workers for those and for the rest,
  // and the timer while a host that waits has jobs waiting.
  static void start_workers(const std::shared_ptr<State>& state) {
    std::vector<Kind> starting;
    bool start_timer = false;
    {
      std::lock_guard lock(state->mutex);
      state->end_due_waits(state->clock->now());
      std::size_t shown = 0;
      for (const auto& [host, line] : state->lines) {
        shown += static_cast<std::size_t>(
            std::ranges::count_if(line, [](const Waiting& w) { return shown_now(w.job.shown); }));
      }
      const std::size_t in_use = std::min(state->screen_in_use(), state->most.screen);
      const std::size_t screen = std::min(
          {shown, state->most.screen - in_use, 2 * state->most.screen - state->alive.screen});
      const std::size_t background = std::min(shown - screen + state->background_work(),
                                              state->most.background - state->alive.background);
      state->alive.screen += screen;
      state->alive.background += background;
      starting.assign(screen, Kind::screen);
      starting.insert(starting.end(), background, Kind::background);
      start_timer = !state->timer && state->next_resume().has_value();
      state->timer = state->timer || start_timer;
    }
    for (const Kind kind : starting) {
      try {
        std::thread([state, kind] { serve(state, kind); }).detach();
      } catch (const std::system_error&) {
        std::lock_guard lock(state->mutex);
        --state->alive_of(kind);
      }
    }
    if (start_timer) {
      try {
        std::thread([state] { keep_time(state); }).detach();
      } catch (const std::system_error&) {
        std::lock_guard lock(state->mutex);
        state->timer = false;
      }
    }
  }

  const Workers most;
  const Waits waits;
  const std::shared_ptr<const base::Clock> clock;
  const std::shared_ptr<base::Sleeper> sleeper;
  std::mutex mutex;
  // The jobs that wait, by host; no line is empty.
  Lines lines;
  // What is known of the hosts with jobs waiting or running, and of those
  // that do not answer.
  std::map<std::string, Host> hosts;
  std::uint64_t next_order = 0;
  std::list<Running> running;
  Workers alive;
  bool timer = false;  // the timer is alive
};

ArtworkQueue::ArtworkQueue(Workers most) : ArtworkQueue(most, Waits{}) {}

ArtworkQueue::ArtworkQueue(Workers most, Waits waits, Time time)
    : state_(std::make_shared<State>(most, waits, std::move(time))) {}

ArtworkQueue::~ArtworkQueue() {
  // Dropped after the lock is given back: a job's captures may take locks
  // of their own as they go.
  State::Lines dropped;
  std::lock_guard lock(state_->mutex);
  dropped.swap(state_->lines);
}

void ArtworkQueue::submit(Job job) {
  {
    std::lock_guard lock(state_->mutex);
    const std::uint64_t order = state_->next_order++;
    std::string host = job.host;
    state_->lines[std::move(host)].push_back(State::Waiting{std::move(job), order});
  }
  State::start_workers(state_);
}

void ArtworkQueue::reconsider() { State::start_workers(state_); }

void ArtworkQueue::drop_unwanted() {
  std::vector<Job> dropped;
  std::lock_guard lock(state_->mutex);
  state_->sort_out_all(dropped);
}

std::size_t ArtworkQueue::waiting() const {
  std::lock_guard lock(state_->mutex);
  std::size_t count = 0;
  for (const auto& [host, line] : state_->lines) count += line.size();
  return count;
}

std::size_t ArtworkQueue::workers() const {
  std::lock_guard lock(state_->mutex);
  return state_->alive.background + state_->alive.screen;
}

std::shared_ptr<ArtworkQueue> make_artwork_queue(const FetchTimes& times) {
  return std::make_shared<ArtworkQueue>(
      kArtworkWorkers,
      ArtworkQueue::Waits{.first = std::chrono::seconds(1), .longest = times.whole});
}

ArtworkLane lane_of(const ArtworkQueue::Shown& shown) {
  return shown_now(shown) ? ArtworkLane::screen : ArtworkLane::list;
}

}  // namespace orvanta::service
