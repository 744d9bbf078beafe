// Where a run prints its progress lines for command-line use. The lines
// are best effort: writing them never fails the run.
#pragma once

#include <functional>
#include <string_view>

namespace orvanta::engine {

struct Console {
  std::function<void(std::string_view)> out;  // standard output
  std::function<void(std::string_view)> err;  // standard error

  // The process's own standard output and standard error.
  static Console standard();
};

}  // namespace orvanta::engine
