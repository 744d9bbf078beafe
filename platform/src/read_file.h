// Reading a small file whole.
#pragma once

#include <filesystem>
#include <string>

#include "base/src/failure.h"

namespace orvanta::platform {

// The whole content of `path`. Fails with the system's error (`os_error()`
// is ENOENT when the file or a folder on its path does not exist); the text
// never names the path.
base::Result<std::string> read_whole_file(const std::filesystem::path& path);

// True when `failure` says that the file, or a folder on its path, does not
// exist.
bool is_missing_file(const base::Failure& failure);

}  // namespace orvanta::platform
