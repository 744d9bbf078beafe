// Decoding JSON records strictly, with fixed messages.
//
// A record is a struct with an ordered list of fields. It is accepted in two
// forms: keyed (a JSON object; keys in any order, unknown keys skipped
// whatever their value, a known key given twice refused -- or, for a shape
// that says so, read with its last value only) and positional (a JSON array
// of the field values in field order). The messages are:
//
//   missing field `KEY`
//   duplicate field `KEY`
//   invalid length N, expected POSITIONAL       (N: see read_record)
//   invalid type: FOUND, expected EXPECTED
//   invalid value: integer `N`, expected EXPECTED
//   invalid value: nested too deeply
//
// FOUND describes the value met: string "text", integer `12`, floating point
// `1.5`, boolean `true`, null, sequence, map. EXPECTED is "a string", "u64",
// "i64", "u8", "a boolean", "a sequence", "a map" or the record's type-name
// text.
//
// Value readers: `read_value(value, out)` overloads for the value types below;
// a record type provides its own overload in its namespace (found by
// argument-dependent lookup) that calls `read_record`. Each returns nothing or
// the first decoding failure; `out` may be partly written on failure and is
// then to be dropped. Every failure made here is of kind JsonDecodeError.
//
// A container that the parser cut at its depth limit (JsonTooDeep::cut) is
// refused by every reader that reads it ("nested too deeply"); the value of
// an unknown key is never read, so a cut inside it passes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/failure.h"
#include "base/src/json.h"

namespace orvanta::base {

// Marks decoding failures, so that callers can tell them from other failures.
struct JsonDecodeError {
  std::string message;
  std::string text() const { return message; }
};

Failure json_decode_error(std::string message);

// How a field may be left out.
enum class FieldPresence : std::uint8_t {
  // Keyed form: must occur. Positional form: needs its element.
  required,
  // Keyed form: may be absent (the field keeps its initial value). Positional
  // form: still needs its element (null where the type allows it).
  optional,
  // May be absent in the keyed form and left off the end of the positional
  // form; the field keeps its initial value (the default).
  defaulted,
};

template <class Record>
struct RecordField {
  std::string_view key;
  FieldPresence presence;
  Result<void> (*read)(const JsonValue& value, Record& record);
};

// What a known key given twice in the keyed form does.
enum class RepeatedKeys : std::uint8_t {
  refuse,     // "duplicate field `KEY`" (local files, the engine's peers)
  last_wins,  // only the last value is read; earlier ones are not looked at
};

template <class Record>
struct RecordShape {
  std::string_view type_name;   // "struct Grant"
  std::string_view positional;  // "struct Grant with 4 elements"
  std::span<const RecordField<Record>> fields;
  RepeatedKeys repeated = RepeatedKeys::refuse;
};

// The reader of one field, from a pointer to its member.
template <class Record, auto Member>
Result<void> read_member(const JsonValue& value, Record& record);

// The engine of every record decoder. Walks `value` as a record of the given
// shape and calls each field's reader on its value, in document order; a
// reader's failure ends the walk. Then reports the first missing required
// field in field order. Positional form: the count N of the short-array
// message is the place (from 0) of the first field that needs an element and
// has none; an array longer than the fields is refused with N its length.
template <class Record>
Result<void> read_record(const JsonValue& value, const RecordShape<Record>& shape, Record& record);

// Value readers (types of the records' tables).
Result<void> read_value(const JsonValue& value, std::string& out);    // "a string"
Result<void> read_value(const JsonValue& value, std::uint64_t& out);  // "u64"
Result<void> read_value(const JsonValue& value, std::int64_t& out);   // "i64"
Result<void> read_value(const JsonValue& value, std::uint32_t& out);  // "u32"
Result<void> read_value(const JsonValue& value, std::uint8_t& out);   // "u8"
Result<void> read_value(const JsonValue& value, bool& out);           // "a boolean"
// Any JSON value, null included, kept as it is.
Result<void> read_value(const JsonValue& value, JsonValue& out);
// A text map: an object whose values are strings; a repeated key keeps its
// last value.
Result<void> read_value(const JsonValue& value, std::map<std::string, std::string>& out);

// null gives none; anything else is read as T.
template <class T>
Result<void> read_value(const JsonValue& value, std::optional<T>& out);
// A JSON array of T ("a sequence"); null refused.
template <class T>
Result<void> read_value(const JsonValue& value, std::vector<T>& out);

// Parses `text` as one whole JSON value and reads it as T.
template <class T>
Result<T> decode_json(std::string_view text);

// The wrong-kind message for `found` (for readers of other types).
Failure invalid_type(const JsonValue& found, std::string_view expected);

// Refuses a cut container (for readers of other types that take arrays or
// objects apart themselves).
Result<void> check_not_cut(const JsonValue& value);

// The name of a unit enumeration value: a JSON string, or an object with
// that name as its only key and null as its value. Anything else is refused
// with `expected` as what was expected.
Result<std::string> read_unit_variant(const JsonValue& value,
                                      std::string_view expected = "string or map");

// ---------------------------------------------------------------------------

namespace json_record_detail {
Result<void> check_record_kind(const JsonValue& value, std::string_view type_name);
Failure missing_field(std::string_view key);
Failure duplicate_field(std::string_view key);
Failure invalid_length(std::size_t count, std::string_view positional);
}  // namespace json_record_detail

template <class Record, auto Member>
Result<void> read_member(const JsonValue& value, Record& record) {
  return read_value(value, record.*Member);
}

template <class Record>
Result<void> read_record(const JsonValue& value, const RecordShape<Record>& shape, Record& record) {
  namespace d = json_record_detail;
  if (auto kind = d::check_record_kind(value, shape.type_name); !kind) return kind;
  const auto& fields = shape.fields;
  if (value.type() == JsonValue::Type::array) {
    const auto& items = value.items();
    // Elements are decoded in order, so an element's error comes before
    // the refusal of elements beyond the last field.
    for (std::size_t i = 0; i < items.size() && i < fields.size(); ++i) {
      if (auto r = fields[i].read(items[i], record); !r) return r;
    }
    if (items.size() > fields.size()) {
      return fail(d::invalid_length(items.size(), shape.positional));
    }
    for (std::size_t i = items.size(); i < fields.size(); ++i) {
      if (fields[i].presence != FieldPresence::defaulted) {
        return fail(d::invalid_length(i, shape.positional));
      }
    }
    return {};
  }
  const auto& members = value.members();
  // Where each field's value is read from: its last occurrence when the last
  // one wins. Found in one pass, so that many unknown keys cost no more than
  // a scan.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> last(fields.size(), kNone);
  if (shape.repeated == RepeatedKeys::last_wins) {
    for (std::size_t m = 0; m < members.size(); ++m) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key == members[m].first) last[i] = m;
      }
    }
  }
  std::vector<bool> seen(fields.size(), false);
  for (std::size_t m = 0; m < members.size(); ++m) {
    const auto& [key, member] = members[m];
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key != key) continue;
      if (shape.repeated == RepeatedKeys::last_wins && last[i] != m) break;
      if (seen[i]) return fail(d::duplicate_field(key));
      seen[i] = true;
      if (auto r = fields[i].read(member, record); !r) return r;
      break;
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!seen[i] && fields[i].presence == FieldPresence::required) {
      return fail(d::missing_field(fields[i].key));
    }
  }
  return {};
}

template <class T>
Result<void> read_value(const JsonValue& value, std::optional<T>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  T inner{};
  if (auto r = read_value(value, inner); !r) return r;
  out = std::move(inner);
  return {};
}

template <class T>
Result<void> read_value(const JsonValue& value, std::vector<T>& out) {
  if (value.type() != JsonValue::Type::array) return fail(invalid_type(value, "a sequence"));
  if (auto kept = check_not_cut(value); !kept) return kept;
  out.clear();
  out.reserve(value.items().size());
  for (const auto& item : value.items()) {
    T element{};
    if (auto r = read_value(item, element); !r) return r;
    out.push_back(std::move(element));
  }
  return {};
}

template <class T>
Result<T> decode_json(std::string_view text) {
  auto parsed = parse_json(text);
  if (!parsed) return fail(std::move(parsed.error()));
  T out{};
  if (auto r = read_value(*parsed, out); !r) return fail(std::move(r.error()));
  return out;
}

}  // namespace orvanta::base
