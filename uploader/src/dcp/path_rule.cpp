#include "path_rule.h"

#include <algorithm>
#include <array>

#include "base/src/ascii.h"
#include "base/src/unicode.h"

namespace orvanta::dcp {
namespace {

constexpr std::size_t kMaxPathBytes = 1024;
constexpr std::string_view kForbidden = "\\:*?\"<>|";

base::Result<void> unsafe() { return base::fail("Unsafe DCP asset path"); }

bool is_device_name(std::string_view component) {
  static constexpr std::array<std::string_view, 22> kDevices = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  const std::string stem = base::ascii_upper(component.substr(0, component.find('.')));
  return std::find(kDevices.begin(), kDevices.end(), stem) != kDevices.end();
}

bool has_unsafe_shape(std::string_view component) {
  return component.empty() || component == "." || component == ".." || component.ends_with(' ') ||
         component.ends_with('.');
}

bool has_forbidden_character(std::string_view path) {
  // Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so a byte
  // test is a character test here.
  return std::any_of(path.begin(), path.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || kForbidden.find(c) != std::string_view::npos;
  });
}

}  // namespace

base::Result<void> check_dcp_path(std::string_view path) {
  // Invalid UTF-8 has no normal form; it is refused as unsafe.
  if (!base::is_valid_utf8(path)) return unsafe();
  if (!base::is_nfc(path)) return base::fail("DCP paths must use NFC normalization");
  if (path.empty() || path.size() > kMaxPathBytes || has_forbidden_character(path)) {
    return unsafe();
  }
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = std::min(path.find('/', begin), path.size());
    const std::string_view component = path.substr(begin, end - begin);
    if (is_device_name(component)) return base::fail("DCP path is not portable to Windows");
    if (has_unsafe_shape(component)) return unsafe();
    if (end == path.size()) return {};
    begin = end + 1;
  }
}

std::string sibling_path(std::string_view path, std::string_view name) {
  const std::size_t at = path.find_last_of("/\\");
  if (at == std::string_view::npos || at == 0) return std::string(name);
  std::string folder(path.substr(0, at));
  std::replace(folder.begin(), folder.end(), '\\', '/');
  return folder + "/" + std::string(name);
}

bool is_asset_map_name(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  return name == "ASSETMAP" || name == "ASSETMAP.xml";
}

std::optional<std::string> parent_folder_name(std::string_view path) {
  const std::size_t at = path.rfind('/');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view folder = path.substr(0, at);
  return std::string(folder.substr(folder.rfind('/') + 1));
}

}  // namespace orvanta::dcp
