#include "desktop/core/src/values/language.h"

#include "base/src/ascii.h"
#include "base/src/unicode.h"
#include "platform/src/system_languages.h"

namespace orvanta::text {

std::atomic<std::uint8_t> CURRENT_LANGUAGE{static_cast<std::uint8_t>(Language::en)};

Language language_from_byte(std::uint8_t value) {
  return value < kLanguageCount ? static_cast<Language>(value) : kFallbackLanguage;
}

std::size_t language_index(Language language) {
  return static_cast<std::size_t>(language_from_byte(static_cast<std::uint8_t>(language)));
}

Language current_language() {
  return language_from_byte(CURRENT_LANGUAGE.load(std::memory_order_relaxed));
}

void set_current_language(Language language) {
  CURRENT_LANGUAGE.store(static_cast<std::uint8_t>(language), std::memory_order_relaxed);
}

std::string_view language_code(Language language) {
  switch (static_cast<Language>(language_index(language))) {
    case Language::fr:
      return "fr";
    case Language::es:
      return "es";
    case Language::de:
      return "de";
    case Language::en:
      break;
  }
  return "en";
}

std::optional<Language> language_from_code(std::string_view code) {
  for (const Language language : kAllLanguages) {
    if (code == language_code(language)) return language;
  }
  return std::nullopt;
}

Language parse_language(std::string_view tag) {
  std::string_view code = base::trim_white_space(tag);
  code = code.substr(0, code.find_first_of("-_.@"));
  return language_from_code(base::ascii_lower(code)).value_or(kFallbackLanguage);
}

Language first_preferred_language(const std::vector<std::string>& tags) {
  return tags.empty() ? kFallbackLanguage : parse_language(tags.front());
}

Language system_language() { return first_preferred_language(platform::system_languages()); }

}  // namespace orvanta::text
