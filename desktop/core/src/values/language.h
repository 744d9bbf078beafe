// Interface languages: the four the client speaks, the process-wide current
// one, and reading language codes and locale tags.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::text {

// One byte; the values are stored and exchanged as they are.
enum class Language : std::uint8_t { fr = 0, en = 1, es = 2, de = 3 };

inline constexpr std::size_t kLanguageCount = 4;
inline constexpr Language kFallbackLanguage = Language::en;
inline constexpr Language kAllLanguages[kLanguageCount] = {Language::fr, Language::en, Language::es,
                                                           Language::de};

// The language every text function uses when it is given none. It starts as
// en; a value above 3 reads as en. Relaxed atomic reads and writes: only the
// workspace writes it (under its own lock), any thread reads it.
extern std::atomic<std::uint8_t> CURRENT_LANGUAGE;

// CURRENT_LANGUAGE read as a Language (above 3: en).
Language current_language();
void set_current_language(Language language);

// Any byte as a Language: one of the four, else en.
Language language_from_byte(std::uint8_t value);

// The position of a language in per-language arrays; a value above 3 gets
// en's position.
std::size_t language_index(Language language);

// "fr", "en", "es" or "de".
std::string_view language_code(Language language);

// Exactly "fr", "en", "es" or "de" (lower case, two bytes); anything else,
// "FR" and "fr-FR" included, is nothing. For codes the program itself
// stores or receives.
std::optional<Language> language_from_code(std::string_view code);

// Reads a locale tag as the service or the operating system writes it
// ("fr-CA", "de_DE.UTF-8", "es@euro"): trimmed, cut at the first "-", "_",
// "." or "@", ASCII-lower-cased, then read as a code. Never fails: en when
// nothing matches.
Language parse_language(std::string_view tag);

// The operating system's first preferred interface language, read with
// parse_language; en when the system states none.
Language system_language();
// The same from a list of locale tags, most preferred first.
Language first_preferred_language(const std::vector<std::string>& tags);

}  // namespace orvanta::text
