// Semantic versions (major.minor.patch, an optional pre-release after "-" and
// optional build metadata after "+") and their full order.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers; empty: a release
  std::vector<std::string> build;  // build metadata identifiers

  // The canonical text, e.g. "1.2.3-beta.1+build.7".
  std::string text() const;
};

// Reads `text` strictly: three numbers without leading zeros (each fitting 64
// bits), identifiers of ASCII letters, digits and "-" that are never empty,
// numeric pre-release identifiers without leading zeros. No prefix ("v"), no
// white space. Nothing when the text is not such a version.
std::optional<Version> parse_version(std::string_view text);

// The full order: major, minor, patch; then the pre-release (a version with
// one is lower than the same version without; identifiers compared in turn,
// numbers by value and below words, words by their bytes, a shorter list
// lower when it is a prefix of the other); then the build metadata, by the
// same identifier rules, no metadata being lowest. Numeric identifiers of
// equal value but different spelling ("01", "1") order by length.
std::strong_ordering compare(const Version& a, const Version& b);

inline bool operator==(const Version& a, const Version& b) { return compare(a, b) == 0; }
inline std::strong_ordering operator<=>(const Version& a, const Version& b) {
  return compare(a, b);
}

}  // namespace orvanta::updater
