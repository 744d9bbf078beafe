#include "base/src/json.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta::base {
namespace {

TEST(Json, RoundTripsCompactWithSortedKeys) {
  struct Case {
    std::string input;
    std::string written;
  };
  const Case cases[] = {
      {R"( {"b" : 1, "a" : [true, false, null]} )", R"({"a":[true,false,null],"b":1})"},
      // Numbers keep their form and their exact digits.
      {R"([1.50, 1e3, -0.0, 18446744073709551616, -9223372036854775808])",
       R"([1.50,1e3,-0.0,18446744073709551616,-9223372036854775808])"},
      // A repeated key keeps its last value; keys sort by bytes (capitals first).
      {R"({"k":1,"B":2,"k":3,"a":4})", R"({"B":2,"a":4,"k":3})"},
      // Only '"', '\' and control characters are escaped.
      {R"(["a/b", "é", "\u0001\t\n\"\\"])", R"(["a/b","é","\u0001\t\n\"\\"])"},
      {R"({"nested":{"z":{},"y":[]}})", R"({"nested":{"y":[],"z":{}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto parsed = parse_json(c.input);
    ASSERT_TRUE(parsed) << parsed.error().full_text();
    EXPECT_EQ(to_json(*parsed), c.written);
  }
}

TEST(Json, KeepsIntegerAndDecimalFormsApart) {
  struct Case {
    std::string input;
    JsonValue::Type type;
    std::optional<std::uint64_t> u64;
    std::optional<std::int64_t> i64;
  };
  const Case cases[] = {
      {"0", JsonValue::Type::integer, 0, 0},
      {"18446744073709551615", JsonValue::Type::integer, UINT64_MAX, std::nullopt},
      {"18446744073709551616", JsonValue::Type::integer, std::nullopt, std::nullopt},
      {"-1", JsonValue::Type::integer, std::nullopt, -1},
      {"-9223372036854775809", JsonValue::Type::integer, std::nullopt, std::nullopt},
      {"1.0", JsonValue::Type::decimal, std::nullopt, std::nullopt},
      {"1E2", JsonValue::Type::decimal, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto v = parse_json(c.input);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type(), c.type);
    EXPECT_EQ(v->as_u64(), c.u64);
    EXPECT_EQ(v->as_i64(), c.i64);
  }
}

// Numbers beyond a double's range are valid JSON: they keep their text, and
// the text around them (strings that look like numbers, deep values, every
// other number) is read as usual.
TEST(Json, ReadsNumbersBeyondADoublesRange) {
  const std::string big_integer(400, '9');
  auto v = parse_json(R"({"a":1e400,"b":"1e400","c":[-1E+999,2,1e-400,"\"5e999"],"d":)" +
                      big_integer + R"(,"e":0.5})");
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_EQ(to_json(*v), R"({"a":1e400,"b":"1e400","c":[-1E+999,2,1e-400,"\"5e999"],"d":)" +
                             big_integer + R"(,"e":0.5})");
  EXPECT_EQ(v->find("a")->type(), JsonValue::Type::decimal);
  EXPECT_EQ(v->find("d")->type(), JsonValue::Type::integer);
  EXPECT_EQ(v->find("c")->items()[1].as_u64(), 2u);

  auto cut = parse_json("[[1e400],2e400]", 1, JsonTooDeep::cut);
  ASSERT_TRUE(cut) << cut.error().text();
  EXPECT_TRUE(cut->items()[0].cut());
  EXPECT_EQ(cut->items()[1].text(), "2e400");

  // Text that is not JSON anyway is still refused, at its own place.
  for (const std::string bad : {"[1e400,]", "[1e400 x]", "[1e400"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_json(bad));
  }
}

TEST(Json, KeepsRepeatedMembersInDocumentOrder) {
  auto v = parse_json(R"({"url":"a","x":null,"url":"b"})");
  ASSERT_TRUE(v);
  ASSERT_EQ(v->members().size(), 3u);
  EXPECT_EQ(v->members()[0].second.text(), "a");
  EXPECT_EQ(v->members()[2].second.text(), "b");
  EXPECT_EQ(v->find("url")->text(), "b");
  EXPECT_EQ(v->find("missing"), nullptr);
}

TEST(Json, RefusesWhatIsNotExactlyOneValue) {
  const std::string deep_ok = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
  const std::string too_deep =
      std::string(kJsonMaxDepth + 1, '[') + std::string(kJsonMaxDepth + 1, ']');
  EXPECT_TRUE(parse_json(deep_ok));
  const std::string cases[] = {
      "",
      "   ",
      "{} {}",
      "{}x",
      "[1,]",
      "{'a':1}",
      "\"\xff\"",  // invalid UTF-8
      "nul",
      too_deep,
      std::string(1'000'000, '['),
      // The reader would skip a byte order mark and stop at a NUL byte.
      "\xEF\xBB\xBF{}",
      std::string("{}\0x", 4),
      std::string("[1]\0", 4),
      std::string("[1,\0]", 5),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.substr(0, 40));
    auto v = parse_json(c);
    ASSERT_FALSE(v);
    EXPECT_FALSE(v.error().text().empty());
  }
}

TEST(Json, RefusalsAfterTheValueNameTheirPlace) {
  auto nul = parse_json(std::string("{\"a\":1}\n  \0", 11));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().text(),
            "parse error at line 2, column 3: syntax error while parsing value - unexpected NUL "
            "byte; expected end of input");
  auto bom = parse_json("\xEF\xBB\xBF[]");
  ASSERT_FALSE(bom);
  EXPECT_EQ(bom.error().text(),
            "parse error at line 1, column 1: syntax error while parsing value - a byte order "
            "mark is not JSON");
}

TEST(Json, ReaderMessagesNeverQuoteTheInput) {
  auto v = parse_json(R"({"token":"secret-value" oops})");
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().text().find("secret"), std::string::npos) << v.error().text();
  EXPECT_NE(v.error().text().find("line 1"), std::string::npos) << v.error().text();
}

TEST(JsonWriter, WritesKeysInTheOrderGiven) {
  JsonWriter w;
  w.begin_object()
      .key("z")
      .unsigned_integer(UINT64_MAX)
      .key("a")
      .signed_integer(INT64_MIN)
      .key("list")
      .begin_array()
      .string("x\"y")
      .null()
      .boolean(false)
      .begin_object()
      .end_object()
      .end_array()
      .key("opt")
      .optional_string(std::nullopt)
      .key("v")
      .value(JsonValue::object({{"b", 1}, {"a", JsonValue::strings({"p"})}}))
      .end_object();
  EXPECT_EQ(w.text(),
            R"({"z":18446744073709551615,"a":-9223372036854775808,"list":["x\"y",null,false,{}],)"
            R"("opt":null,"v":{"a":["p"],"b":1}})");
}

TEST(JsonWriter, WritesBrokenUtf8AsReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string input;
    std::string written;
  };
  const Case cases[] = {
      {"caf\xE9 au lait", "caf" + r + " au lait"},
      {"\xC3", r},                          // cut short at the end
      {"\xE2\x82x", r + "x"},               // cut short before another character
      {"\xED\xA0\x80", r + r + r},          // a surrogate
      {"\xC0\xAF", r + r},                  // an overlong form
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xF0\x9F\x8E\xAC \xC3\xA9", "\xF0\x9F\x8E\xAC \xC3\xA9"},  // well formed: kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    std::string out;
    append_json_string(out, c.input);
    EXPECT_EQ(out, "\"" + c.written + "\"");
    auto back = parse_json(out);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->text(), c.written);
  }
}

}  // namespace
}  // namespace orvanta::base
