// What the shell hands the workspace at start-up: the built-in configuration
// and the wake-up of the publisher.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/core/src/session/session_support.h"

namespace orvanta::workspace {

// The configuration the program is built with (the shell makes it; the
// workspace and every upload session keep a copy). The updater's settings do
// not travel here: the shell passes a factory for the update checker instead
// (see WorkspaceSetup), because the checker's library sits above this one.
struct CoreConfig {
  // The central service's base address, without a trailing "/".
  std::string service_url;
  std::string version;
  std::optional<std::string> environment;
  std::optional<std::string> build;
  // Plain http is allowed only by test and demo builds, towards loopback.
  bool allow_http = false;
};

// Wakes the publisher once per call; shared by the workspace, every session
// and every job.
using session::WakeCallback;

}  // namespace orvanta::workspace
