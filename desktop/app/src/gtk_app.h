// The program's entry on GTK: start-up checks, the single-instance
// application, the set-up of the host, window and publisher, and the event
// loop.
//
// A second start of the program finds the first over the session bus, hands
// it its arguments (the first copy applies the links among them and comes to
// the front) and ends with status 0.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "base/src/failure.h"
#include "desktop/app/src/gtk_shell.h"
#include "desktop/app/src/host.h"
#include "desktop/app/src/startup.h"
#include "desktop/app/src/wake_channel.h"
#include "desktop/app/src/workspace_port.h"

namespace orvanta::app {

struct AppHooks {
  // The data folder, opened (created) before anything else is built.
  std::function<base::Result<std::filesystem::path>()> open_data_folder;
  // The workspace, built once by the first copy during its set-up.
  std::function<base::Result<std::unique_ptr<WorkspacePort>>(
      const std::filesystem::path& data_folder, const CoreConfig& config, WakeCallback wake)>
      make_workspace;
  // Called on the main thread once the page has loaded (or failed to load)
  // for the first time; tests drive the window from there.
  std::function<void(GtkShell& shell, Host& host)> on_page_loaded;
  // Test builds only: answers the folder picks in place of the picker window.
  GtkShell::FolderPicker pick_folder;
  // The steady clock that times the deaths of the web engine's processes;
  // the system's when empty.
  std::function<PageLifecycle::Time()> page_clock;
};

// Runs the program and answers its exit status: 0 when the event loop ends
// (and for a second start), 1 after a start-up failure, which is written to
// the start-up log: no display, no session bus, no data folder, a failed
// set-up, a web engine that cannot start. A page whose web engine keeps
// dying (page_lifecycle.h) ends the program with status 1 as well, after
// its message.
int run_desktop(int argc, char** argv, AppHooks hooks);

}  // namespace orvanta::app
