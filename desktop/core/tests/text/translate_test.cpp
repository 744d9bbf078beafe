#include "desktop/core/src/text/translate.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::text {
namespace {

using testing::ScopedLanguage;

TEST(FillPlaceholders, ScansOnceFromTheStart) {
  const std::vector<TextArg> args = {{"version", "1.2"}, {"n", 7}, {"raw", "{n}"}, {"n", 9}};
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"Version {version}", "Version 1.2"},
      {"{n} of {n}", "7 of 7"},          // first argument of a name wins
      {"{unknown} {n}", "{unknown} 7"},  // no argument: stays as written
      {"{{n}", "{7"},                    // doubled brace: one stays, name filled
      {"{{{n}}}", "{{7}}"},
      {"open { brace", "open { brace"},  // no closing brace
      {"tail {n", "tail {n"},
      {"{n} then {", "7 then {"},
      {"{}", "{}"},  // empty name
      {"} {n} }", "} 7 }"},
      {"{raw}", "{n}"},  // values are never scanned again
      {"{N}", "{N}"},    // names are compared exactly
      {"", ""},
      {"no braces", "no braces"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fill_placeholders(c.text, args), c.expected);
  }
  EXPECT_EQ(fill_placeholders("Version {version}", {}), "Version {version}");
}

TEST(TextArg, IntegersInPlainDecimal) {
  EXPECT_EQ(TextArg("v", std::uint64_t{18'446'744'073'709'551'615u}).value(),
            "18446744073709551615");
  EXPECT_EQ(TextArg("v", std::int64_t{-9'223'372'036'854'775'807 - 1}).value(),
            "-9223372036854775808");
  EXPECT_EQ(TextArg("v", std::uint8_t{200}).value(), "200");
  EXPECT_EQ(TextArg("v", 0).value(), "0");
}

TextTables fixture_tables() {
  TextTables tables;
  tables[language_index(Language::en)] = {
      {"greeting", "Hello {name}"},
      {"only.english", "English only"},
      {"files.one", "{count} file"},
      {"files.other", "{count} files"},
      {"left.one", "{count} left of {limit}"},
      {"left.other", "{count} left of {limit}"},
  };
  tables[language_index(Language::fr)] = {
      {"greeting", "Bonjour {name}"},
      {"files.one", "{count} fichier"},
      {"files.other", "{count} fichiers"},
  };
  tables[language_index(Language::es)] = {
      {"files.one", "{count} archivo"},
      {"files.other", "{count} archivos"},
  };
  tables[language_index(Language::de)] = {
      {"files.one", "{count} Datei"},
      {"files.other", "{count} Dateien"},
  };
  return tables;
}

TEST(Translate, FallsBackToEnglishThenToTheKey) {
  const TextTables tables = fixture_tables();
  struct Case {
    Language language;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {Language::fr, "greeting", "Bonjour Ada"},
      {Language::en, "greeting", "Hello Ada"},
      {Language::es, "greeting", "Hello Ada"},  // absent in Spanish
      {Language::fr, "only.english", "English only"},
      {Language::fr, "nowhere", "nowhere"},
      {Language::en, "nowhere.{name}", "nowhere.Ada"},  // the key is filled like a text
      {Language::fr, "Greeting", "Greeting"},           // keys are compared exactly
      {static_cast<Language>(9), "greeting", "Hello Ada"},
  };
  const std::vector<TextArg> args = {{"name", "Ada"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(translate(tables, c.language, c.key, args), c.expected);
  }
}

TEST(Translate, PluralSuffixPerLanguage) {
  struct Case {
    std::uint64_t count;
    const char* fr;
    const char* other_languages;
  };
  const Case cases[] = {
      {0, "one", "other"},
      {1, "one", "one"},
      {2, "other", "other"},
      {21, "other", "other"},
      {18'446'744'073'709'551'615u, "other", "other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(plural_suffix(Language::fr, c.count), c.fr);
    for (const Language language : {Language::en, Language::es, Language::de}) {
      EXPECT_EQ(plural_suffix(language, c.count), c.other_languages);
    }
  }
}

TEST(Translate, CountChoosesThePluralKeyAndFillsCount) {
  const TextTables tables = fixture_tables();
  struct Case {
    Language language;
    std::uint64_t count;
    const char* expected;
  };
  const Case cases[] = {
      {Language::fr, 0, "0 fichier"},  {Language::fr, 1, "1 fichier"},
      {Language::fr, 2, "2 fichiers"}, {Language::en, 0, "0 files"},
      {Language::en, 1, "1 file"},     {Language::en, 2, "2 files"},
      {Language::es, 0, "0 archivos"}, {Language::es, 1, "1 archivo"},
      {Language::de, 0, "0 Dateien"},  {Language::de, 1, "1 Datei"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(language_code(c.language)) + " " + std::to_string(c.count));
    EXPECT_EQ(translate_count(tables, c.language, "files", c.count), c.expected);
  }
}

TEST(Translate, CountComesBeforeTheCallersArguments) {
  const TextTables tables = fixture_tables();
  const std::vector<TextArg> args = {{"count", 99}, {"limit", 5}};
  EXPECT_EQ(translate_count(tables, Language::en, "left", 3, args), "3 left of 5");
  // A plural key missing from French falls back to English's text for the
  // French choice of suffix.
  EXPECT_EQ(translate_count(tables, Language::fr, "left", 0, args), "0 left of 5");
  EXPECT_EQ(translate_count(tables, Language::fr, "absent", 0), "absent.one");
}

TEST(Translate, CurrentLanguageAboveThreeReadsAsEnglish) {
  for (const std::uint8_t value : {std::uint8_t{4}, std::uint8_t{7}, std::uint8_t{255}}) {
    SCOPED_TRACE(value);
    const ScopedLanguage scoped(value);
    EXPECT_EQ(current_language(), Language::en);
    EXPECT_EQ(current_text("language.name"), "English");
    // English plural rule: 0 is "other".
    EXPECT_EQ(translate_count("error.code_attempts", 0),
              "Incorrect code. You have 0 attempts left.");
  }
}

TEST(Translate, CurrentLanguageStartsAsEnglish) {
  EXPECT_EQ(CURRENT_LANGUAGE.load(), static_cast<std::uint8_t>(Language::en));
}

TEST(Translate, EmbeddedEnglishTexts) {
  EXPECT_EQ(translate(Language::en, "footer.version"), "Version {version}");
  EXPECT_EQ(translate(Language::en, "footer.version", {{"version", "1.1.1"}}), "Version 1.1.1");
  EXPECT_EQ(translate(Language::en, "window.powered_by", {{"name", "Cinéma Lux"}}),
            "Cinéma Lux powered by Orvanta");
  EXPECT_EQ(translate(Language::en, "no.such.key"), "no.such.key");
  const ScopedLanguage english(Language::en);
  EXPECT_EQ(translate_count("error.code_attempts", 1), "Incorrect code. You have 1 attempt left.");
  EXPECT_EQ(translate_count("error.code_attempts", 2), "Incorrect code. You have 2 attempts left.");
}

TEST(Translate, TablesBuiltOnceWhenManyThreadsLookUpFirst) {
  // Each test runs in its own process, so this is the first lookup.
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&results, i] { results[i] = translate(Language::en, "list.back"); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_EQ(result, "Back");
  EXPECT_EQ(&text_tables(), &text_tables());
}

}  // namespace
}  // namespace orvanta::text
