#include "platform/src/build_target.h"

namespace orvanta::platform {

// A target without a name here must be named before it is built: a guessed
// name would tell peers the wrong platform.
std::string_view target_os_name() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "macos";
#elif defined(__linux__)
  return "linux";
#else
#error "name this operating system for peers"
#endif
}

std::string_view target_os_display_name() {
#if defined(_WIN32)
  return "Windows";
#elif defined(__APPLE__)
  return "macOS";
#else
  return "Linux";
#endif
}

std::string_view target_arch_name() {
#if defined(__x86_64__) || defined(_M_X64)
  return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return "x86";
#else
#error "name this architecture for peers"
#endif
}

std::string target_platform_name() {
  return std::string(target_os_name()) + "/" + std::string(target_arch_name());
}

}  // namespace orvanta::platform
