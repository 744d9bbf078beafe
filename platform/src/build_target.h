// Names of the platform the program is built for, as sent to peers.
#pragma once

#include <string_view>

namespace orvanta::platform {

// "linux", "windows" or "macos".
std::string_view target_os_name();
// "x86_64", "aarch64" or "x86".
std::string_view target_arch_name();

}  // namespace orvanta::platform
