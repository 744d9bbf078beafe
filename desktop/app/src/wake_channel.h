// The wake-up channel: an unbounded queue of messages without content, many
// senders, one receiver (the publisher). The channel closes for the receiver
// once every sending end is gone and the queue is empty.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "desktop/core/src/session/session_support.h"

namespace orvanta::app {

namespace detail {
struct WakeState;
}

// One sending end. Copies are further sending ends; the channel stays open
// while any exists. Safe to use from any thread.
class WakeSender {
 public:
  WakeSender(const WakeSender& other);
  WakeSender& operator=(const WakeSender& other);
  WakeSender(WakeSender&& other) noexcept = default;
  WakeSender& operator=(WakeSender&& other) noexcept;
  ~WakeSender();

  // Queues one wake-up. False when the receiver is gone (the message is lost).
  bool send() const;

 private:
  friend struct WakeChannel;
  explicit WakeSender(std::shared_ptr<detail::WakeState> state);
  void release();

  std::shared_ptr<detail::WakeState> state_;
};

// How a wait for a wake-up ended.
enum class WakeWait { woken, timed_out, closed };

// The receiving end. Used by one thread.
class WakeReceiver {
 public:
  WakeReceiver(WakeReceiver&&) noexcept = default;
  WakeReceiver& operator=(WakeReceiver&&) noexcept = default;
  ~WakeReceiver();

  // Blocks until a wake-up is queued (and takes it) or the channel closes.
  WakeWait wait();
  // The same, giving up after `timeout`.
  WakeWait wait_for(std::chrono::steady_clock::duration timeout);
  // Takes every wake-up already queued, without blocking; answers how many.
  std::size_t drain();

 private:
  friend struct WakeChannel;
  explicit WakeReceiver(std::shared_ptr<detail::WakeState> state);

  std::shared_ptr<detail::WakeState> state_;
};

struct WakeChannel {
  WakeSender sender;
  WakeReceiver receiver;

  static WakeChannel open();
};

// The shared callable that wakes the publisher, handed to the workspace and
// its jobs (the sessions' own type): each call sends one wake-up; a failed
// send is ignored.
using session::WakeCallback;
WakeCallback make_wake_callback(WakeSender sender);

}  // namespace orvanta::app
