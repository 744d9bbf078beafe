// Waiting in a test for a state that another thread reaches.
#pragma once

#include <chrono>
#include <functional>

namespace orvanta::testing {

// Asks `done` every millisecond until it holds, for at most `limit`; gives
// whether it held. The limit only keeps a test that fails from hanging: it
// is far longer than any loaded machine takes to get there.
bool wait_until(const std::function<bool()>& done,
                std::chrono::seconds limit = std::chrono::seconds(30));

}  // namespace orvanta::testing
