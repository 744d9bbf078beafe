#include "uploader/src/engine/upload/source_walk.h"

#include <array>
#include <optional>
#include <system_error>

#include "base/src/ascii.h"
#include "base/src/unicode.h"
#include "uploader/src/engine/lossy_utf8.h"

namespace orvanta::engine {
namespace fs = std::filesystem;

namespace {

base::Failure walk_failure(const std::error_code& error) {
  return base::Failure::os(error.value()).wrap("Cannot read the source folder");
}

// The entry's key, or nothing when a component is not valid Unicode.
std::optional<std::string> entry_key(const fs::path& relative) {
  std::string key;
  for (const auto& component : relative) {
    auto normal = base::to_nfc(component.native());
    if (!normal) return std::nullopt;
    if (!key.empty()) key += '/';
    key += *normal;
  }
  return key;
}

}  // namespace

bool is_skipped_directory(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kNames = {
      ".Trashes",        ".fseventsd",      "$RECYCLE.BIN",
      ".Spotlight-V100", ".TemporaryItems", "System Volume Information"};
  for (auto skipped : kNames) {
    if (name == skipped) return true;
  }
  return false;
}

bool is_system_file(std::string_view name) {
  if (name.size() < 2) return false;
  return name.starts_with("._") || name == ".DS_Store" || base::ascii_iequals(name, "Thumbs.db") ||
         base::ascii_iequals(name, "desktop.ini");
}

base::Result<FolderScan> walk_source_folder(const fs::path& folder,
                                            const std::function<base::Result<void>()>& pause) {
  FolderScan scan;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
  if (error) return base::fail(walk_failure(error));
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) return base::fail(walk_failure(error));
    if (auto paused = pause(); !paused) return base::fail(std::move(paused.error()));
    const fs::directory_entry& entry = *it;
    const fs::file_status status = entry.symlink_status(error);
    if (error) return base::fail(walk_failure(error));
    const fs::path relative = entry.path().lexically_relative(folder);
    if (fs::is_directory(status)) {
      const std::string name = entry.path().filename().native();
      if (base::is_valid_utf8(name) && is_skipped_directory(name)) it.disable_recursion_pending();
      continue;
    }
    auto key = entry_key(relative);
    if (!key) {
      scan.ignored.push_back(to_utf8_lossy(relative.generic_string()));
      continue;
    }
    const std::string name = relative.filename().native();
    auto [place, inserted] = scan.entries.try_emplace(*key);
    if (!inserted) {
      place->second.collision = true;
      continue;
    }
    place->second = ScanEntry{.path = entry.path(),
                              .is_file = fs::is_regular_file(status),
                              .collision = false,
                              .system = is_system_file(name)};
  }
  if (error) return base::fail(walk_failure(error));
  return scan;
}

}  // namespace orvanta::engine
