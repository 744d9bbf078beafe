#include "platform/src/data_folder.h"

#include <optional>
#include <string>

#include "platform/src/atomic_file.h"

namespace orvanta::platform {
namespace {

// An environment value that can name a folder: set, not empty, absolute.
std::optional<std::filesystem::path> absolute_folder(const EnvironmentLookup& lookup,
                                                     std::string_view name) {
  std::optional<std::string> value = lookup(name);
  if (!value || value->empty()) return std::nullopt;
  std::filesystem::path folder(*value);
  if (!folder.is_absolute()) return std::nullopt;
  return folder;
}

}  // namespace

std::optional<std::filesystem::path> xdg_user_folder(const EnvironmentLookup& lookup,
                                                     std::string_view variable,
                                                     const std::filesystem::path& home_relative) {
  if (auto xdg = absolute_folder(lookup, variable)) return xdg;
  if (auto home = absolute_folder(lookup, "HOME")) return *home / home_relative;
  return std::nullopt;
}

base::Result<std::filesystem::path> app_data_dir(std::string_view folder_name,
                                                 const EnvironmentLookup& lookup) {
  const std::optional<std::filesystem::path> parent =
      xdg_user_folder(lookup, "XDG_DATA_HOME", std::filesystem::path(".local") / "share");
  if (!parent) return base::fail(base::Failure::of(DataFolderUnavailable{}));
  std::filesystem::path folder = *parent / folder_name;
  if (auto created = create_private_folder(folder); !created) {
    return base::fail(std::move(created.error()));
  }
  return folder;
}

base::Result<std::filesystem::path> app_data_dir(std::string_view folder_name) {
  return app_data_dir(folder_name, environment_variable);
}

}  // namespace orvanta::platform
