// One message line of the view: a severity and a text already in the
// view's language.
#pragma once

#include <cstdint>
#include <string>

namespace orvanta::view {

// Written "info", "warning", "error".
enum class NoticeTone : std::uint8_t { info = 0, warning = 1, error = 2 };

struct Notice {
  NoticeTone tone = NoticeTone::info;
  std::string text;

  bool operator==(const Notice&) const = default;
};

}  // namespace orvanta::view
