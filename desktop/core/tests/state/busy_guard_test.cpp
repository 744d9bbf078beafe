#include "desktop/core/src/state/busy_guard.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvanta::state {
namespace {

TEST(BusyGuard, CountsEveryHeldRegistrationUntilItIsDestroyed) {
  auto guard = std::make_shared<BusyGuard>();
  EXPECT_EQ(guard->holders(), 0u);
  {
    // Two sessions register one after the other: both hold at once.
    BusyRegistration upload = try_acquire_busy(guard);
    BusyRegistration download = try_acquire_busy(guard);
    EXPECT_EQ(guard->holders(), 2u);

    // A registration handed to a job thread is released there.
    std::thread job([registration = std::move(upload)] {});
    job.join();
    EXPECT_EQ(guard->holders(), 1u);

    // Moving keeps the one holder; assigning over a registration releases it.
    BusyRegistration moved = std::move(download);
    EXPECT_EQ(guard->holders(), 1u);
    moved = try_acquire_busy(guard);
    EXPECT_EQ(guard->holders(), 1u);
  }
  EXPECT_EQ(guard->holders(), 0u);
}

TEST(BusyGuard, RegistrationKeepsTheGuardAlive) {
  std::weak_ptr<BusyGuard> watch;
  {
    std::optional<BusyRegistration> registration;
    {
      auto guard = std::make_shared<BusyGuard>();
      watch = guard;
      registration.emplace(try_acquire_busy(guard));
    }
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace orvanta::state
