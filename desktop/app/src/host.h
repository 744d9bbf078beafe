// The shell's one managed state: the wake-up sender, the workspace behind
// one mutex, and the flag that is set while a folder picker is open (with
// the folders last picked, where the pickers open).
//
// Lock rule: every user takes the lock only for its own call into the
// workspace and releases it before waking the publisher, setting the window
// title or emitting an event.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "desktop/app/src/picked_folders.h"
#include "desktop/app/src/wake_channel.h"
#include "desktop/app/src/workspace_port.h"

namespace orvanta::app {

class Host {
 public:
  Host(WakeSender wake, std::unique_ptr<WorkspacePort> workspace)
      : wake_(std::move(wake)), workspace_(std::move(workspace)) {}

  // Runs `f(workspace)` under the lock and answers what it answers.
  template <class F>
  decltype(auto) with_workspace(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(*workspace_);
  }

  // Sends one wake-up; a failed send (the publisher has ended) is ignored.
  void wake() const { wake_.send(); }

  // Set while a folder picker is open; set and tested by one exchange, and
  // cleared only by a picker's completion.
  std::atomic<bool>& dialog_open() { return dialog_open_; }

  // Where each kind of picker opens next (main thread only).
  PickedFolders& picked_folders() { return picked_folders_; }

 private:
  WakeSender wake_;
  std::mutex mutex_;
  std::unique_ptr<WorkspacePort> workspace_;
  std::atomic<bool> dialog_open_{false};
  PickedFolders picked_folders_;
};

}  // namespace orvanta::app
