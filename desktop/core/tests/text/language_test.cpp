#include "desktop/core/src/values/language.h"

#include <gtest/gtest.h>

#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::text {
namespace {

using testing::ScopedLanguage;

TEST(Language, CodesAreExact) {
  struct Case {
    const char* code;
    std::optional<Language> expected;
  };
  const Case cases[] = {
      {"fr", Language::fr}, {"en", Language::en},    {"es", Language::es},  {"de", Language::de},
      {"FR", std::nullopt}, {"fr-FR", std::nullopt}, {" fr", std::nullopt}, {"f", std::nullopt},
      {"", std::nullopt},   {"it", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(language_from_code(c.code), c.expected);
  }
  for (const Language language : kAllLanguages) {
    EXPECT_EQ(language_from_code(language_code(language)), language);
  }
}

TEST(Language, ParsesLocaleTags) {
  struct Case {
    const char* tag;
    Language expected;
  };
  const Case cases[] = {
      {"  FR-ca \t", Language::fr},
      {"de_DE.UTF-8", Language::de},
      {"es@euro", Language::es},
      {"ES", Language::es},
      {"\xc2\xa0"
       "de\xe3\x80\x80",
       Language::de},  // Unicode white space trimmed
      {"fr.UTF-8", Language::fr},
      {"pt-BR", Language::en},
      {"fra", Language::en},
      {"", Language::en},
      {"english", Language::en},
      {"-fr", Language::en},
      {"C", Language::en},
      {"\xff", Language::en},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(parse_language(c.tag), c.expected);
  }
}

TEST(Language, FirstPreferredLanguageOfTheSystemList) {
  EXPECT_EQ(first_preferred_language({}), Language::en);
  EXPECT_EQ(first_preferred_language({"de_AT.UTF-8", "fr"}), Language::de);
  // Only the first entry counts, even when it is not one of ours.
  EXPECT_EQ(first_preferred_language({"pt_BR", "fr"}), Language::en);
}

TEST(Language, CurrentLanguageRoundTrip) {
  const ScopedLanguage scoped(Language::en);
  for (const Language language : kAllLanguages) {
    set_current_language(language);
    EXPECT_EQ(current_language(), language);
  }
}

TEST(Language, OptionsNameEachLanguageInItself) {
  const std::vector<LanguageOption> expected = {{Language::fr, "Français"},
                                                {Language::en, "English"},
                                                {Language::es, "Español"},
                                                {Language::de, "Deutsch"}};
  for (const Language current : kAllLanguages) {
    SCOPED_TRACE(language_code(current));
    const ScopedLanguage scoped(current);
    const std::vector<LanguageOption> options = language_options();
    ASSERT_EQ(options.size(), 4u);
    for (std::size_t i = 0; i < options.size(); ++i) {
      EXPECT_EQ(options[i].locale, expected[i].locale);
      if (testing::has_table(expected[i].locale)) {
        EXPECT_EQ(options[i].name, expected[i].name);
      }
    }
  }
}

}  // namespace
}  // namespace orvanta::text
