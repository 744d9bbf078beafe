// Identifiers that a receiver hands out, placed into request paths.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::engine {

// `id` percent-encoded as one path segment: every byte other than an ASCII
// letter, digit, "-", "_" or "~" becomes "%XX" (upper-case hex), "." and "/"
// included, so no id can climb to or name another path.
std::string path_segment(std::string_view id);

}  // namespace orvanta::engine
