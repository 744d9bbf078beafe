#include "uploader/src/engine/console.h"

#include "platform/src/console.h"

namespace orvanta::engine {

Console Console::standard() {
  return Console{.out = platform::write_standard_output, .err = platform::write_standard_error};
}

}  // namespace orvanta::engine
