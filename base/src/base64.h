// Standard Base64 (RFC 4648 alphabet with "+" and "/").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "failure.h"

namespace orvanta::base {

// Encodes with "=" padding and no line breaks.
std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);

// Strict decoding: the length must be a multiple of 4 with "=" padding,
// no white space or other stray characters, and the unused bits of the last
// symbol must be zero. Fails with a text describing the first problem.
Result<std::string> base64_decode(std::string_view text);

}  // namespace orvanta::base
