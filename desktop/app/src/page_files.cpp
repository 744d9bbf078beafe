#include "desktop/app/src/page_files.h"

namespace orvanta::app {

std::optional<PageFile> find_page_file(std::span<const PageFile> files,
                                       std::string_view request_path) {
  if (request_path.starts_with('/')) request_path.remove_prefix(1);
  if (request_path.empty()) return std::nullopt;
  for (const PageFile& file : files) {
    if (file.path == request_path) return file;
  }
  return std::nullopt;
}

}  // namespace orvanta::app
