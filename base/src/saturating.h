// Byte counts that must not wrap: a sum past the largest 64-bit value stays
// at that value, so a check against it fails instead of passing.
#pragma once

#include <cstdint>
#include <limits>

namespace orvanta::base {

constexpr std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  return a > max - b ? max : a + b;
}

}  // namespace orvanta::base
