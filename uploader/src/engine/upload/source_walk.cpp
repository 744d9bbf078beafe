#include "uploader/src/engine/upload/source_walk.h"

#include <array>
#include <optional>
#include <system_error>

#include "base/src/ascii.h"
#include "base/src/unicode.h"

namespace orvanta::engine {
namespace fs = std::filesystem;

namespace {

// Length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t valid_sequence_length(std::string_view text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF)
    length = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF)
    length = 3;
  else if (b0 >= 0xF0 && b0 <= 0xF4)
    length = 4;
  else
    return 0;
  if (text.size() < length) return 0;
  return base::is_valid_utf8(text.substr(0, length)) ? length : 0;
}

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

std::string to_utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = valid_sequence_length(text);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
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
