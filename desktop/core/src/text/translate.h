// Looking texts up: the fallback chain, "{name}" placeholders and plurals.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/core/src/text/text_tables.h"
#include "desktop/core/src/values/language.h"

namespace orvanta::text {

// One named value for a placeholder, held in its display form: integers in
// decimal without separators, texts as they are. The name is not copied: it
// must outlive the argument (callers pass literals).
class TextArg {
 public:
  TextArg(std::string_view name, std::string_view value) : name_(name), value_(value) {}
  TextArg(std::string_view name, const char* value) : TextArg(name, std::string_view(value)) {}
  TextArg(std::string_view name, const std::string& value)
      : TextArg(name, std::string_view(value)) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) TextArg(std::string_view name, T value)
      : name_(name), value_(std::to_string(value)) {}

  std::string_view name() const { return name_; }
  std::string_view value() const { return value_; }

 private:
  std::string_view name_;
  std::string value_;
};

using TextArgs = std::span<const TextArg>;

// Fills the placeholders of `text` in one pass from the start. A "{" with a
// "}" after it names the text between them; the first argument of that name
// gives the value, which is put in unchanged and never scanned again. A name
// without an argument, an unclosed "{" and empty braces stay as written; in
// "{{name}" the first brace stays and the name is filled.
std::string fill_placeholders(std::string_view text, TextArgs args);

// The text of `key` in `language`, else in English, else the key itself,
// with its placeholders filled. Never fails and reports nothing.
std::string translate(const TextTables& tables, Language language, std::string_view key,
                      TextArgs args = {});
// The same with the program's own tables.
std::string translate(Language language, std::string_view key, TextArgs args = {});
inline std::string translate(Language language, std::string_view key,
                             std::initializer_list<TextArg> args) {
  return translate(language, key, TextArgs(args.begin(), args.size()));
}

// The plural suffix for `count`: French uses "one" for 0 and 1; English,
// Spanish and German only for 1. Everything else is "other".
std::string_view plural_suffix(Language language, std::uint64_t count);

// The text of `key` + "." + the plural suffix, with "{count}" available
// before the caller's arguments (so a caller's own "count" is never used).
std::string translate_count(const TextTables& tables, Language language, std::string_view key,
                            std::uint64_t count, TextArgs args = {});
// The same with the program's tables in CURRENT_LANGUAGE.
std::string translate_count(std::string_view key, std::uint64_t count, TextArgs args = {});
inline std::string translate_count(std::string_view key, std::uint64_t count,
                                   std::initializer_list<TextArg> args) {
  return translate_count(key, count, TextArgs(args.begin(), args.size()));
}

// Shorthand for the text functions: `translate` in CURRENT_LANGUAGE.
std::string current_text(std::string_view key, TextArgs args = {});
inline std::string current_text(std::string_view key, std::initializer_list<TextArg> args) {
  return current_text(key, TextArgs(args.begin(), args.size()));
}

struct LanguageOption {
  Language locale;
  std::string name;  // the language's own name, in that language

  bool operator==(const LanguageOption&) const = default;
};

// The four choices of the account screen, in the order fr, en, es, de, each
// named in its own language whatever the current language is.
std::vector<LanguageOption> language_options();

}  // namespace orvanta::text
