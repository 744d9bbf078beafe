// The process's environment variables.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

// The value of the environment variable `name`, or none when it is not set.
std::optional<std::string> environment_variable(std::string_view name);

// Reads one environment variable; nothing when it is not set. Code that
// reads variables takes one, so that tests need not touch the process's
// environment; `environment_variable` is the real one.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

}  // namespace orvanta::platform
