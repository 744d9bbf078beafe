#include "desktop/core/src/text/text_tables.h"

#include <nlohmann/json.hpp>

namespace orvanta::text {

TextTable parse_text_table(std::string_view json) {
  const nlohmann::json document =
      nlohmann::json::parse(json, /*cb=*/nullptr, /*allow_exceptions=*/false);
  TextTable table;
  if (!document.is_object()) return table;  // a parse error is "discarded", not an object
  for (const auto& [key, value] : document.items()) {
    if (value.is_string()) table.insert_or_assign(key, value.get<std::string>());
  }
  return table;
}

namespace {

TextTables build_text_tables() {
  TextTables tables;
  for (const Language language : kAllLanguages) {
    tables[language_index(language)] = parse_text_table(embedded_table_json(language));
  }
  return tables;
}

}  // namespace

const TextTables& text_tables() {
  static const TextTables tables = build_text_tables();
  return tables;
}

const TextTable& language_table(Language language) {
  return text_tables()[language_index(language)];
}

}  // namespace orvanta::text
