// The folder last picked with each kind of folder picker in this run, where
// the next picker of that kind opens.
#pragma once

#include <array>
#include <filesystem>
#include <optional>

namespace orvanta::app {

enum class PickerKind { source_folder, download_folder };

// Kept for the run only; used on the main thread only.
class PickedFolders {
 public:
  // The folder last picked with `kind` while it is still a folder; none
  // before the first pick or once it is gone (the picker then opens on the
  // home folder).
  std::optional<std::filesystem::path> start_folder(PickerKind kind) const;
  void picked(PickerKind kind, const std::filesystem::path& folder);

 private:
  std::array<std::optional<std::filesystem::path>, 2> last_;
};

}  // namespace orvanta::app
