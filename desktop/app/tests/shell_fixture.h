// A host over a recording workspace and a recording shell, with the
// wake-up channel's receiving end kept to count wake-ups.
#pragma once

#include <memory>

#include "desktop/app/src/commands.h"
#include "desktop/app/src/host.h"
#include "desktop/app/tests/recording_shell.h"
#include "desktop/app/tests/recording_workspace.h"

namespace orvanta::app::testing {

struct ShellFixture {
  WakeChannel channel = WakeChannel::open();
  RecordingWorkspace* workspace = nullptr;
  std::unique_ptr<Host> host = make_host();
  RecordingShell shell;
  CommandContext context{*host, shell};

  std::unique_ptr<Host> make_host() {
    auto recording = std::make_unique<RecordingWorkspace>();
    workspace = recording.get();
    return std::make_unique<Host>(channel.sender, std::move(recording));
  }

  // Wake-ups sent since the last call.
  std::size_t wakes() { return channel.receiver.drain(); }

  CallOutcome call(std::string_view name, std::string_view arguments_json) {
    auto arguments = base::parse_json(arguments_json);
    return invoke_command(context, name, arguments.value());
  }
};

}  // namespace orvanta::app::testing
