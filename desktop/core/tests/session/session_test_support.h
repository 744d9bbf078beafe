// What the session tests share: a wake-up that the test can wait on, a
// monotonic clock the test moves, fixed ids and configuration, the saved
// session file an upload restores from, and a second process that holds a
// transfer's lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/src/failure.h"
#include "desktop/core/src/session/session_support.h"
#include "uploader/src/engine/records.h"

namespace orvanta::session::test {

inline constexpr const char* kUploadId = "3f2a9c1e-0b7d-4e5a-9c3b-1a2b3c4d5e6f";
inline constexpr const char* kDownloadId = "7c1d2e3f-4a5b-4c6d-8e9f-0a1b2c3d4e5f";

// Counts wake-ups and lets the test wait for the work they announce.
class Wakes {
 public:
  Wakes();
  WakeCallback callback() const;
  std::uint64_t count() const;

  // Calls `drain` at once and after each wake-up until `done` holds (true)
  // or `limit` passes (false).
  bool until(const std::function<void()>& drain, const std::function<bool()>& done,
             std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::condition_variable woken;
    std::uint64_t count = 0;
  };
  std::shared_ptr<State> state_;
};

// A monotonic clock that moves only when told to.
class ManualMonotonic {
 public:
  std::function<std::chrono::steady_clock::time_point()> function() const;
  void advance(std::chrono::steady_clock::duration by);

 private:
  std::shared_ptr<std::chrono::steady_clock::time_point> now_ =
      std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::hours(1000));
};

ClientConfig test_config(std::string service_url = "http://127.0.0.1:9");

// The engine's failure for a service answer of `status` with `body`, read
// as the engine reads every error answer.
base::Failure service_refusal(std::uint16_t status, std::string body);

// Writes the engine's saved session of the upload whose state database is
// `base_path`, naming `company` and `context`.
void write_saved_session(const std::filesystem::path& base_path, engine::Company company = {},
                         engine::BusinessContext context = {});

// A process of its own that holds the lock of `base_path` until destroyed.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& base_path);
  ~LockHolder();
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  std::filesystem::path base_path_;
  int pid_ = -1;
};

}  // namespace orvanta::session::test
