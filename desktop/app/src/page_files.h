// The page's files carried inside the program, compressed with brotli, and
// served decompressed to the window from the application's own origin.
// Nothing is read from disk for the page.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvanta::app {

// The page's scheme and the address the window opens.
inline constexpr std::string_view kPageScheme = "orvanta-app";
inline constexpr std::string_view kPageOrigin = "orvanta-app://main/";
inline constexpr std::string_view kPageAddress = "orvanta-app://main/index.html";

struct PageFile {
  std::string_view path;  // relative to the page's folder: "index.html", "assets/index.js"
  std::string_view type;  // the Content-Type sent with it
  std::string_view bytes;  // compressed with brotli
};

// The file's content as it is served: its bytes decompressed. None when they
// are not a whole brotli stream.
std::optional<std::string> page_file_content(const PageFile& file);

// The table built into the program from the built page (empty when the page
// was not built).
std::span<const PageFile> embedded_page_files();

// The file for a request of the page's scheme, by its whole address: only
// the page's own origin (kPageOrigin) is served, its path matched as
// find_page_file does; a query or a fragment matches nothing.
std::optional<PageFile> find_page_file_for_address(std::span<const PageFile> files,
                                                   std::string_view address);

// The file for the path of a request of the page's origin ("/index.html",
// "/assets/index.js"): the path without its leading "/", matched exactly.
// "/" and "" are not a file. None for anything else.
std::optional<PageFile> find_page_file(std::span<const PageFile> files,
                                       std::string_view request_path);

}  // namespace orvanta::app
