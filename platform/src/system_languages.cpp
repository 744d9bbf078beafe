#include "platform/src/system_languages.h"

#include "base/src/unicode.h"
#include "platform/src/environment.h"

namespace orvanta::platform {
namespace {

// "C" and "POSIX" (with or without a codeset or modifier) select the
// untranslated program texts; they name no language.
bool names_a_language(std::string_view tag) {
  const std::string_view base = tag.substr(0, tag.find_first_of(".@"));
  return !base.empty() && base != "C" && base != "POSIX";
}

void add_entry(std::vector<std::string>& entries, std::string_view tag) {
  if (names_a_language(tag) && base::is_valid_utf8(tag)) entries.emplace_back(tag);
}

void add_language_list(std::vector<std::string>& entries, std::string_view list) {
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    add_entry(entries, list.substr(0, colon));
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
}

// The locale that governs message texts: LC_ALL overrides LC_MESSAGES,
// which overrides LANG. An empty value counts as unset.
std::optional<std::string> messages_locale(const EnvironmentLookup& lookup) {
  for (const std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::optional<std::string> value = lookup(name);
    if (value && !value->empty()) return value;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> system_languages(const EnvironmentLookup& lookup) {
  std::vector<std::string> entries;
  if (const auto list = lookup("LANGUAGE")) add_language_list(entries, *list);
  if (const auto locale = messages_locale(lookup)) add_entry(entries, *locale);
  return entries;
}

std::vector<std::string> system_languages() { return system_languages(environment_variable); }

}  // namespace orvanta::platform
