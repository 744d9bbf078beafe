// The checks that a share's listing passes before anything is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/src/failure.h"
#include "uploader/src/engine/download/records.h"

namespace orvanta::engine {

// The suffix of a file that is still being fetched.
inline constexpr std::string_view kPartSuffix = ".orvanta-part";

// Refuses the first entry, in listing order, whose path is unsafe (by the
// DCP path rule, ending in the partial-file suffix, or equal to an earlier
// path under full lower-case mapping), whose file id is not 1 to 64 of
// [A-Za-z0-9_-] or repeats an earlier entry's id, or whose SHA-1 is not 40
// hexadecimal digits.
base::Result<void> check_listing(const std::vector<ShareFile>& files);

// True when `id` is 1 to 64 bytes of ASCII letters, digits, "-" or "_".
bool is_valid_identifier(std::string_view id);

// `sha1` with A-F made small.
std::string lower_hex(std::string_view sha1);

}  // namespace orvanta::engine
