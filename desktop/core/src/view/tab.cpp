#include "desktop/core/src/view/tab.h"

#include <array>
#include <string>

#include "base/src/check.h"

namespace orvanta::view {
namespace {

constexpr std::array<std::string_view, 3> kTabNames = {"uploads", "downloads", "dcps"};

}  // namespace

std::string_view tab_name(Tab tab) {
  const auto index = static_cast<std::size_t>(tab);
  ORVANTA_CHECK(index < kTabNames.size());
  return kTabNames[index];
}

std::optional<Tab> tab_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kTabNames.size(); ++i) {
    if (kTabNames[i] == name) return static_cast<Tab>(i);
  }
  return std::nullopt;
}

base::Result<void> read_value(const base::JsonValue& value, Tab& out) {
  using Type = base::JsonValue::Type;
  const std::string* name = nullptr;
  if (value.type() == Type::string) {
    name = &value.text();
  } else if (value.type() == Type::object && value.members().size() == 1 &&
             value.members().front().second.is_null()) {
    name = &value.members().front().first;
  } else {
    return base::fail(base::invalid_type(value, "enum Tab"));
  }
  const auto tab = tab_from_name(*name);
  if (!tab) {
    return base::fail(base::json_decode_error(
        "unknown variant `" + *name + "`, expected one of `uploads`, `downloads`, `dcps`"));
  }
  out = *tab;
  return {};
}

}  // namespace orvanta::view
