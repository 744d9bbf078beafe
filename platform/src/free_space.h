// The space left for the user on the volume that holds a folder.
#pragma once

#include <cstdint>
#include <filesystem>

#include "base/src/failure.h"

namespace orvanta::platform {

// Bytes that an unprivileged process may still write on the volume holding
// `folder` (the folder must exist). Fails with the system's error, whose
// text never names the folder.
base::Result<std::uint64_t> free_space(const std::filesystem::path& folder);

}  // namespace orvanta::platform
