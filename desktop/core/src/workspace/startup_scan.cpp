#include "desktop/core/src/workspace/startup_scan.h"

#include <chrono>
#include <optional>
#include <system_error>

#include "base/src/unicode.h"
#include "desktop/core/src/workspace/ids.h"

namespace orvanta::workspace {

namespace {

constexpr std::string_view kDownloadSuffix = ".download.json";
constexpr std::string_view kSessionSuffix = ".session.json";

std::uint64_t modified_seconds(const std::filesystem::directory_entry& entry) {
  std::error_code ec;
  const auto written = entry.last_write_time(ec);
  if (ec) return 0;
  const auto system = std::chrono::file_clock::to_sys(written);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace

std::optional<FoundTransfer> classify_data_folder_name(std::string_view name) {
  const auto id = name.substr(0, 36);
  if (name.size() == 36 + kDownloadSuffix.size() && name.ends_with(kDownloadSuffix) &&
      is_lowercase_uuid(id)) {
    return FoundTransfer{FoundTransfer::Kind::download, std::string(id), 0};
  }
  if (name.size() == 36 + kSessionSuffix.size() && name.ends_with(kSessionSuffix) &&
      is_lowercase_uuid(id)) {
    return FoundTransfer{FoundTransfer::Kind::upload, std::string(id), 0};
  }
  return std::nullopt;
}

std::vector<FoundTransfer> scan_data_folder(const std::filesystem::path& data_dir) {
  std::vector<FoundTransfer> found;
  std::error_code ec;
  std::filesystem::directory_iterator it(data_dir, ec);
  if (ec) return found;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().native();
    if (!base::is_valid_utf8(name)) continue;
    auto transfer = classify_data_folder_name(name);
    if (!transfer) continue;
    if (transfer->kind == FoundTransfer::Kind::upload) transfer->modified = modified_seconds(*it);
    found.push_back(std::move(*transfer));
  }
  return found;
}

}  // namespace orvanta::workspace
