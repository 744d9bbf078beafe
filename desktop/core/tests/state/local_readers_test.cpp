#include "desktop/core/src/state/local_readers.h"

#include <gtest/gtest.h>

namespace orvanta::state {
namespace {

using view::Tab;

// `expected` none: the parse must fail.
template <class T>
void expect_parsed(const base::Result<T>& got, const std::optional<T>& expected) {
  ASSERT_EQ(got.has_value(), expected.has_value());
  if (got) {
    EXPECT_EQ(*got, *expected);
  }
}

TEST(LocalReaders, Preferences) {
  struct Case {
    const char* text;
    std::optional<Preferences> expected;  // none: refused
  };
  const Case cases[] = {
      {"{}", Preferences{}},
      {R"({"tab":"dcps"})", Preferences{Tab::dcps, {}}},
      {R"({"tab":{"downloads":null},"collapsed":["a","a"],"other":1})",
       Preferences{Tab::downloads, {"a", "a"}}},
      {R"(["downloads"])", Preferences{Tab::downloads, {}}},
      {R"([])", Preferences{}},
      {R"(["uploads",["x"]])", Preferences{Tab::uploads, {"x"}}},
      {R"(["downloads",[],1])", std::nullopt},
      {R"({"tab":"Dcps"})", std::nullopt},
      {R"({"tab":null})", std::nullopt},
      {R"({"tab":"dcps","tab":"dcps"})", std::nullopt},
      {R"({"collapsed":null})", std::nullopt},
      {R"({"collapsed":[1]})", std::nullopt},
      {R"({} {})", std::nullopt},
      {R"("uploads")", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    expect_parsed(parse_preferences_json(c.text), c.expected);
  }
}

TEST(LocalReaders, StringList) {
  using List = std::vector<std::string>;
  struct Case {
    const char* text;
    std::optional<List> expected;
  };
  const Case cases[] = {
      {"[]", List{}},
      {R"(["b","a","b"])", List{"b", "a", "b"}},
      {R"(["a",1])", std::nullopt},
      {R"({"a":"b"})", std::nullopt},
      {"null", std::nullopt},
      {R"(["a"] ["b"])", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    expect_parsed(parse_string_list_json(c.text), c.expected);
  }
}

TEST(LocalReaders, SentAgain) {
  using Table = std::map<std::string, std::string>;
  struct Case {
    const char* text;
    std::optional<Table> expected;
  };
  const Case cases[] = {
      {"{}", Table{}},
      {R"({"a":"1","b":"2","a":"3"})", Table{{"a", "3"}, {"b", "2"}}},
      {R"({"a":null})", std::nullopt},
      {R"([])", std::nullopt},
      {"null", std::nullopt},
      {R"({"a":"1"}{})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    expect_parsed(parse_sent_again_json(c.text), c.expected);
  }
}

}  // namespace
}  // namespace orvanta::state
