#include "hash_verify.h"

#include <memory>

#include "base/src/base64.h"
#include "base/src/check.h"
#include "base/src/digest.h"
#include "file_reader.h"

namespace orvanta::dcp {
namespace {

constexpr std::size_t kBlockBytes = 8 * 1024 * 1024;
constexpr std::chrono::milliseconds kReportInterval{250};

using base::fail;
using base::Result;

Result<void> require_every_hash(const PklHashes& hashes) {
  for (const auto& [path, digest] : hashes) {
    if (!digest) return fail("Missing PKL hash: " + path);
  }
  return {};
}

// Hashes one file, adding its bytes to `done` and reporting as it goes.
class FileHasher {
 public:
  FileHasher(std::span<std::byte> buffer, std::uint64_t total, const PauseCheck& pause,
             const HashProgress& progress, const SteadyClock& clock)
      : buffer_(buffer), total_(total), pause_(pause), progress_(progress), clock_(clock) {}

  Result<void> verify(const std::string& path, const std::filesystem::path& location,
                      const base::Sha1Digest& expected, const base::Sha1Digest* known,
                      std::uint64_t size) {
    if (auto paused = pause_(); !paused) return paused;
    progress_(path, done_, total_);
    auto actual = known != nullptr ? counted(*known, size) : digest_of(path, location);
    if (!actual) return fail(std::move(actual.error()));
    if (*actual != expected) {
      return fail(base::Failure::of(FileFailure{FileFailure::Reason::hash_mismatch, path,
                                                "DCP hash mismatch: " + path + " (sha1 " +
                                                    base::base64_encode(*actual) + " instead of " +
                                                    base::base64_encode(expected) + ")"}));
    }
    progress_(path, done_, total_);
    return {};
  }

 private:
  Result<base::Sha1Digest> counted(const base::Sha1Digest& known, std::uint64_t size) {
    done_ += size;
    return known;
  }

  Result<base::Sha1Digest> digest_of(const std::string& path,
                                     const std::filesystem::path& location) {
    auto reader = FileReader::open(location);
    if (!reader) return fail(unreadable_file(path, reader.error()));
    base::Sha1 sha1;
    auto last_report = clock_();
    while (true) {
      auto n = reader->read(buffer_);
      if (!n) return fail(unreadable_file(path, n.error()));
      if (*n == 0) break;
      sha1.update(buffer_.first(*n));
      if (auto paused = pause_(); !paused) return fail(std::move(paused.error()));
      done_ += *n;
      if (const auto now = clock_(); now - last_report >= kReportInterval) {
        progress_(path, done_, total_);
        last_report = now;
      }
    }
    return sha1.finish();
  }

  std::span<std::byte> buffer_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  const PauseCheck& pause_;
  const HashProgress& progress_;
  const SteadyClock& clock_;
};

}  // namespace

std::uint64_t sum_listed_sizes(const PklHashes& hashes, const InventorySizes& sizes) {
  std::uint64_t total = 0;
  for (const auto& [path, digest] : hashes) {
    const auto size = sizes.find(path);
    ORVANTA_CHECK(size != sizes.end());  // the package check found every path there
    total += size->second;
  }
  return total;
}

Result<void> verify_dcp_hashes(const PklHashes& hashes, const InventorySizes& sizes,
                               const InventoryLocations& locations, const PauseCheck& pause,
                               const HashProgress& progress, const SteadyClock& clock,
                               const KnownDigests& known) {
  if (auto complete = require_every_hash(hashes); !complete) return complete;
  const std::uint64_t total = sum_listed_sizes(hashes, sizes);
  const auto buffer = std::make_unique_for_overwrite<std::byte[]>(kBlockBytes);
  FileHasher hasher(std::span(buffer.get(), kBlockBytes), total, pause, progress, clock);
  for (const auto& [path, digest] : hashes) {
    const auto location = locations.find(path);
    ORVANTA_CHECK(location != locations.end());
    const auto digest_known = known.find(path);
    const base::Sha1Digest* known_digest =
        digest_known != known.end() ? &digest_known->second : nullptr;
    if (auto verified =
            hasher.verify(path, location->second, *digest, known_digest, sizes.at(path));
        !verified) {
      return verified;
    }
  }
  return {};
}

}  // namespace orvanta::dcp
