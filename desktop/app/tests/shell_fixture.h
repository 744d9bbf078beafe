// A host over a recording workspace and a recording shell, with the
// wake-up channel's receiving end kept to count wake-ups.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <vector>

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
  // Destroyed first, when the host's lock is free again.
  std::vector<std::future<void>> probes;

  std::unique_ptr<Host> make_host() {
    auto recording = std::make_unique<RecordingWorkspace>();
    workspace = recording.get();
    return std::make_unique<Host>(channel.sender, std::move(recording));
  }

  // Wake-ups sent since the last call.
  std::size_t wakes() { return channel.receiver.drain(); }

  // From now on, every document written records whether another thread
  // could take the host lock meanwhile (as the page's next call would).
  void record_lock_while_writing(std::vector<bool>& lock_free) {
    workspace->change([this, &lock_free](RecordingWorkspace::State& s) {
      s.while_writing = [this, &lock_free] {
        probes.push_back(std::async(std::launch::async,
                                    [this] { host->with_workspace([](WorkspacePort&) {}); }));
        // Answers at once when the lock is free; a held lock is waited
        // for only as long as a failing test may take. The probe itself
        // ends once the writer's caller lets go of the lock.
        lock_free.push_back(probes.back().wait_for(std::chrono::seconds(10)) ==
                            std::future_status::ready);
      };
    });
  }

  CallOutcome call(std::string_view name, std::string_view arguments_json) {
    auto arguments = base::parse_json(arguments_json);
    return invoke_command(context, name, arguments.value());
  }
};

}  // namespace orvanta::app::testing
