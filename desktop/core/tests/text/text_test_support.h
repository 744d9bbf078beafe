// Helpers for the text tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "desktop/core/src/text/text_tables.h"
#include "desktop/core/src/values/language.h"

namespace orvanta::text {

// Test names and failure messages show a language by its code.
inline void PrintTo(Language language, std::ostream* out) { *out << language_code(language); }

}  // namespace orvanta::text

namespace orvanta::text::testing {

// Sets CURRENT_LANGUAGE (any byte, to test out-of-range values) for one
// scope and puts the earlier value back.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(std::uint8_t value) : saved_(CURRENT_LANGUAGE.load()) {
    CURRENT_LANGUAGE.store(value);
  }
  explicit ScopedLanguage(Language language)
      : ScopedLanguage(static_cast<std::uint8_t>(language)) {}
  ~ScopedLanguage() { CURRENT_LANGUAGE.store(saved_); }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;

 private:
  std::uint8_t saved_;
};

// Whether the source tree carries a table for the language; tests of a
// language's exact texts skip until its table is there.
inline bool has_table(Language language) { return !embedded_table_json(language).empty(); }

inline std::string missing_table_reason(Language language) {
  return "no " + std::string(language_code(language)) + ".json in desktop/core/texts yet";
}

}  // namespace orvanta::text::testing
