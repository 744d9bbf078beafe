#include "desktop/app/src/closing.h"

namespace orvanta::app {

bool allow_close(Host& host) {
  bool dialog_open = false;
  bool may_close = host.with_workspace([&](WorkspacePort& w) {
    dialog_open = host.dialog_open().load();
    return w.request_close();
  });
  host.wake();
  return may_close && !dialog_open;
}

void tick_workspace(Host& host, ShellPort& shell) {
  bool dialog_open = false;
  bool ready = host.with_workspace([&](WorkspacePort& w) {
    w.tick();
    dialog_open = host.dialog_open().load();
    return w.close_ready();
  });
  if (ready && !dialog_open) shell.close_main();
}

}  // namespace orvanta::app
