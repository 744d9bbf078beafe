#include "desktop/core/src/values/tab.h"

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
  auto name = base::read_unit_variant(value, "enum Tab");
  if (!name) return base::fail(std::move(name.error()));
  const auto tab = tab_from_name(*name);
  if (!tab) {
    return base::fail(base::json_decode_error(
        "unknown variant `" + *name + "`, expected one of `uploads`, `downloads`, `dcps`"));
  }
  out = *tab;
  return {};
}

}  // namespace orvanta::view
