// The three lists of the list screen, as the view writes them, as
// preferences.json keeps them and as the page chooses one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/src/json_record.h"

namespace orvanta::view {

// Written "uploads" (the default), "downloads", "dcps".
enum class Tab : std::uint8_t { uploads = 0, downloads = 1, dcps = 2 };

std::string_view tab_name(Tab tab);

// Exactly "uploads", "downloads" or "dcps", byte for byte; anything else
// ("Dcps", " dcps", "archives") is nothing.
std::optional<Tab> tab_from_name(std::string_view name);

// Reads a tab as the page sends it (the argument of `set_tab`) and as
// preferences.json keeps it: one of the three names as a JSON string, or an
// object whose only member has one of the names as key and null as value.
// Failures (JsonDecodeError), with `out` unchanged:
//   unknown variant `NAME`, expected one of `uploads`, `downloads`, `dcps`
//   invalid type: FOUND, expected enum Tab
base::Result<void> read_value(const base::JsonValue& value, Tab& out);

}  // namespace orvanta::view
