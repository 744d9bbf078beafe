#include "platform/src/system_languages.h"

#include <gtest/gtest.h>

#include <map>

namespace orvanta::platform {
namespace {

using Environment = std::map<std::string, std::string, std::less<>>;

std::vector<std::string> languages_of(const Environment& environment) {
  return system_languages([&](std::string_view name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  });
}

TEST(SystemLanguages, ReadsLanguageListThenTheMessagesLocale) {
  struct Case {
    const char* label;
    Environment environment;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"nothing set", {}, {}},
      {"LANG only", {{"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
      {"LC_MESSAGES over LANG",
       {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}},
       {"es_ES.UTF-8"}},
      {"LC_ALL over both",
       {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}, {"LC_ALL", "fr_CA.UTF-8"}},
       {"fr_CA.UTF-8"}},
      {"empty LC_ALL counts as unset", {{"LC_ALL", ""}, {"LANG", "es_MX.UTF-8"}}, {"es_MX.UTF-8"}},
      {"LANGUAGE list comes first",
       {{"LANGUAGE", "fr:en_GB::de"}, {"LANG", "es_ES.UTF-8"}},
       {"fr", "en_GB", "de", "es_ES.UTF-8"}},
      {"C locale overrides LANG and names no language",
       {{"LC_ALL", "C.UTF-8"}, {"LANG", "fr_FR.UTF-8"}},
       {}},
      {"POSIX in the list is skipped", {{"LANGUAGE", "POSIX:de"}}, {"de"}},
      {"invalid UTF-8 entries are skipped", {{"LANGUAGE", "fr\xff:es"}, {"LANG", "d\xc3"}}, {"es"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(languages_of(c.environment), c.expected);
  }
}

}  // namespace
}  // namespace orvanta::platform
