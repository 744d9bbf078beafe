// What the command layer, the publisher and the link and close handlers need
// of the window shell. The GTK shell implements it; tests use a recording one.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::app {

// A program and its arguments, started without a shell.
struct CommandLine {
  std::string program;
  std::vector<std::string> arguments;

  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

using FolderPicked = std::function<void(std::optional<std::filesystem::path>)>;

class ShellPort {
 public:
  virtual ~ShellPort() = default;

  // Called on the main thread. Shows a folder picker titled `title` over the
  // main window without blocking, opened on `start_folder` (on the person's
  // home folder without one), then runs `done` once on the main thread with
  // the local folder picked, or none after a cancel, a pick that is not a
  // local folder, or a picker that could not be made or shown.
  virtual void pick_folder(const std::string& title,
                           const std::optional<std::filesystem::path>& start_folder,
                           FolderPicked done) = 0;

  // Starts `command` on a detached thread and waits for it there; every
  // failure is ignored.
  virtual void run_detached(CommandLine command) = 0;

  // The window operations below may be called from any thread; they are
  // carried out on the main thread in the order of the calls, and each does
  // nothing when the window "main" is gone.
  //
  // Sets the window title; `on_success` runs (on the main thread) only when
  // the title was set.
  virtual void set_title(std::string title, std::function<void()> on_success) = 0;
  // Hands an application-wide event with a JSON payload to the page. Every
  // event is a snapshot that the next one of its name replaces: the page
  // always gets the newest, and one that a newer event of the same name
  // replaces before the page took it is not sent.
  virtual void emit(std::string event, std::string payload_json) = 0;
  // Asks the window to close, as if the person had.
  virtual void close_main() = 0;
  // Unminimizes, shows and focuses the window.
  virtual void bring_main_to_front() = 0;
};

}  // namespace orvanta::app
