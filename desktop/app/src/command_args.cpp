#include "desktop/app/src/command_args.h"

namespace orvanta::app {

using base::JsonValue;

namespace {

const JsonValue* member(const JsonValue& arguments, std::string_view key) {
  return arguments.type() == JsonValue::Type::object ? arguments.find(key) : nullptr;
}

std::optional<Tab> read_tab(const JsonValue& value) {
  if (value.type() == JsonValue::Type::string) return tab_from_name(value.text());
  // The object form of a name without data: {"dcps": null}.
  if (value.type() == JsonValue::Type::object && value.members().size() == 1 &&
      value.members().front().second.is_null()) {
    return tab_from_name(value.members().front().first);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Tab> tab_from_name(std::string_view name) {
  if (name == "uploads") return Tab::uploads;
  if (name == "downloads") return Tab::downloads;
  if (name == "dcps") return Tab::dcps;
  return std::nullopt;
}

std::optional<ArgValue> read_argument(const JsonValue& arguments, const ArgSpec& spec) {
  const JsonValue* value = member(arguments, spec.key);
  switch (spec.type) {
    case ArgType::text:
      if (value && value->type() == JsonValue::Type::string) return ArgValue(value->text());
      return std::nullopt;
    case ArgType::optional_text:
      if (!value || value->is_null()) return ArgValue(std::optional<std::string>());
      if (value->type() == JsonValue::Type::string) {
        return ArgValue(std::optional<std::string>(value->text()));
      }
      return std::nullopt;
    case ArgType::boolean:
      if (value && value->type() == JsonValue::Type::boolean) return ArgValue(value->boolean());
      return std::nullopt;
    case ArgType::optional_whole:
      if (!value || value->is_null()) return ArgValue(std::optional<std::int64_t>());
      // Integer form only: "1.0" and "1e9" are not whole numbers here.
      if (value->type() == JsonValue::Type::integer) {
        if (auto n = value->as_i64()) return ArgValue(std::optional<std::int64_t>(*n));
      }
      return std::nullopt;
    case ArgType::tab:
      if (value) {
        if (auto tab = read_tab(*value)) return ArgValue(*tab);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace orvanta::app
