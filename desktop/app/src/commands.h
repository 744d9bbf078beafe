// The command layer: the only way by which the page changes the client.
//
// A call is a command name and one JSON object of named arguments. The name
// is matched exactly (same bytes, case included) against the 57 commands.
// The arguments are read in the order of the command's table row; the first
// one missing or of the wrong type rejects the call with a text naming the
// argument and the command, before anything is locked or woken. Otherwise
// the body takes the host lock for one workspace action, releases it and,
// for the commands marked so, wakes the publisher once. `view` and `artwork`
// answer their documents; every other command answers JSON null.
//
// Calls come one after another on the main thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/src/json.h"
#include "desktop/app/src/command_args.h"
#include "desktop/app/src/host.h"
#include "desktop/app/src/shell_port.h"

namespace orvanta::app {

struct CommandContext {
  Host& host;
  ShellPort& shell;
};

// How a call ended, with the JSON answer or the rejection text.
struct CallOutcome {
  enum class End { unknown, rejected, answered };
  End end;
  std::string text;
};

CallOutcome invoke_command(CommandContext& context, std::string_view name,
                           const base::JsonValue& arguments);

// One row of the command table.
struct CommandSpec {
  std::string_view name;
  std::span<const ArgSpec> arguments;
  bool wakes;
};

// The 57 rows, in the order of the table.
std::span<const CommandSpec> command_specs();

// The program that shows `folder` in the file manager of `os_name` ("linux",
// "windows", "macos", ...): on Linux and the BSDs "xdg-open" with the
// folder's parent (the folder itself when it has none). None for a system
// without one.
std::optional<CommandLine> reveal_command_line(std::string_view os_name,
                                               const std::filesystem::path& folder);

}  // namespace orvanta::app
