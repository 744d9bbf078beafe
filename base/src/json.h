// Strict JSON reading and compact JSON writing.
//
// `parse_json` reads one whole JSON text into a JsonValue tree. It refuses
// anything that is not exactly one JSON value surrounded by white space
// (space, tab, line feed, carriage return: a byte order mark or a NUL byte is
// refused), invalid UTF-8, and nesting deeper than `kJsonMaxDepth`. It keeps
// what the record decoders need to be strict: every member of an object in
// document order with repeated keys kept (json_record.h refuses them where a
// record says so), and each number's text as written, so that integer form
// ("12") and decimal form ("12.0", "1e3") stay apart and numbers of any size
// (integers beyond 64 bits, 1e400 beyond a double's range) stay exact.
//
// The writer produces compact JSON (no white space between tokens): strings
// escape only '"', '\\' and control characters (short forms \b \f \n \r \t,
// else \u00XX); '/' and non-ASCII characters are written as they are. Numbers
// are written with std::to_chars or as their original text.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/src/failure.h"

namespace orvanta::base {

inline constexpr std::size_t kJsonMaxDepth = 128;

// What `parse_json` does with an array or object that would open a level
// beyond its depth limit.
enum class JsonTooDeep : std::uint8_t {
  // The whole parse fails.
  refuse,
  // The container is kept, empty and marked `cut()`, and everything inside
  // it is passed over (checked for syntax, without recursion and without
  // limit). Readers refuse a cut container when they read it (json_record.h)
  // and never see it when they skip it, so a file may hold any nesting in
  // values that nobody reads.
  cut,
};

class JsonValue {
 public:
  enum class Type : std::uint8_t { null, boolean, integer, decimal, string, array, object };
  using Member = std::pair<std::string, JsonValue>;

  // null.
  JsonValue() = default;
  JsonValue(std::nullptr_t) {}
  JsonValue(bool b) : type_(Type::boolean), bool_(b) {}
  template <std::integral I>
  requires(!std::same_as<I, bool> && !std::same_as<I, char>) JsonValue(I n)
      : JsonValue(integer_text(n)) {}
  JsonValue(std::string s) : type_(Type::string), text_(std::move(s)) {}
  JsonValue(std::string_view s) : JsonValue(std::string(s)) {}
  JsonValue(const char* s) : JsonValue(std::string(s)) {}

  static JsonValue array(std::vector<JsonValue> items = {});
  static JsonValue object(std::vector<Member> members = {});
  static JsonValue object(std::initializer_list<Member> members);
  // A list of strings as an array.
  static JsonValue strings(const std::vector<std::string>& items);
  // A number from its JSON text, which the caller guarantees is valid JSON
  // number syntax; `integer_form` is false when it holds '.', 'e' or 'E'.
  static JsonValue number(std::string text, bool integer_form);

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::null; }
  // An array or object whose content lay beyond the reader's depth limit
  // and was not kept (JsonTooDeep::cut).
  bool cut() const { return cut_; }
  // This value or one anywhere inside it is cut.
  bool holds_cut() const;
  bool is_number() const { return type_ == Type::integer || type_ == Type::decimal; }

  // The boolean; false for any other type.
  bool boolean() const { return bool_; }
  // The string of a string value, the original text of a number; empty for
  // any other type.
  const std::string& text() const { return text_; }
  // The integer, when the value is in integer form and in range.
  std::optional<std::uint64_t> as_u64() const;
  std::optional<std::int64_t> as_i64() const;

  // Elements of an array / members of an object in document order (repeated
  // keys kept); empty for any other type.
  const std::vector<JsonValue>& items() const { return items_; }
  const std::vector<Member>& members() const { return members_; }
  // The value of the last member named `key` of an object, else nullptr.
  const JsonValue* find(std::string_view key) const;

  // Appends to an array / an object (no check for repeated keys).
  JsonValue& push_back(JsonValue item);
  JsonValue& set(std::string key, JsonValue value);

  // Same type and same content; members compared in order.
  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  template <std::integral I>
  static JsonValue integer_text(I n);
  static JsonValue from_signed(std::int64_t n);
  static JsonValue from_unsigned(std::uint64_t n);
  friend struct JsonValueAccess;

  Type type_ = Type::null;
  bool bool_ = false;
  bool cut_ = false;
  std::string text_;
  std::vector<JsonValue> items_;
  std::vector<Member> members_;
};

// Reads one whole JSON text. Failure texts are the reader's own, with the
// line and column where reading stopped; they never quote the input.
Result<JsonValue> parse_json(std::string_view text);

// The same with `max_depth` levels of arrays and objects allowed (the
// outermost is the first) and `too_deep` saying what happens beyond them.
Result<JsonValue> parse_json(std::string_view text, std::size_t max_depth, JsonTooDeep too_deep);

// Writes `value` compactly. Objects are written with their keys in ascending
// byte order, a repeated key keeping its last value; numbers as their text.
std::string to_json(const JsonValue& value);

// Appends `s` as a JSON string literal (quotes included). `s` is meant to be
// UTF-8; each broken sequence in it is written as U+FFFD, so that the output
// stays readable JSON.
void append_json_string(std::string& out, std::string_view s);

// A streaming compact writer for JSON whose keys must come in a fixed order
// (records are written in field order). The caller keeps the structure
// valid: a key before every value inside an object, matching ends.
class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);

  JsonWriter& null();
  JsonWriter& boolean(bool b);
  JsonWriter& unsigned_integer(std::uint64_t n);
  JsonWriter& signed_integer(std::int64_t n);
  JsonWriter& string(std::string_view s);
  JsonWriter& optional_string(const std::optional<std::string>& s);
  JsonWriter& optional_unsigned(const std::optional<std::uint64_t>& n);
  // A value tree, written as `to_json` writes it.
  JsonWriter& value(const JsonValue& v);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void separate();

  std::string out_;
  // One entry per open object or array: whether a comma is due.
  std::vector<bool> comma_due_;
  bool after_key_ = false;
};

template <std::integral I>
JsonValue JsonValue::integer_text(I n) {
  if constexpr (std::is_signed_v<I>) {
    return from_signed(n);
  } else {
    return from_unsigned(n);
  }
}

}  // namespace orvanta::base
