#include "desktop/core/src/state/busy_guard.h"

#include <utility>

namespace orvanta::state {

std::uint64_t BusyGuard::holders() const {
  std::lock_guard lock(mutex_);
  return holders_;
}

void BusyGuard::acquire() {
  std::lock_guard lock(mutex_);
  ++holders_;
}

void BusyGuard::release() {
  std::lock_guard lock(mutex_);
  if (holders_ > 0) --holders_;
}

BusyRegistration& BusyRegistration::operator=(BusyRegistration&& other) noexcept {
  if (this != &other) {
    if (guard_) guard_->release();
    guard_ = std::move(other.guard_);
  }
  return *this;
}

BusyRegistration::~BusyRegistration() {
  if (guard_) guard_->release();
}

BusyRegistration try_acquire_busy(const std::shared_ptr<BusyGuard>& guard) {
  guard->acquire();
  return BusyRegistration(guard);
}

}  // namespace orvanta::state
