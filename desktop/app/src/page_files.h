// The page's files carried inside the program, served to the window from
// the application's own origin. Nothing is read from disk for the page.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace orvanta::app {

struct PageFile {
  std::string_view path;  // relative to the page's folder: "index.html", "assets/index.js"
  std::string_view type;  // the Content-Type sent with it
  std::string_view bytes;
};

// The table built into the program from the built page (empty when the page
// was not built).
std::span<const PageFile> embedded_page_files();

// The file for the path of a request of the page's origin ("/index.html",
// "/assets/index.js"): the path without its leading "/", matched exactly.
// "/" and "" are not a file. None for anything else.
std::optional<PageFile> find_page_file(std::span<const PageFile> files,
                                       std::string_view request_path);

}  // namespace orvanta::app
