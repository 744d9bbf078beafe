#include "base/src/json_record.h"

#include <gtest/gtest.h>

namespace orvanta::base {
namespace {

// A record whose defaulted field sits between two required ones, so that the
// count of the short-array message is the place of the first missing field
// that needs an element, not the number of elements read.
struct View {
  std::string id;
  std::string note = "default";
  std::optional<std::uint64_t> size;
  std::vector<std::string> tags;
};

constexpr RecordField<View> kViewFields[] = {
    {"id", FieldPresence::required, read_member<View, &View::id>},
    {"note", FieldPresence::defaulted, read_member<View, &View::note>},
    {"size", FieldPresence::optional, read_member<View, &View::size>},
    {"tags", FieldPresence::required, read_member<View, &View::tags>},
};
constexpr RecordShape<View> kView{"struct View", "struct View with 4 elements", kViewFields};

Result<void> read_value(const JsonValue& v, View& out) { return read_record(v, kView, out); }

Result<View> decode_view(std::string_view text) {
  auto parsed = parse_json(text);
  if (!parsed) return fail(parsed.error());
  View view;
  if (auto r = read_value(*parsed, view); !r) return fail(r.error());
  return view;
}

TEST(JsonRecord, DecodesKeyedAndPositionalForms) {
  const char* forms[] = {
      R"({"tags":["a"],"id":"x","unknown":{"deep":[1,{"id":5}]},"size":null})",
      R"({"id":"x","note":"default","tags":["a"]})",
      R"(["x","default",null,["a"]])",
  };
  for (const char* text : forms) {
    SCOPED_TRACE(text);
    auto view = decode_view(text);
    ASSERT_TRUE(view) << view.error().full_text();
    EXPECT_EQ(view->id, "x");
    EXPECT_EQ(view->note, "default");
    EXPECT_EQ(view->size, std::nullopt);
    EXPECT_EQ(view->tags, std::vector<std::string>{"a"});
  }
}

TEST(JsonRecord, RefusesWithExactMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"note":"n","tags":[]})", "missing field `id`"},
      {R"({"tags":[]})", "missing field `id`"},
      {R"({"id":"x","id":"y","tags":[]})", "duplicate field `id`"},
      // The first problem in document order wins.
      {R"({"id":5,"id":"y"})", "invalid type: integer `5`, expected a string"},
      {R"({"id":null,"tags":[]})", "invalid type: null, expected a string"},
      {R"({"id":"x","tags":null})", "invalid type: null, expected a sequence"},
      {R"({"id":"x","tags":{}})", "invalid type: map, expected a sequence"},
      {R"({"id":"x","tags":[1]})", "invalid type: integer `1`, expected a string"},
      {R"({"id":"x","tags":[],"size":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"id":"x","tags":[],"size":1e2})", "invalid type: floating point `1e2`, expected u64"},
      {R"({"id":"x","tags":[],"size":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"id":"x","tags":[],"size":18446744073709551616})",
       "invalid value: integer `18446744073709551616`, expected u64"},
      {R"({"id":"x","tags":[],"size":"7"})", "invalid type: string \"7\", expected u64"},
      {R"({"id":"x","tags":[],"size":true})", "invalid type: boolean `true`, expected u64"},
      {R"("x")", "invalid type: string \"x\", expected struct View"},
      {R"(null)", "invalid type: null, expected struct View"},
      // One element: the defaulted note may be left off, the size may not.
      {R"(["x"])", "invalid length 2, expected struct View with 4 elements"},
      {R"(["x","n"])", "invalid length 2, expected struct View with 4 elements"},
      {R"(["x","n",null])", "invalid length 3, expected struct View with 4 elements"},
      {R"([])", "invalid length 0, expected struct View with 4 elements"},
      {R"(["x","n",null,[],5])", "invalid length 5, expected struct View with 4 elements"},
      // Elements are decoded before the extra ones are refused.
      {R"([5,"n",null,[],5])", "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto view = decode_view(c.text);
    ASSERT_FALSE(view);
    EXPECT_EQ(view.error().text(), c.message);
    EXPECT_TRUE(view.error().is<JsonDecodeError>());
  }
}

TEST(JsonRecord, LastValueWinsWhereTheShapeSaysSo) {
  constexpr RecordShape<View> kLenient{"struct View", "struct View with 4 elements", kViewFields,
                                       RepeatedKeys::last_wins};
  View view;
  // The earlier values are not read at all, so their kind does not matter.
  auto parsed = parse_json(R"({"id":5,"tags":null,"id":"x","tags":["a"],"id":"y"})");
  ASSERT_TRUE(parsed);
  ASSERT_TRUE(read_record(*parsed, kLenient, view));
  EXPECT_EQ(view.id, "y");
  EXPECT_EQ(view.tags, std::vector<std::string>{"a"});
  auto bad_last = parse_json(R"({"id":"x","tags":[],"id":5})");
  EXPECT_FALSE(read_record(*bad_last, kLenient, view));
}

TEST(JsonRecord, ReadsIntegerRanges) {
  struct Case {
    const char* text;
    bool u8_ok;
    bool u32_ok;
    bool i64_ok;
  };
  const Case cases[] = {
      {"0", true, true, true},
      {"255", true, true, true},
      {"256", false, true, true},
      {"-1", false, false, true},
      {"4294967295", false, true, true},
      {"4294967296", false, false, true},
      {"9223372036854775807", false, false, true},
      {"9223372036854775808", false, false, false},
      {"-9223372036854775808", false, false, true},
      {"-9223372036854775809", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse_json(c.text);
    ASSERT_TRUE(v);
    std::uint8_t u8 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    EXPECT_EQ(read_value(*v, u8).has_value(), c.u8_ok);
    EXPECT_EQ(read_value(*v, u32).has_value(), c.u32_ok);
    EXPECT_EQ(read_value(*v, i64).has_value(), c.i64_ok);
  }
  std::uint8_t u8 = 0;
  auto r = read_value(*parse_json("256"), u8);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "invalid value: integer `256`, expected u8");
}

TEST(JsonRecord, TextMapKeepsLastValueAndRefusesOtherValues) {
  std::map<std::string, std::string> map;
  ASSERT_TRUE(read_value(*parse_json(R"({"a":"1","a":"2","b":"3"})"), map));
  EXPECT_EQ(map, (std::map<std::string, std::string>{{"a", "2"}, {"b", "3"}}));
  ASSERT_TRUE(read_value(*parse_json("{}"), map));
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(read_value(*parse_json(R"({"a":1})"), map).error().text(),
            "invalid type: integer `1`, expected a string");
  EXPECT_EQ(read_value(*parse_json(R"([])"), map).error().text(),
            "invalid type: sequence, expected a map");
}

TEST(JsonRecord, CutContainersAreRefusedWhereReadAndPassedWhereSkipped) {
  // Two levels allowed: the record and one level inside it.
  const auto decode = [](std::string_view text) -> Result<View> {
    auto parsed = parse_json(text, 2, JsonTooDeep::cut);
    if (!parsed) return fail(parsed.error());
    View view;
    if (auto r = read_value(*parsed, view); !r) return fail(r.error());
    return view;
  };
  const std::string million = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {R"({"id":"x","tags":["a"]})", true},
      {R"({"id":"x","tags":[],"other":)" + million + "}", true},
      {R"({"id":"x","tags":[],"other":{"k":[{"id":1}]}})", true},
      {R"({"id":"x","tags":[["a"]]})", false},
      {R"({"id":"x","tags":[[]]})", false},
      {R"(["x","n",null,[[]]])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto view = decode(c.text);
    EXPECT_EQ(view.has_value(), c.ok);
  }
  // A cut is refused wherever it is read, however it is read.
  auto cut = parse_json("[[1]]", 1, JsonTooDeep::cut);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->holds_cut());
  EXPECT_TRUE(cut->items()[0].cut());
  EXPECT_TRUE(cut->items()[0].items().empty());
  JsonValue any;
  EXPECT_EQ(read_value(*cut, any).error().text(), "invalid value: nested too deeply");
  std::vector<std::vector<std::string>> lists;
  EXPECT_EQ(read_value(*cut, lists).error().text(), "invalid value: nested too deeply");
  // Syntax inside a cut container is still checked.
  EXPECT_FALSE(parse_json(R"({"a":[[[1,]]]})", 2, JsonTooDeep::cut));
  EXPECT_FALSE(parse_json("[[[", 2, JsonTooDeep::cut));
}

TEST(JsonRecord, UnitVariantIsAStringOrAMapOfOneNull) {
  struct Case {
    const char* text;
    const char* name;  // nullptr: refused
  };
  const Case cases[] = {
      {R"("paused")", "paused"},
      {R"({"paused":null})", "paused"},
      {R"("")", ""},
      {R"({"paused":1})", nullptr},
      {R"({"paused":{}})", nullptr},
      {R"({})", nullptr},
      {R"({"a":null,"b":null})", nullptr},
      {"null", nullptr},
      {"[\"a\"]", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto name = read_unit_variant(*parse_json(c.text));
    if (c.name == nullptr) {
      ASSERT_FALSE(name);
      EXPECT_TRUE(name.error().is<JsonDecodeError>());
    } else {
      ASSERT_TRUE(name);
      EXPECT_EQ(*name, c.name);
    }
  }
}

}  // namespace
}  // namespace orvanta::base
