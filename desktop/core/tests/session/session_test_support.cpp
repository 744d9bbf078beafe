#include "desktop/core/tests/session/session_test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

#include "platform/src/session_lock.h"
#include "testing/src/child_process.h"
#include "testing/src/temp_dir.h"
#include "uploader/src/engine/service.h"
#include "uploader/src/engine/state_files.h"
#include "uploader/src/engine/upload/session_resolution.h"

namespace orvanta::session::test {

namespace fs = std::filesystem;

Wakes::Wakes() : state_(std::make_shared<State>()) {}

WakeCallback Wakes::callback() const {
  return std::make_shared<const std::function<void()>>([state = state_] {
    {
      std::lock_guard lock(state->mutex);
      ++state->count;
    }
    state->woken.notify_all();
  });
}

std::uint64_t Wakes::count() const {
  std::lock_guard lock(state_->mutex);
  return state_->count;
}

bool Wakes::until(const std::function<void()>& drain, const std::function<bool()>& done,
                  std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(state_->mutex);
  while (true) {
    const std::uint64_t seen = state_->count;
    lock.unlock();
    drain();
    if (done()) return true;
    lock.lock();
    if (!state_->woken.wait_until(lock, deadline, [&] { return state_->count != seen; })) {
      lock.unlock();
      drain();
      return done();
    }
  }
}

std::function<std::chrono::steady_clock::time_point()> ManualMonotonic::function() const {
  return [now = now_] { return *now; };
}

void ManualMonotonic::advance(std::chrono::steady_clock::duration by) { *now_ += by; }

ClientConfig test_config(std::string service_url) {
  return ClientConfig{std::move(service_url), "1.1.1", std::nullopt, true};
}

base::Failure service_refusal(std::uint16_t status, std::string body) {
  base::HttpResponse answer;
  answer.status = status;
  answer.body = std::move(body);
  return engine::answer_failure(base::judge_answer(std::move(answer)).error());
}

void write_saved_session(const fs::path& base_path, engine::Company company,
                         engine::BusinessContext context) {
  engine::SavedSession saved;
  saved.central_url = "http://127.0.0.1:9";
  saved.receiver_url = "http://127.0.0.1:9";
  saved.delivery_id = "delivery-1";
  saved.upload_token = "token";
  saved.invitation_id = "invitation-1";
  saved.company = std::move(company);
  saved.context = std::move(context);
  testing::write_file(engine::session_file_path(base_path), engine::saved_session_json(saved));
}

LockHolder::LockHolder(const fs::path& base_path) : base_path_(base_path) {
  fs::path lock_file = base_path;
  lock_file.replace_extension("lock");
  // --close: the command under flock does not hold the lock, flock does.
  pid_ = testing::start_process("/usr/bin/flock",
                                {"--exclusive", "--close", lock_file.string(), "sleep", "60"}, {},
                                true);
  if (pid_ <= 0) {
    ADD_FAILURE() << "cannot start flock";
    return;
  }
  // Held once our own attempt fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!platform::lock_session_file(base_path)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "the other process never took the lock";
}

LockHolder::~LockHolder() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // The command under flock may end a moment later than flock itself.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!platform::lock_session_file(base_path_) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace orvanta::session::test
