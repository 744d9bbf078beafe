// What upload and download sessions share: the wake-up callable, the part of
// the client's configuration they read, the id rule, and the clocks.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/channel.h"
#include "base/src/clock.h"
#include "base/src/failure.h"

namespace orvanta::session {

// The shared callable that wakes the publisher: each call sends one wake-up.
// Jobs call it only after a successful send on their channel. May be null
// (nothing to wake).
using WakeCallback = std::shared_ptr<const std::function<void()>>;

inline void wake_up(const WakeCallback& wake) {
  if (wake && *wake) (*wake)();
}

// Sends `message` on a job's channel (waiting while it is full) and, when it
// was queued, wakes the publisher once. When the receiving side is gone the
// message is dropped and nothing wakes. True when it was queued. Every job
// of the client reports this way, whatever its channel.
template <class T>
bool send_and_wake(const base::ChannelSender<T>& sender, const WakeCallback& wake, T message) {
  if (!sender.send(std::move(message))) return false;
  wake_up(wake);
  return true;
}

// What the sessions read of the client's configuration.
struct ClientConfig {
  std::string service_url;  // the central service, without a trailing "/"
  std::string version;      // "1.1.1"
  std::optional<std::string> build;
  bool allow_http = false;  // plain http towards loopback (tests and demos)
};

// 36 bytes: '-' at 8, 13, 18 and 23, one of 0-9 a-f everywhere else. Ids are
// checked with it before any path is built from them.
bool is_lowercase_uuid(std::string_view id);

// The text for a failed platform::lock_session_file of a transfer in
// `data_dir`: the text of `held_key` when another open file holds the lock,
// else data_folder_unwritable_text (the lock file cannot be created there,
// or something in its place cannot be opened).
std::string lock_failure_text(const base::Failure& failure, std::string_view held_key,
                              const std::filesystem::path& data_dir);

// "session.data_folder_unwritable" naming `data_dir`.
std::string data_folder_unwritable_text(const std::filesystem::path& data_dir);

// The two clocks of a session: the monotonic one for throttles and rates,
// the wall clock for the times written into records. Tests replace them.
struct SessionClocks {
  std::function<std::chrono::steady_clock::time_point()> monotonic = [] {
    return std::chrono::steady_clock::now();
  };
  std::function<base::TimePoint()> wall = [] { return base::system_clock().now(); };
};

// Whole seconds since 1970 of `t`; 0 before 1970.
std::uint64_t unix_seconds_or_zero(base::TimePoint t);

// Whether `folder` names the place that the engine's state bound as `bound`,
// also when that place is now gone or a link to somewhere else: its parent is
// resolved as a run resolves it, its own name is not followed. Looks at the
// disk.
bool names_bound_folder(const std::filesystem::path& folder, std::string_view bound);

// True when a*100 >= b would be false, i.e. a*100 < b, computed without
// overflow (an overflowing product is never below b).
bool below_one_percent(std::uint64_t grown, std::uint64_t total);

}  // namespace orvanta::session
