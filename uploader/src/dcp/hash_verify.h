// Verification of the SHA-1 of every file that the packing lists declare,
// right after a successful check_dcp_package on the same inventory. It is
// the long step of a source check: it reports progress and honours a pause
// between blocks. It keeps no state: recording that a folder was verified
// is the caller's business.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/src/digest.h"
#include "base/src/failure.h"
#include "inventory.h"
#include "package_check.h"

namespace orvanta::dcp {

// Receives (path: inventory key of the file being hashed, done: bytes read
// so far over the whole call, total: the sum of the inventory sizes of all
// files to hash). Called on the caller's thread, between reads.
using HashProgress =
    std::function<void(std::string_view path, std::uint64_t done, std::uint64_t total)>;

// The time source of the progress throttle (tests pass their own).
using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// SHA-1 digests the caller already computed over exactly the bytes now in a
// file (a download hashes each file as it writes it), by inventory key.
using KnownDigests = std::map<std::string, base::Sha1Digest, std::less<>>;

// Reads every file of `hashes`, one at a time in key order and in blocks of
// 8 MiB (one buffer for the whole call), and compares its SHA-1 with the
// declared one. Every key of `hashes` must be in `sizes` and `locations`. A
// file whose digest is in `known` is not read again: that digest is compared
// instead, its size counted as done at once.
//
// Progress: one report before each file is opened, one after each block
// that ends 250 ms or more after the file's previous report, and one when
// the file has matched. `pause` runs before each file and after each block.
//
// Failures (the first ends the call; later files are not read):
//   "Missing PKL hash: {path}"   an entry without a digest; no file opened yet
//   "Cannot read {path}"         open or read failed (FileFailure unreadable;
//                                cause: the OS error)
//   "DCP hash mismatch: {path} (sha1 {actual} instead of {expected})"
//                                digests in Base64 with padding (28 characters);
//                                FileFailure hash_mismatch
//   the failure of `pause`, unchanged.
base::Result<void> verify_dcp_hashes(const PklHashes& hashes, const InventorySizes& sizes,
                                     const InventoryLocations& locations, const PauseCheck& pause,
                                     const HashProgress& progress,
                                     const SteadyClock& clock = std::chrono::steady_clock::now,
                                     const KnownDigests& known = {});

// The sum of `sizes[path]` over the keys of `hashes`.
std::uint64_t sum_listed_sizes(const PklHashes& hashes, const InventorySizes& sizes);

}  // namespace orvanta::dcp
