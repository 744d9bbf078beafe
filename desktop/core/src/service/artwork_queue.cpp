#include "desktop/core/src/service/artwork_queue.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <list>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace orvanta::service {
namespace {

bool shown_now(const ArtworkQueue::Shown& shown) { return shown && shown->load(); }

bool wanted_now(const ArtworkQueue::Job& job) { return !job.wanted || job.wanted(); }

}  // namespace

// What the queue shares with its workers, which outlive it.
struct ArtworkQueue::State {
  enum class Kind : std::uint8_t { background, screen };
  struct Waiting {
    Job job;
    std::uint64_t order = 0;  // of arrival
  };
  using Line = std::deque<Waiting>;
  struct Running {
    Kind kind;
    Shown shown;
  };
  // What the workers know of a host while it has jobs waiting or running.
  struct Host {
    std::size_t background = 0;  // background workers running its jobs
    bool silent = false;         // its last fetch to end had no answer
  };

  explicit State(Workers workers) : most(workers) {}

  std::size_t& alive_of(Kind kind) {
    return kind == Kind::screen ? alive.screen : alive.background;
  }

  const Host& host_of(const std::string& host) const {
    static const Host none;
    const auto found = known.find(host);
    return found == known.end() ? none : found->second;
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

  // Forgets the lines left empty, and the hosts with nothing waiting and
  // nothing running.
  void tidy() {
    std::erase_if(hosts, [](const auto& entry) { return entry.second.empty(); });
    std::erase_if(known, [&](const auto& entry) {
      return entry.second.background == 0 && !hosts.contains(entry.first);
    });
  }

  // Drops the unwanted jobs of every line into `dropped`.
  void sort_out_all(std::vector<Job>& dropped) {
    for (auto& [host, line] : hosts) sort_out(line, dropped);
    tidy();
  }

  // The first of the shown screen's jobs to arrive, of any host.
  std::pair<Line*, Line::iterator> first_shown() {
    std::pair<Line*, Line::iterator> first{nullptr, {}};
    for (auto& [host, line] : hosts) {
      const auto it =
          std::ranges::find_if(line, [](const Waiting& w) { return shown_now(w.job.shown); });
      if (it != line.end() && (first.first == nullptr || it->order < first.second->order)) {
        first = {&line, it};
      }
    }
    return first;
  }

  // The line a free background worker serves next: that of the host with
  // the fewest jobs running on background workers, the one whose first job
  // came first among equals; a silent host that runs one already goes after
  // every other host.
  Line* next_line() {
    Line* next = nullptr;
    std::tuple<bool, std::size_t, std::uint64_t> best;
    for (auto& [name, line] : hosts) {
      const Host& host = host_of(name);
      const std::tuple key{host.silent && host.background > 0, host.background, line.front().order};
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
  // next_line). Empty `run` when there is none.
  Job take(Kind kind, std::vector<Job>& dropped) {
    sort_out_all(dropped);
    if (kind == Kind::screen && screen_in_use() > most.screen) return {};
    auto [line, it] = first_shown();
    if (line == nullptr) {
      if (kind == Kind::screen) return {};
      line = next_line();
      if (line == nullptr) return {};
      it = line->begin();
    }
    Job job = std::move(it->job);
    line->erase(it);
    tidy();
    return job;
  }

  // A worker's life: jobs until none is left for it.
  static void serve(const std::shared_ptr<State>& state, Kind kind) {
    std::unique_lock lock(state->mutex);
    std::vector<Job> dropped;
    while (true) {
      Job job = state->take(kind, dropped);
      if (!job.run) break;
      const auto running = state->running.insert(state->running.end(), {kind, job.shown});
      if (kind == Kind::background) ++state->known[job.host].background;
      // What the dropped jobs hold goes without the lock.
      lock.unlock();
      dropped.clear();
      const HostAnswer answer = job.run();
      lock.lock();
      state->running.erase(running);
      Host& host = state->known[job.host];
      if (kind == Kind::background) --host.background;
      host.silent = answer == HostAnswer::unanswered;
      state->tidy();
      lock.unlock();
      job = {};
      lock.lock();
    }
    --state->alive_of(kind);
    lock.unlock();
  }

  // Starts the workers that the waiting jobs may have: screen workers for
  // the shown jobs, then background workers for those and for the rest.
  static void start_workers(const std::shared_ptr<State>& state) {
    std::vector<Kind> starting;
    {
      std::lock_guard lock(state->mutex);
      std::size_t shown = 0;
      std::size_t others = 0;
      for (const auto& [host, line] : state->hosts) {
        const auto own = static_cast<std::size_t>(
            std::ranges::count_if(line, [](const Waiting& w) { return shown_now(w.job.shown); }));
        shown += own;
        others += line.size() - own;
      }
      const std::size_t in_use = std::min(state->screen_in_use(), state->most.screen);
      const std::size_t screen = std::min(
          {shown, state->most.screen - in_use, 2 * state->most.screen - state->alive.screen});
      const std::size_t background =
          std::min(shown - screen + others, state->most.background - state->alive.background);
      state->alive.screen += screen;
      state->alive.background += background;
      starting.assign(screen, Kind::screen);
      starting.insert(starting.end(), background, Kind::background);
    }
    for (const Kind kind : starting) {
      try {
        std::thread([state, kind] { serve(state, kind); }).detach();
      } catch (const std::system_error&) {
        std::lock_guard lock(state->mutex);
        --state->alive_of(kind);
      }
    }
  }

  const Workers most;
  std::mutex mutex;
  // The jobs that wait, by host; no line is empty.
  std::map<std::string, Line> hosts;
  // The hosts with jobs waiting or running on background workers.
  std::map<std::string, Host> known;
  std::uint64_t next_order = 0;
  std::list<Running> running;
  Workers alive;
};

ArtworkQueue::ArtworkQueue(Workers most) : state_(std::make_shared<State>(most)) {}

ArtworkQueue::~ArtworkQueue() {
  // Dropped after the lock is given back: a job's captures may take locks
  // of their own as they go.
  std::map<std::string, State::Line> dropped;
  std::lock_guard lock(state_->mutex);
  dropped.swap(state_->hosts);
}

void ArtworkQueue::submit(Job job) {
  {
    std::lock_guard lock(state_->mutex);
    const std::uint64_t order = state_->next_order++;
    std::string host = job.host;
    state_->hosts[std::move(host)].push_back(State::Waiting{std::move(job), order});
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
  for (const auto& [host, line] : state_->hosts) count += line.size();
  return count;
}

std::size_t ArtworkQueue::workers() const {
  std::lock_guard lock(state_->mutex);
  return state_->alive.background + state_->alive.screen;
}

ArtworkLane lane_of(const ArtworkQueue::Shown& shown) {
  return shown_now(shown) ? ArtworkLane::screen : ArtworkLane::list;
}

}  // namespace orvanta::service
