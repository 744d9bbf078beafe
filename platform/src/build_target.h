// Names of the platform the program is built for, as sent to peers.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::platform {

// "linux", "windows" or "macos".
std::string_view target_os_name();
// "Linux", "Windows" or "macOS": the name shown to people (the device label).
std::string_view target_os_display_name();
// "x86_64", "aarch64" or "x86".
std::string_view target_arch_name();
// "{os}/{arch}", for instance "linux/x86_64".
std::string target_platform_name();

}  // namespace orvanta::platform
