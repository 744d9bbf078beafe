// The process's environment variables, read directly or through a
// replaceable lookup, so that the code that reads them is tested without
// touching the process's environment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

// The value of the environment variable `name`, or none when it is not set.
std::optional<std::string> environment_variable(std::string_view name);

// Reads one environment variable; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The lookup of this process's environment.
EnvironmentLookup process_environment();

}  // namespace orvanta::platform
