// The shared count of running engine jobs (opening an upload, running an
// upload, running a download). Each job registers before it starts and its
// registration is given back when the job's engine call is over, on every
// path, by destroying the registration. Registration always succeeds: the
// guard counts jobs, it does not keep jobs of different sessions apart.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace orvanta::state {

class BusyRegistration;

// Made once by the workspace and shared with every session. Thread-safe.
class BusyGuard {
 public:
  BusyGuard() = default;
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

  // Registrations currently held.
  std::uint64_t holders() const;

 private:
  friend BusyRegistration try_acquire_busy(const std::shared_ptr<BusyGuard>& guard);
  friend class BusyRegistration;
  void acquire();
  void release();

  mutable std::mutex mutex_;
  std::uint64_t holders_ = 0;
};

// One job's registration. Move-only; may move to another thread; releases
// its holder when destroyed (a moved-from registration releases nothing).
class BusyRegistration {
 public:
  BusyRegistration(BusyRegistration&&) noexcept = default;
  BusyRegistration& operator=(BusyRegistration&& other) noexcept;
  BusyRegistration(const BusyRegistration&) = delete;
  BusyRegistration& operator=(const BusyRegistration&) = delete;
  ~BusyRegistration();

 private:
  friend BusyRegistration try_acquire_busy(const std::shared_ptr<BusyGuard>& guard);
  explicit BusyRegistration(std::shared_ptr<BusyGuard> guard) : guard_(std::move(guard)) {}

  std::shared_ptr<BusyGuard> guard_;
};

// Registers one job with `guard` (not null); the registration keeps the
// guard alive.
BusyRegistration try_acquire_busy(const std::shared_ptr<BusyGuard>& guard);

}  // namespace orvanta::state
