// A workspace over a temporary data folder, an in-memory credential store,
// jobs on threads the test joins, and a wake-up counter. Like the shell, the
// test holds a lock standing for the host's while it acts or ticks.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/core/src/workspace/workspace.h"
#include "platform/src/secret_store.h"
#include "testing/src/temp_dir.h"

namespace orvanta::workspace {

// Runs each job on its own thread; `join` waits for every job started so far.
// While held, a started job waits unrun until `release`, so that a test can
// look at the workspace before the job's answer can reach the channel; held
// jobs still waiting at the end are dropped unrun.
class TrackedJobRunner final : public JobRunner {
 public:
  ~TrackedJobRunner() override { join(); }
  void start(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    ++started_;
    if (held_) {
      waiting_.push_back(std::move(job));
    } else {
      threads_.emplace_back(std::move(job));
    }
  }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  // Runs the held jobs and stops holding.
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    for (auto& job : waiting_) threads_.emplace_back(std::move(job));
    waiting_.clear();
  }
  bool holding() const {
    std::lock_guard lock(mutex_);
    return held_;
  }
  std::size_t waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
  }
  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
  }
  std::size_t started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::vector<std::function<void()>> waiting_;
  bool held_ = false;
  std::size_t started_ = 0;
};

// Reaches the workspace's fields, as the view and the shell would read them.
class WorkspaceTestAccess {
 public:
  explicit WorkspaceTestAccess(Workspace& w) : w_(w) {}
  Workspace& workspace() { return w_; }
  auto& screen() { return w_.screen_; }
  auto& list_notice() { return w_.list_notice_; }
  auto& sign_in_error() { return w_.sign_in_error_; }
  auto& attempts_left() { return w_.attempts_left_; }
  auto& sign_in_busy() { return w_.sign_in_busy_; }
  auto& link_email() { return w_.link_email_; }
  auto& pending_delivery_link() { return w_.pending_delivery_link_; }
  auto& pending_download_link() { return w_.pending_download_link_; }
  auto& pending_authorization_link() { return w_.pending_authorization_link_; }
  auto& account_state() { return w_.account_state_; }
  auto& upload_deliveries() { return w_.upload_deliveries_; }
  auto& authorizations() { return w_.authorizations_; }
  auto& uploads() { return w_.uploads_; }
  auto& downloads() { return w_.downloads_; }
  auto& reported_facts() { return w_.reported_facts_; }
  auto& failed_facts_reports() { return w_.failed_facts_reports_; }
  auto& facts_retry_delays() { return w_.facts_retry_delays_; }
  auto& pending_revocations() { return w_.pending_revocations_; }
  auto& sent_again() { return w_.sent_again_; }
  auto& signed_in_this_run() { return w_.signed_in_this_run_; }
  auto& tab() { return w_.tab_; }
  auto& collapsed() { return w_.collapsed_; }
  auto& incoming_deliveries() { return w_.incoming_deliveries_; }
  auto& stored_dcps() { return w_.stored_dcps_; }
  auto& share_form() { return w_.share_form_; }
  auto& dcp_requests() { return w_.dcp_requests_; }
  auto& confirm_delete_dcp() { return w_.confirm_delete_dcp_; }
  auto& pending_archive() { return w_.pending_archive_; }
  auto& artwork_cache() { return w_.artwork_cache_; }
  auto& artwork_asked() { return w_.artwork_asked_; }
  auto& artwork_queue() { return w_.artwork_queue_; }
  auto& organization_filter() { return w_.organization_filter_; }
  auto& upload_drafts() { return w_.upload_drafts_; }
  auto& upload_notice() { return w_.upload_notice_; }
  auto& creating_delivery() { return w_.creating_delivery_; }
  auto& confirm_abandon() { return w_.confirm_abandon_; }
  auto& opening_delivery() { return w_.opening_delivery_; }
  auto& pending_start() { return w_.pending_start_; }
  auto& reread_before_start() { return w_.reread_before_start_; }
  auto& deliveries_loaded() { return w_.deliveries_loaded_; }
  auto& authorizations_loaded() { return w_.authorizations_loaded_; }
  auto& draft() { return w_.draft_; }
  auto& requested_delivery() { return w_.requested_delivery_; }
  auto& queued_delivery() { return w_.queued_delivery_; }
  auto& created_deliveries() { return w_.created_deliveries_; }
  auto& close_pending() { return w_.close_pending_; }
  auto& delivery_fetch_running() { return w_.delivery_fetch_running_; }
  auto& preparing_download() { return w_.preparing_download_; }
  auto& closes_asked() { return w_.closes_asked_; }
  auto& preparations() { return w_.preparations_; }
  auto& sign_in_generation() { return w_.sign_in_generation_; }
  // Puts `message` on the result channel as a job started now would.
  bool send(WorkerMessage message) { return send_from(w_.sign_in_generation_, std::move(message)); }
  // The same, from a job started under sign-in generation `generation`.
  bool send_from(std::uint64_t generation, WorkerMessage message) {
    return w_.results_.sender.send(JobResult{generation, std::move(message)});
  }
  service::ServiceClient& client() { return *w_.client_; }

 private:
  Workspace& w_;
};

struct HarnessOptions {
  std::string service_url = "http://127.0.0.1:9";
  text::Language system_language = text::Language::fr;
  // The sessions' engine, artwork fetch and clocks; the default is the real
  // engine (against the reference service when one runs).
  session::SessionEnvironment session_environment = {};
  // Makes the update checker; empty: none, as in the built-in configuration.
  std::function<std::shared_ptr<updater::UpdateChecker>(std::shared_ptr<state::BusyGuard>)>
      make_update_checker = {};
};

class WorkspaceHarness {
 public:
  explicit WorkspaceHarness(HarnessOptions options = {}) : options_(std::move(options)) {}
  ~WorkspaceHarness() {
    jobs->join();
    workspace.reset();
  }

  // Builds the workspace over the data folder as it stands now.
  void start() {
    WorkspaceSetup setup;
    setup.data_dir = data.path();
    setup.config.service_url = options_.service_url;
    setup.config.version = "1.1.1";
    setup.config.allow_http = true;
    // Session jobs run on detached threads and may wake after the harness
    // is gone: the counter outlives it.
    setup.wake = std::make_shared<const std::function<void()>>([wakes = wakes] { ++*wakes; });
    setup.secrets = secrets;
    setup.jobs = jobs;
    const auto language = options_.system_language;
    setup.system_language = [language] { return language; };
    setup.post_facts = post_facts;
    setup.session_environment = options_.session_environment;
    setup.make_update_checker = options_.make_update_checker;
    std::lock_guard lock(host);
    workspace = Workspace::create(std::move(setup));
  }

  // Runs `f` on the workspace under the host lock.
  template <class F>
  decltype(auto) act(F&& f) {
    std::lock_guard lock(host);
    return std::forward<F>(f)(*workspace);
  }
  // Waits for every job started so far, then ticks under the host lock. The
  // jobs that the tick starts are held until it has ended: their answers
  // belong to the next tick, whatever the speed of the machine.
  void settle() {
    jobs->join();
    const bool held = jobs->holding();
    jobs->hold();
    act([](Workspace& w) { w.tick(); });
    if (!held) jobs->release();
  }
  WorkspaceTestAccess state() { return WorkspaceTestAccess(*workspace); }

  orvanta::testing::TempDir data;
  std::shared_ptr<platform::MemorySecretStore> secrets =
      std::make_shared<platform::MemorySecretStore>();
  std::shared_ptr<TrackedJobRunner> jobs = std::make_shared<TrackedJobRunner>();
  std::shared_ptr<std::atomic<int>> wakes = std::make_shared<std::atomic<int>>(0);
  std::mutex host;
  FactsPoster post_facts;
  std::unique_ptr<Workspace> workspace;

 private:
  HarnessOptions options_;
};

}  // namespace orvanta::workspace
