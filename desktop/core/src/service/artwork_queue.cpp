#include "desktop/core/src/service/artwork_queue.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace orvanta::service {
namespace {

bool shown_now(const ArtworkQueue::Shown& shown) { return shown && shown->load(); }

}  // namespace

// What the queue shares with its workers, which outlive it.
struct ArtworkQueue::State {
  enum class Kind : std::uint8_t { background, screen };
  struct Job {
    std::function<void()> run;
    Shown shown;
  };

  explicit State(Workers workers) : most(workers) {}

  std::size_t& alive_of(Kind kind) {
    return kind == Kind::screen ? alive.screen : alive.background;
  }

  // Takes the next job for a worker of `kind` off the queue: the first of the
  // shown screen's, else, for a background worker, the first of all. Empty
  // when there is none for it.
  std::function<void()> take(Kind kind) {
    auto job = std::ranges::find_if(waiting, [](const Job& j) { return shown_now(j.shown); });
    if (job == waiting.end()) {
      if (kind == Kind::screen || waiting.empty()) return {};
      job = waiting.begin();
    }
    auto run = std::move(job->run);
    waiting.erase(job);
    return run;
  }

  // A worker's life: jobs until none is left for it.
  static void serve(const std::shared_ptr<State>& state, Kind kind) {
    std::unique_lock lock(state->mutex);
    while (auto job = state->take(kind)) {
      lock.unlock();
      job();
      job = nullptr;  // what it holds goes before the lock is taken again
      lock.lock();
    }
    --state->alive_of(kind);
  }

  // Starts the workers that the waiting jobs may have: a screen worker for
  // each shown job, then background workers for the rest.
  static void start_workers(const std::shared_ptr<State>& state) {
    std::vector<Kind> starting;
    {
      std::lock_guard lock(state->mutex);
      const auto shown = static_cast<std::size_t>(
          std::ranges::count_if(state->waiting, [](const Job& j) { return shown_now(j.shown); }));
      const std::size_t screen = std::min(shown, state->most.screen - state->alive.screen);
      const std::size_t background = std::min(state->waiting.size() - screen,
                                              state->most.background - state->alive.background);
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
  std::deque<Job> waiting;
  Workers alive;
};

ArtworkQueue::ArtworkQueue(Workers most) : state_(std::make_shared<State>(most)) {}

ArtworkQueue::~ArtworkQueue() {
  // Dropped after the lock is given back: a job's captures may take locks
  // of their own as they go.
  std::deque<State::Job> dropped;
  std::lock_guard lock(state_->mutex);
  dropped.swap(state_->waiting);
}

void ArtworkQueue::submit(std::function<void()> job, Shown shown) {
  {
    std::lock_guard lock(state_->mutex);
    state_->waiting.push_back(State::Job{std::move(job), std::move(shown)});
  }
  State::start_workers(state_);
}

void ArtworkQueue::reconsider() { State::start_workers(state_); }

std::size_t ArtworkQueue::waiting() const {
  std::lock_guard lock(state_->mutex);
  return state_->waiting.size();
}

std::size_t ArtworkQueue::workers() const {
  std::lock_guard lock(state_->mutex);
  return state_->alive.background + state_->alive.screen;
}

ArtworkLane lane_of(const ArtworkQueue::Shown& shown) {
  return shown_now(shown) ? ArtworkLane::screen : ArtworkLane::list;
}

}  // namespace orvanta::service
