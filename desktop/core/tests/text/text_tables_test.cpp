#include "desktop/core/src/text/text_tables.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <set>

#include "desktop/core/tests/text/expected_text_keys.h"
#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::text {
namespace {

using testing::expected_text_keys;
using testing::has_table;
using testing::missing_table_reason;

TEST(ParseTextTable, KeepsStringMembersOnly) {
  const TextTable table = parse_text_table(
      R"({"a": "A", "n": 5, "o": {"x": "y"}, "l": ["z"], "z": null, "b": "{count} B", "a": "A2"})");
  const TextTable expected = {{"a", "A2"}, {"b", "{count} B"}};
  EXPECT_EQ(table, expected);
}

TEST(ParseTextTable, AnythingButAnObjectIsEmpty) {
  for (const char* json : {"", "[\"a\"]", "\"text\"", "42", "{\"a\": \"A\"", "{\"a\": \"A\"} x",
                           "{\"a\": \"\xff\"}", "null"}) {
    SCOPED_TRACE(json);
    EXPECT_TRUE(parse_text_table(json).empty());
  }
}

// One member of a table, as written in its file.
struct Member {
  std::string key;
  bool is_string = false;
  std::string text;
};

// Reads the members of the top-level object in file order, repeated keys
// included (a parsed object would hide both order and repeats).
class MemberReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::vector<Member> members;
  bool top_level_object = false;

  bool null() override { return value(false, {}); }
  bool boolean(bool) override { return value(false, {}); }
  bool number_integer(number_integer_t) override { return value(false, {}); }
  bool number_unsigned(number_unsigned_t) override { return value(false, {}); }
  bool number_float(number_float_t, const string_t&) override { return value(false, {}); }
  bool string(string_t& text) override { return value(true, text); }
  bool binary(binary_t&) override { return value(false, {}); }
  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (depth_ == 1) members.push_back({name, false, {}});
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool value(bool is_string, const std::string& text) {
    if (depth_ == 1 && !members.empty()) {
      members.back().is_string = is_string;
      members.back().text = text;
    }
    return true;
  }
  bool open(bool object) {
    if (depth_ == 0) top_level_object = object;
    if (depth_ == 1) value(false, {});
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  int depth_ = 0;
};

// The placeholder names of a text, or nothing when a brace stands alone or
// encloses anything but a lowercase name.
std::optional<std::multiset<std::string>> placeholders_of(std::string_view text) {
  std::multiset<std::string> names;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t brace = text.find_first_of("{}", position);
    if (brace == std::string_view::npos) break;
    if (text[brace] == '}') return std::nullopt;
    const std::size_t close = text.find('}', brace + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(brace + 1, close - brace - 1);
    const bool well_formed = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || c == '_';
    });
    if (!well_formed) return std::nullopt;
    names.emplace(name);
    position = close + 1;
  }
  return names;
}

class TableFile : public ::testing::TestWithParam<Language> {};

// Every table holds exactly the expected keys, in their order, each once,
// each a text with the expected placeholders, plurals in one/other pairs.
TEST_P(TableFile, HoldsEveryKeyInOrderWithItsPlaceholders) {
  const Language language = GetParam();
  if (language != Language::en && !has_table(language)) {
    GTEST_SKIP() << missing_table_reason(language);
  }
  MemberReader reader;
  ASSERT_TRUE(nlohmann::json::sax_parse(embedded_table_json(language), &reader));
  ASSERT_TRUE(reader.top_level_object);

  const auto& expected = expected_text_keys();
  std::vector<std::string_view> keys;
  for (const Member& member : reader.members) keys.push_back(member.key);
  std::vector<std::string_view> expected_keys;
  for (const auto& entry : expected) expected_keys.push_back(entry.key);
  ASSERT_EQ(keys, expected_keys);

  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Member& member = reader.members[i];
    SCOPED_TRACE(member.key);
    ASSERT_TRUE(member.is_string);
    const auto names = placeholders_of(member.text);
    ASSERT_TRUE(names.has_value()) << "stray brace in: " << member.text;
    const std::set<std::string> distinct(names->begin(), names->end());
    const std::set<std::string> wanted(expected[i].placeholders.begin(),
                                       expected[i].placeholders.end());
    EXPECT_EQ(distinct, wanted) << member.text;
    EXPECT_FALSE(member.text.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TableFile,
                         ::testing::Values(Language::fr, Language::en, Language::es, Language::de),
                         [](const auto& param_info) {
                           return std::string(language_code(param_info.param));
                         });

TEST(TableKeys, PluralKeysComeInPairs) {
  std::set<std::string_view> keys;
  for (const auto& entry : expected_text_keys()) keys.insert(entry.key);
  const auto base_of = [](std::string_view key, std::string_view suffix) {
    return key.ends_with(suffix) ? std::optional(key.substr(0, key.size() - suffix.size()))
                                 : std::nullopt;
  };
  std::size_t pairs = 0;
  for (const std::string_view key : keys) {
    SCOPED_TRACE(key);
    if (const auto base = base_of(key, ".one")) {
      EXPECT_TRUE(keys.contains(std::string(*base) + ".other"));
      EXPECT_FALSE(keys.contains(*base));
      ++pairs;
    } else if (const auto other_base = base_of(key, ".other")) {
      EXPECT_TRUE(keys.contains(std::string(*other_base) + ".one"));
    }
  }
  EXPECT_GT(pairs, 0u);
}

// The texts whose exact form the formatters and the language choices rely on.
struct FixedText {
  const char* key;
  const char* fr;
  const char* en;
  const char* es;
  const char* de;
};

const FixedText kFixedTexts[] = {
    {"language.name", "Français", "English", "Español", "Deutsch"},
    {"format.decimal_separator", ",", ".", ",", ","},
    {"format.date", "{day} {month} {year}", "{month} {day}, {year}", "{day} de {month} de {year}",
     "{day}. {month} {year}"},
    {"format.percent", "{value} %", "{value}%", "{value} %", "{value} %"},
    {"unit.size", "{value} {unit}", "{value} {unit}", "{value} {unit}", "{value} {unit}"},
    {"unit.gb", "Go", "GB", "GB", "GB"},
    {"unit.mb", "Mo", "MB", "MB", "MB"},
    {"unit.kb", "Ko", "kB", "kB", "kB"},
    {"unit.bytes", "octets", "bytes", "bytes", "Byte"},
    {"unit.rate", "{value} Mo/s", "{value} MB/s", "{value} MB/s", "{value} MB/s"},
    {"time.hours", "{hours} h {minutes}", "{hours} h {minutes}", "{hours} h {minutes}",
     "{hours} Std. {minutes}"},
    {"time.minutes", "{minutes} min {seconds}", "{minutes} min {seconds}",
     "{minutes} min {seconds}", "{minutes} Min. {seconds}"},
    {"month.1", "janvier", "January", nullptr, nullptr},
    {"month.12", "décembre", "December", nullptr, nullptr},
    {"window.powered_by", "{name} powered by Orvanta", "{name} powered by Orvanta",
     "{name} powered by Orvanta", "{name} powered by Orvanta"},
};

const char* fixed_text_in(const FixedText& row, Language language) {
  switch (language) {
    case Language::fr:
      return row.fr;
    case Language::es:
      return row.es;
    case Language::de:
      return row.de;
    case Language::en:
      break;
  }
  return row.en;
}

TEST_P(TableFile, FixedTextsHaveTheirExactForm) {
  const Language language = GetParam();
  if (!has_table(language)) GTEST_SKIP() << missing_table_reason(language);
  const TextTable& table = language_table(language);
  for (const FixedText& row : kFixedTexts) {
    const char* expected = fixed_text_in(row, language);
    if (expected == nullptr) continue;
    SCOPED_TRACE(row.key);
    const auto found = table.find(row.key);
    ASSERT_NE(found, table.end());
    EXPECT_EQ(found->second, expected);
  }
}

// Texts that one screen shows together name different things, so none may
// read like its neighbour in any language; nor may a text that stays shown
// in a state read like the words of another state.
TEST_P(TableFile, TextsShownTogetherReadDifferently) {
  const Language language = GetParam();
  if (!has_table(language)) GTEST_SKIP() << missing_table_reason(language);
  const TextTable& table = language_table(language);
  struct Pair {
    const char* where;
    const char* first;
    const char* second;
  };
  const Pair pairs[] = {
      {"a share's revoke link and another's revoked mark", "ui.dcps.revoke",
       "ui.dcps.revoked_mark"},
      {"a share's revoke link and another's state", "ui.dcps.revoke", "reception.revoked"},
      {"a revoked share's mark beside its state", "ui.dcps.revoked_mark", "reception.revoked"},
      {"the download step and a file coming in", "step.download", "ui.download.file.downloading"},
      {"the download step and the start button", "step.download", "ui.download.start"},
      {"a file partly in, also while its download is paused, and a download under way",
       "ui.download.file.downloading", "reception.downloading"},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.where);
    const auto first = table.find(pair.first);
    const auto second = table.find(pair.second);
    ASSERT_NE(first, table.end());
    ASSERT_NE(second, table.end());
    EXPECT_NE(first->second, second->second);
  }
}

TEST(TableKeys, MonthNames) {
  struct Case {
    Language language;
    std::array<const char*, 12> months;
  };
  const Case cases[] = {
      {Language::en,
       {"January", "February", "March", "April", "May", "June", "July", "August", "September",
        "October", "November", "December"}},
      {Language::fr,
       {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre",
        "octobre", "novembre", "décembre"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(language_code(c.language));
    const TextTable& table = language_table(c.language);
    for (int month = 1; month <= 12; ++month) {
      EXPECT_EQ(table.at("month." + std::to_string(month)), c.months[month - 1]);
    }
  }
}

}  // namespace
}  // namespace orvanta::text
