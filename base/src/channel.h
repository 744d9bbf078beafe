// A bounded channel: many senders, one receiver, messages kept in the order
// each sender sent them.
//
// A send waits while the channel holds `capacity` messages, so a producer
// that runs ahead of its consumer slows down instead of growing memory. The
// receiver never waits: it takes what is there. When the receiver is
// destroyed the channel closes: every waiting send wakes and fails, later
// sends fail at once, and the messages still queued are destroyed. A failed
// send drops its message.
//
// Thread safety: senders (and their copies) may be used from any thread at
// once; the receiver belongs to one thread at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/src/check.h"

namespace orvanta::base {

namespace detail {

template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t cap) : capacity(cap) {}

  const std::size_t capacity;
  std::mutex mutex;
  std::condition_variable space;  // signalled when a message is taken or the channel closes
  std::deque<T> queue;            // guarded by `mutex`
  bool closed = false;            // guarded by `mutex`: the receiver is gone
};

}  // namespace detail

template <class T>
class ChannelSender {
 public:
  // Blocks while the channel is full. True when the message was queued;
  // false when the receiver is gone (before or during the wait): the message
  // is dropped.
  bool send(T message) const {
    std::unique_lock lock(state_->mutex);
    state_->space.wait(lock,
                       [&] { return state_->closed || state_->queue.size() < state_->capacity; });
    if (state_->closed) return false;
    state_->queue.push_back(std::move(message));
    return true;
  }

 private:
  template <class U>
  friend struct Channel;
  explicit ChannelSender(std::shared_ptr<detail::ChannelState<T>> state)
      : state_(std::move(state)) {}

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class ChannelReceiver {
 public:
  ChannelReceiver(ChannelReceiver&&) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ChannelReceiver(const ChannelReceiver&) = delete;
  ChannelReceiver& operator=(const ChannelReceiver&) = delete;
  ~ChannelReceiver() { close(); }

  // The oldest queued message, without waiting; none when the channel is
  // empty. Taking one lets one waiting send go on.
  std::optional<T> try_receive() {
    std::optional<T> message;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->queue.empty()) return std::nullopt;
      message.emplace(std::move(state_->queue.front()));
      state_->queue.pop_front();
    }
    state_->space.notify_one();
    return message;
  }

 private:
  template <class U>
  friend struct Channel;
  explicit ChannelReceiver(std::shared_ptr<detail::ChannelState<T>> state)
      : state_(std::move(state)) {}

  void close() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->closed = true;
      dropped.swap(state_->queue);
    }
    state_->space.notify_all();
    state_.reset();
    // `dropped` is destroyed here, outside the lock.
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
struct Channel {
  ChannelSender<T> sender;
  ChannelReceiver<T> receiver;

  // A channel that holds at most `capacity` (at least 1) messages.
  static Channel open(std::size_t capacity) {
    ORVANTA_CHECK(capacity > 0);
    auto state = std::make_shared<detail::ChannelState<T>>(capacity);
    return Channel{ChannelSender<T>(state), ChannelReceiver<T>(state)};
  }
};

}  // namespace orvanta::base
