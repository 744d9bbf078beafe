// A scripted engine for the workspace's transfer sessions, for tests that
// must decide when a transfer ends: an opening answers at once with the
// answer set here; an upload or download run lasts until its pause or stop
// flag is raised, or until the test lets every run end (at the latest when
// the engine is destroyed). The session jobs run on detached threads, so
// `tick_until` ticks until their messages have been applied.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "desktop/core/src/session/session_environment.h"
#include "desktop/core/tests/workspace/workspace_harness.h"

namespace orvanta::workspace {

class ScriptedEngine {
 public:
  ScriptedEngine() = default;
  // The runs still going end once the test's engine goes.
  ~ScriptedEngine() { let_runs_end(); }
  ScriptedEngine(const ScriptedEngine&) = delete;
  ScriptedEngine& operator=(const ScriptedEngine&) = delete;

  // The environment handed to the workspace. The runs it starts keep the
  // engine's state alive, so a run may outlive the test's engine.
  session::SessionEnvironment environment() const {
    session::SessionEnvironment env;
    env.engine.fetch_delivery_state =
        [state = state_](const engine::UploadOptions&) -> base::Result<engine::DeliveryOverview> {
      ++state->openings;
      std::unique_lock lock(state->mutex);
      state->released.wait(lock, [&] { return !state->openings_held; });
      return state->opening;
    };
    env.engine.run_upload = [state = state_](const engine::UploadOptions&,
                                             const std::atomic<bool>& pause,
                                             const engine::TransferCallback& events) {
      ++state->uploads;
      if (state->wait_for(pause))
        events(engine::TransferEvent{engine::TransferEvent::TransferPaused{}});
      return base::Result<void>{};
    };
    env.engine.run_download = [state = state_](const engine::DownloadOptions&,
                                               const std::atomic<bool>& stop,
                                               engine::DownloadCallback) {
      ++state->downloads;
      state->wait_for(stop);
      return base::Result<void>{};
    };
    env.fetch_artwork = [](std::string_view, bool) -> std::optional<std::string> {
      return std::nullopt;
    };
    return env;
  }

  // What every later opening answers.
  void answer_openings(base::Result<engine::DeliveryOverview> answer) {
    std::lock_guard lock(state_->mutex);
    state_->opening = std::move(answer);
  }
  // Openings wait, unanswered, until `release_openings`.
  void hold_openings() {
    std::lock_guard lock(state_->mutex);
    state_->openings_held = true;
  }
  void release_openings() {
    {
      std::lock_guard lock(state_->mutex);
      state_->openings_held = false;
    }
    state_->released.notify_all();
  }
  // Lets every run, running or to come, end by itself without a failure.
  void let_runs_end() { state_->end_runs = true; }
  int openings() const { return state_->openings; }
  int uploads() const { return state_->uploads; }
  int downloads() const { return state_->downloads; }

 private:
  struct State {
    std::mutex mutex;
    base::Result<engine::DeliveryOverview> opening = engine::DeliveryOverview{};
    bool openings_held = false;
    std::condition_variable released;
    std::atomic<int> openings{0};
    std::atomic<int> uploads{0};
    std::atomic<int> downloads{0};
    std::atomic<bool> end_runs{false};

    // Waits until `flag` is raised (true) or the runs may end: at the
    // latest when the test's engine goes, however long the test took.
    bool wait_for(const std::atomic<bool>& flag) {
      while (!flag && !end_runs) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return flag;
    }
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Ticks (each time after the workspace's own jobs ended) until `done` holds;
// false when it still does not after `limit`.
inline bool tick_until(WorkspaceHarness& h, const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    h.settle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace orvanta::workspace
