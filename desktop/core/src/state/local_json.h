// The small JSON records the client keeps in its data folder: the rules
// every record reader shares. They are written with platform's atomic
// writer (platform/src/atomic_file.h): whole, through "<name>.json.tmp" and
// a rename, forced to the disk only where the record says so.
//
// Reading rules: the bytes hold exactly one JSON value, with only space,
// tab, line feed and carriage return around it (a byte order mark is
// refused); strings are valid UTF-8. Arrays and objects that a record reads
// may nest at most kLocalJsonDepth levels (the outermost is the first); the
// value of a key that a record skips is passed over whatever its depth.
// Records are read with base's record reader (json_record.h): keys in any
// order, unknown keys skipped, a known key twice refused; unsigned numbers
// are integers of at most 64 bits without sign, fraction or exponent.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "base/src/failure.h"
#include "base/src/json.h"
#include "base/src/json_record.h"
#include "platform/src/read_file.h"

namespace orvanta::state {

inline constexpr std::size_t kLocalJsonDepth = 127;

// Parses a whole local file under the reading rules above. A container
// nested too deeply comes back cut (base::JsonTooDeep::cut): readers refuse
// it where they read it.
base::Result<base::JsonValue> parse_local_json(std::string_view bytes);

// Parses `bytes` with parse_local_json and reads the value into a new T with
// `read(value, out)` -> Result<void>.
template <class T, class Read>
base::Result<T> parse_local(std::string_view bytes, Read read) {
  auto parsed = parse_local_json(bytes);
  if (!parsed) return base::fail(std::move(parsed.error()));
  T out{};
  if (auto r = read(*parsed, out); !r) return base::fail(std::move(r.error()));
  return out;
}

// Reads an enumeration whose value i is written `names[i]`: the name as a
// string, or an object with the name as its only key and null as its value.
// Names are compared exactly; any other name is refused.
template <class Enum>
base::Result<void> read_enum(const base::JsonValue& value, std::span<const std::string_view> names,
                             Enum& out) {
  auto name = base::read_unit_variant(value);
  if (!name) return base::fail(std::move(name.error()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == *name) {
      out = static_cast<Enum>(i);
      return {};
    }
  }
  return base::fail(base::json_decode_error("unknown variant `" + *name + "`"));
}

// Reads the record file `path` with `parse` (bytes -> Result<T>) through
// platform's one reader: nothing when the file or a folder on its path does
// not exist; otherwise a failure whose platform::file_trouble says whether
// the file could not be read (unreadable: never write over it) or is not a
// record (damaged: a regular file over the size limit, something else than
// a regular file, or content that does not parse).
template <class T, class Parse>
base::Result<std::optional<T>> read_record_file(const std::filesystem::path& path, Parse parse) {
  auto bytes = platform::read_whole_file(path);
  if (!bytes) {
    if (platform::is_missing_file(bytes.error())) return std::optional<T>();
    return base::fail(std::move(bytes.error()).wrap("Cannot read the file"));
  }
  base::Result<T> record = parse(*bytes);
  if (!record) return base::fail(platform::damaged_file(record.error()).wrap("Unreadable file"));
  return std::optional<T>(std::move(*record));
}

}  // namespace orvanta::state
