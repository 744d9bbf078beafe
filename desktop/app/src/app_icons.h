// The brand icon carried inside the program, as PNG files of 128 x 128 and
// 256 x 256 pixels made from desktop/app/icons/orvanta.svg when the program
// is built. The window shows it; an installation puts the same files into
// the hicolor icon theme under the application's identifier.
#pragma once

#include <span>
#include <string_view>

namespace orvanta::app {

// The PNG files' bytes, the smallest first.
std::span<const std::string_view> embedded_icons();

}  // namespace orvanta::app
