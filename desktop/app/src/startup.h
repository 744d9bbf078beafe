// The built-in configuration and the start-up log.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop/core/src/workspace/core_config.h"

namespace orvanta::app {

// The configuration the program is built with; there is no file and no
// switch to change it.
using workspace::CoreConfig;

CoreConfig default_core_config();

inline constexpr std::string_view kAppIdentifier = "org.orvanta.desktop";
inline constexpr std::string_view kProductName = "Orvanta";
inline constexpr int kWindowWidth = 1120;
inline constexpr int kWindowHeight = 820;
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self'";

// When the environment variable ORVANTA_STARTUP_LOG names a file, creates or
// truncates it and writes "Desktop startup failed: " + `error` + "\n".
// Without the variable, or when the file cannot be written, nothing.
void write_startup_log(std::string_view error);

}  // namespace orvanta::app
