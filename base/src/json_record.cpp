#include "json_record.h"

#include <limits>

namespace orvanta::base {
namespace {

// How a found value is described in the messages.
std::string describe(const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::Type::null:
      return "null";
    case JsonValue::Type::boolean:
      return v.boolean() ? "boolean `true`" : "boolean `false`";
    case JsonValue::Type::integer:
      return "integer `" + v.text() + "`";
    case JsonValue::Type::decimal:
      return "floating point `" + v.text() + "`";
    case JsonValue::Type::string: {
      std::string out = "string ";
      append_json_string(out, v.text());
      return out;
    }
    case JsonValue::Type::array:
      return "sequence";
    case JsonValue::Type::object:
      return "map";
  }
  return "value";
}

Failure out_of_range(const JsonValue& v, std::string_view expected) {
  return json_decode_error("invalid value: integer `" + v.text() + "`, expected " +
                           std::string(expected));
}

// Reads an integer-form value through `convert`, which gives nothing when
// the integer is out of the type's range.
template <class T, class Convert>
Result<void> read_integer(const JsonValue& value, std::string_view expected, Convert convert,
                          T& out) {
  if (value.type() != JsonValue::Type::integer) return fail(invalid_type(value, expected));
  const std::optional<T> n = convert(value);
  if (!n) return fail(out_of_range(value, expected));
  out = *n;
  return {};
}

}  // namespace

Failure json_decode_error(std::string message) {
  return Failure::of(JsonDecodeError{std::move(message)});
}

Failure invalid_type(const JsonValue& found, std::string_view expected) {
  return json_decode_error("invalid type: " + describe(found) + ", expected " +
                           std::string(expected));
}

Result<void> check_not_cut(const JsonValue& value) {
  if (value.cut()) return fail(json_decode_error("invalid value: nested too deeply"));
  return {};
}

Result<std::string> read_unit_variant(const JsonValue& value, std::string_view expected) {
  if (value.type() == JsonValue::Type::string) return value.text();
  if (value.type() == JsonValue::Type::object && !value.cut() && value.members().size() == 1 &&
      value.members()[0].second.is_null()) {
    return value.members()[0].first;
  }
  return fail(invalid_type(value, expected));
}

namespace json_record_detail {

Result<void> check_record_kind(const JsonValue& value, std::string_view type_name) {
  if (value.type() == JsonValue::Type::object || value.type() == JsonValue::Type::array) {
    return check_not_cut(value);
  }
  return fail(invalid_type(value, type_name));
}

Failure missing_field(std::string_view key) {
  return json_decode_error("missing field `" + std::string(key) + "`");
}

Failure duplicate_field(std::string_view key) {
  return json_decode_error("duplicate field `" + std::string(key) + "`");
}

Failure invalid_length(std::size_t count, std::string_view positional) {
  return json_decode_error("invalid length " + std::to_string(count) + ", expected " +
                           std::string(positional));
}

}  // namespace json_record_detail

Result<void> read_value(const JsonValue& value, std::string& out) {
  if (value.type() != JsonValue::Type::string) return fail(invalid_type(value, "a string"));
  out = value.text();
  return {};
}

Result<void> read_value(const JsonValue& value, std::uint64_t& out) {
  return read_integer(
      value, "u64", [](const JsonValue& v) { return v.as_u64(); }, out);
}

Result<void> read_value(const JsonValue& value, std::int64_t& out) {
  return read_integer(
      value, "i64", [](const JsonValue& v) { return v.as_i64(); }, out);
}

namespace {
// An unsigned integer no larger than `Small`'s largest value.
template <class Small>
std::optional<Small> as_small(const JsonValue& v) {
  const auto n = v.as_u64();
  if (!n || *n > std::numeric_limits<Small>::max()) return std::nullopt;
  return static_cast<Small>(*n);
}
}  // namespace

Result<void> read_value(const JsonValue& value, std::uint32_t& out) {
  return read_integer(value, "u32", as_small<std::uint32_t>, out);
}

Result<void> read_value(const JsonValue& value, std::uint8_t& out) {
  return read_integer(value, "u8", as_small<std::uint8_t>, out);
}

Result<void> read_value(const JsonValue& value, bool& out) {
  if (value.type() != JsonValue::Type::boolean) return fail(invalid_type(value, "a boolean"));
  out = value.boolean();
  return {};
}

Result<void> read_value(const JsonValue& value, JsonValue& out) {
  if (value.holds_cut()) return fail(json_decode_error("invalid value: nested too deeply"));
  out = value;
  return {};
}

Result<void> read_value(const JsonValue& value, std::map<std::string, std::string>& out) {
  if (value.type() != JsonValue::Type::object) return fail(invalid_type(value, "a map"));
  if (auto kept = check_not_cut(value); !kept) return kept;
  out.clear();
  for (const auto& [key, member] : value.members()) {
    std::string text;
    if (auto r = read_value(member, text); !r) return r;
    out[key] = std::move(text);
  }
  return {};
}

}  // namespace orvanta::base
