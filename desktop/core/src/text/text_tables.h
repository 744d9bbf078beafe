// The four text tables: key -> text, one table per interface language.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "desktop/core/src/values/language.h"

namespace orvanta::text {

struct TextKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept {
    return std::hash<std::string_view>{}(key);
  }
};

// Keys are compared exactly, byte for byte; lookups take a string_view.
using TextTable = std::unordered_map<std::string, std::string, TextKeyHash, std::equal_to<>>;

// Indexed by Language: fr, en, es, de.
using TextTables = std::array<TextTable, kLanguageCount>;

// Reads one table: a JSON object of "key": "text" members. Members whose
// value is not a string are skipped; of a repeated key the last counts. A
// text that does not parse, or is not an object, gives an empty table.
TextTable parse_text_table(std::string_view json);

// The tables carried by the program, built from the embedded JSON on first
// use (safe when several threads get there together) and never changed
// afterwards. A language whose table is missing or broken has an empty
// table, so its lookups fall back to English.
const TextTables& text_tables();
const TextTable& language_table(Language language);

// The embedded JSON text of one language's table, byte for byte as it is in
// the source tree; empty when the tree holds no table for it. Defined by the
// source that the build generates from the table files.
std::string_view embedded_table_json(Language language);

}  // namespace orvanta::text
