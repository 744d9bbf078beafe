// What a transfer run reads the time from, waits with and prints to. The
// product keeps the defaults; tests pass a manual clock that also sleeps and
// a console that collects the lines.
#pragma once

#include "base/src/clock.h"
#include "uploader/src/engine/console.h"

namespace orvanta::engine {

struct RunEnvironment {
  const base::Clock* clock = &base::system_clock();
  base::Sleeper* sleeper = &base::real_sleeper();
  Console console = Console::standard();
};

}  // namespace orvanta::engine
