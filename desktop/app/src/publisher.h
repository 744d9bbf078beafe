// The publisher: the one thread that turns wake-ups into ticks of the
// workspace and, at most once every 100 ms, into a published view.
//
// Every batch of wake-ups gives one tick. The first wake-up after a quiet
// period of 100 ms or more is published at once; wake-ups within 100 ms of a
// publish give one trailing publish when the 100 ms have passed. A publish
// sets the window title when it changed, emits "artwork" when its
// fingerprint changed, then emits "view", in that order, after the lock is
// released.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "desktop/app/src/host.h"
#include "desktop/app/src/shell_port.h"
#include "desktop/app/src/wake_channel.h"

namespace orvanta::app {

using SteadyTime = std::chrono::steady_clock::time_point;
using SteadyDuration = std::chrono::steady_clock::duration;

class PublishThrottle {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};

  // How long until the next publish may happen: zero before the first
  // publish and once the interval has passed. A clock that seems to run
  // backwards counts as no time elapsed.
  SteadyDuration remaining(SteadyTime now) const;
  void published(SteadyTime now) { last_publish_ = now; }

 private:
  std::optional<SteadyTime> last_publish_;
};

// What the publisher waits on, and its clock. The product's is the wake-up
// channel's receiving end with the steady clock.
class WakeSource {
 public:
  virtual ~WakeSource() = default;
  virtual WakeWait wait() = 0;
  virtual WakeWait wait_for(SteadyDuration timeout) = 0;
  // Takes every wake-up already queued, without blocking.
  virtual void drain() = 0;
  virtual SteadyTime now() = 0;
};

class ChannelWakeSource final : public WakeSource {
 public:
  explicit ChannelWakeSource(WakeReceiver receiver) : receiver_(std::move(receiver)) {}
  WakeWait wait() override { return receiver_.wait(); }
  WakeWait wait_for(SteadyDuration timeout) override { return receiver_.wait_for(timeout); }
  void drain() override { receiver_.drain(); }
  SteadyTime now() override { return std::chrono::steady_clock::now(); }

 private:
  WakeReceiver receiver_;
};

class Publisher {
 public:
  Publisher(Host& host, ShellPort& shell) : host_(host), shell_(shell) {}

  // The thread's body: runs until the channel closes, then publishes once
  // more when a tick ran since the last publish.
  void run(WakeSource& source);

  // One publish. The title counts as set only once the shell reports it, so
  // a publish that finds no window tries again next time.
  void publish();

 private:
  struct Snapshot {
    BuiltView view;
    std::optional<DocumentWriter> artwork;
  };
  Snapshot take_snapshot(WorkspacePort& workspace);

  // The title last set successfully; written by the shell's main thread.
  struct TitleRecord {
    std::mutex mutex;
    std::string title;
  };

  Host& host_;
  ShellPort& shell_;
  PublishThrottle throttle_;
  std::shared_ptr<TitleRecord> last_title_ = std::make_shared<TitleRecord>();
  std::optional<std::uint64_t> last_artwork_;
};

}  // namespace orvanta::app
