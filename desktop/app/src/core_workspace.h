// The client state the executable runs on: the workspace behind the shell's
// port. Built once by the first copy, with the user's Secret Service as the
// store of its credentials.
#pragma once

#include <filesystem>
#include <memory>

#include "base/src/failure.h"
#include "desktop/app/src/startup.h"
#include "desktop/app/src/wake_channel.h"
#include "desktop/app/src/workspace_port.h"

namespace orvanta::app {

base::Result<std::unique_ptr<WorkspacePort>> make_core_workspace(
    const std::filesystem::path& data_folder, const CoreConfig& config, WakeCallback wake);

}  // namespace orvanta::app
