// The process's environment variables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanta::platform {

// The value of the environment variable `name`, or none when it is not set.
std::optional<std::string> environment_variable(std::string_view name);

}  // namespace orvanta::platform
