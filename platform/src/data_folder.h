// The folder that holds every file the client keeps for the person.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/src/failure.h"
#include "platform/src/environment.h"

namespace orvanta::platform {

// The failure when the system names no place for application data.
struct DataFolderUnavailable {
  std::string text() const { return "Application data directory unavailable"; }
};

// A folder of the user's named by the XDG variable `variable`, else
// $HOME/`home_relative`; a value that is empty or not absolute counts as
// unset. None when neither is usable. Creates nothing.
std::optional<std::filesystem::path> xdg_user_folder(const EnvironmentLookup& lookup,
                                                     std::string_view variable,
                                                     const std::filesystem::path& home_relative);

// `folder_name` inside the user's application data folder, created with its
// missing parents (each created folder 0700; an existing one is left as it
// is). On Linux the application data folder is $XDG_DATA_HOME, else
// $HOME/.local/share; a value that is empty or not absolute counts as unset.
// Neither set fails with DataFolderUnavailable; a creation failure is the
// system's error. No failure text names a path.
base::Result<std::filesystem::path> app_data_dir(std::string_view folder_name,
                                                 const EnvironmentLookup& lookup);

// The same, read from this process's environment.
base::Result<std::filesystem::path> app_data_dir(std::string_view folder_name);

}  // namespace orvanta::platform
