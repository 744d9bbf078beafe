#include "platform/src/command_line.h"

#include <cstring>

namespace orvanta::platform {

std::vector<std::string> take_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  for (int i = 1; i < argc; ++i) {
    // A plain store the compiler may not drop: argv outlives this call.
    char* volatile text = argv[i];
    std::memset(text, 0, std::strlen(text));
  }
  return arguments;
}

}  // namespace orvanta::platform
