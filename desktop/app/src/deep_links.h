// Links of the "orvanta" scheme given to the program, at start or by a
// second start.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "desktop/app/src/host.h"
#include "desktop/app/src/shell_port.h"

namespace orvanta::app {

// The links among a start's arguments, in their order: every argument that
// is an absolute URL of the "orvanta" scheme, with its scheme written in
// lower case. Anything else (options, paths, other schemes) is skipped.
std::vector<std::string> links_in_arguments(std::span<const std::string> arguments);

// Under the lock: each text that begins with "orvanta://" goes to the
// workspace, in order; any other text is ignored.
void apply_deep_links(WorkspacePort& workspace, std::span<const std::string> links);

// Applies `links` under the lock, wakes the publisher and brings the window
// to the front.
void handle_deep_links(Host& host, ShellPort& shell, std::span<const std::string> links);

// A second start of the program with its arguments: its links are handled
// as above; without any, the window only comes to the front.
void on_second_instance(Host& host, ShellPort& shell, std::span<const std::string> arguments);

}  // namespace orvanta::app
