#include "desktop/app/src/command_args.h"

namespace orvanta::app {

using base::JsonValue;

namespace {

const JsonValue* member(const JsonValue& arguments, std::string_view key) {
  return arguments.type() == JsonValue::Type::object ? arguments.find(key) : nullptr;
}

}  // namespace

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
      if (Tab tab{}; value && view::read_value(*value, tab)) return ArgValue(tab);
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace orvanta::app
