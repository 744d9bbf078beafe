// The parts of one file: their count and extent, and the storage's PUT of
// one part to a signed address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/src/failure.h"
#include "uploader/src/engine/records.h"
#include "uploader/src/engine/storage_outcome.h"

namespace orvanta::base {
class HttpClient;
}

namespace orvanta::engine {

// The receiver's part sizes that the engine accepts: 5 MiB to 256 MiB.
inline constexpr std::uint64_t kSmallestPartSize = 5ull * 1024 * 1024;
inline constexpr std::uint64_t kLargestPartSize = 256ull * 1024 * 1024;

// Parts of a file of `size` bytes: size / part_size rounded up (0 for an
// empty file). Part n (from 1) starts at (n-1)*part_size and all but the
// last are part_size long.
std::uint64_t part_count(std::uint64_t size, std::uint64_t part_size);
std::uint64_t part_length(std::uint64_t size, std::uint64_t part_size, std::uint64_t number);

// PUTs `bytes` to the signed address with exactly the signed headers (only
// Content-MD5 and Content-Length are accepted) and no Authorization.
// Network trouble (no answer; 407, 429, 502, 503, 504) fails with a
// NetworkError; any other status outside 200-299 is a refusal. A stored part
// carries the storage's ETag.
base::Result<StorageOutcome> put_part(base::HttpClient& client, const SignedPart& signed_part,
                                      std::string_view bytes, bool allow_http);

}  // namespace orvanta::engine
