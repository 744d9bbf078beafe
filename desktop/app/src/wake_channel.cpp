#include "desktop/app/src/wake_channel.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace orvanta::app {

namespace detail {
struct WakeState {
  std::mutex mutex;
  std::condition_variable arrived;
  std::size_t queued = 0;
  std::size_t senders = 0;
  bool receiver_gone = false;
};
}  // namespace detail

WakeSender::WakeSender(std::shared_ptr<detail::WakeState> state) : state_(std::move(state)) {
  std::lock_guard lock(state_->mutex);
  ++state_->senders;
}

WakeSender::WakeSender(const WakeSender& other) : WakeSender(other.state_) {}

WakeSender& WakeSender::operator=(const WakeSender& other) {
  if (this != &other) {
    WakeSender copy(other);
    *this = std::move(copy);
  }
  return *this;
}

WakeSender& WakeSender::operator=(WakeSender&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
  }
  return *this;
}

WakeSender::~WakeSender() { release(); }

void WakeSender::release() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    --state_->senders;
  }
  // The receiver may be waiting for a message that can no longer come.
  state_->arrived.notify_all();
  state_.reset();
}

bool WakeSender::send() const {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->receiver_gone) return false;
    ++state_->queued;
  }
  state_->arrived.notify_one();
  return true;
}

WakeReceiver::WakeReceiver(std::shared_ptr<detail::WakeState> state) : state_(std::move(state)) {}

WakeReceiver::~WakeReceiver() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->receiver_gone = true;
}

WakeWait WakeReceiver::wait() {
  std::unique_lock lock(state_->mutex);
  state_->arrived.wait(lock, [&] { return state_->queued > 0 || state_->senders == 0; });
  if (state_->queued == 0) return WakeWait::closed;
  --state_->queued;
  return WakeWait::woken;
}

WakeWait WakeReceiver::wait_for(std::chrono::steady_clock::duration timeout) {
  std::unique_lock lock(state_->mutex);
  bool ready = state_->arrived.wait_for(lock, timeout,
                                        [&] { return state_->queued > 0 || state_->senders == 0; });
  if (!ready) return WakeWait::timed_out;
  if (state_->queued == 0) return WakeWait::closed;
  --state_->queued;
  return WakeWait::woken;
}

std::size_t WakeReceiver::drain() {
  std::lock_guard lock(state_->mutex);
  return std::exchange(state_->queued, 0);
}

WakeChannel WakeChannel::open() {
  auto state = std::make_shared<detail::WakeState>();
  return WakeChannel{WakeSender(state), WakeReceiver(state)};
}

WakeCallback make_wake_callback(WakeSender sender) {
  return std::make_shared<const std::function<void()>>(
      [sender = std::move(sender)] { sender.send(); });
}

}  // namespace orvanta::app
