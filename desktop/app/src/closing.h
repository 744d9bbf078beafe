// The close decision of the window, and the tick step that may close it.
#pragma once

#include "desktop/app/src/host.h"
#include "desktop/app/src/shell_port.h"

namespace orvanta::app {

// A close request of the window: asks the workspace to wind down (in every
// case, picker open or not), wakes the publisher, and answers whether the
// window may close now: only when nothing runs and no picker is open.
bool allow_close(Host& host);

// One tick of the workspace under the lock; when a close asked earlier is
// now possible and no picker is open, asks the window to close (the request
// comes back through `allow_close`).
void tick_workspace(Host& host, ShellPort& shell);

}  // namespace orvanta::app
