#include "free_space.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <limits>

namespace orvanta::platform {

base::Result<std::uint64_t> free_space(const std::filesystem::path& folder) {
  struct statvfs info {};
  int rc;
  do {
    rc = ::statvfs(folder.c_str(), &info);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return base::fail(base::Failure::os(errno));
  const std::uint64_t blocks = info.f_bavail;
  const std::uint64_t block_size = info.f_frsize;
  // A volume larger than 2^64 bytes is not real, but the product must not wrap.
  if (block_size != 0 && blocks > std::numeric_limits<std::uint64_t>::max() / block_size) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return blocks * block_size;
}

}  // namespace orvanta::platform
