// Text that must be UTF-8 (a state database's bound folder, a journaled
// path) made from bytes that may not be: paths on this system are bytes.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::engine {

// `text` as UTF-8, each byte that does not start a valid sequence replaced
// by U+FFFD.
std::string to_utf8_lossy(std::string_view text);

}  // namespace orvanta::engine
