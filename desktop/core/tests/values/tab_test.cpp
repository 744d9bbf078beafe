#include "desktop/core/src/values/tab.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvanta::view {
namespace {

// A tab from the page: one of the three names exactly, as a string or as
// the only key of an object with a null value; anything else fails and
// leaves the tab as it was.
TEST(Tab, ReadsOnlyTheThreeNames) {
  struct Case {
    const char* json;
    std::optional<Tab> expected;
    const char* failure;
  };
  const Case cases[] = {
      {R"("uploads")", Tab::uploads, ""},
      {R"("downloads")", Tab::downloads, ""},
      {R"("dcps")", Tab::dcps, ""},
      {R"({"dcps":null})", Tab::dcps, ""},
      {R"( { "downloads" : null } )", Tab::downloads, ""},
      {R"("Dcps")", std::nullopt,
       "unknown variant `Dcps`, expected one of `uploads`, `downloads`, `dcps`"},
      {R"(" dcps")", std::nullopt,
       "unknown variant ` dcps`, expected one of `uploads`, `downloads`, `dcps`"},
      {R"("archives")", std::nullopt,
       "unknown variant `archives`, expected one of `uploads`, `downloads`, `dcps`"},
      {R"({"Uploads":null})", std::nullopt,
       "unknown variant `Uploads`, expected one of `uploads`, `downloads`, `dcps`"},
      {R"(2)", std::nullopt, "invalid type: integer `2`, expected enum Tab"},
      {R"(null)", std::nullopt, "invalid type: null, expected enum Tab"},
      {R"(["dcps"])", std::nullopt, "invalid type: sequence, expected enum Tab"},
      {R"({"dcps":1})", std::nullopt, "invalid type: map, expected enum Tab"},
      {R"({"dcps":null,"uploads":null})", std::nullopt, "invalid type: map, expected enum Tab"},
      {R"({})", std::nullopt, "invalid type: map, expected enum Tab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto argument = base::parse_json(c.json);
    ASSERT_TRUE(argument.has_value());
    Tab tab = Tab::downloads;
    const auto read = read_value(*argument, tab);
    if (c.expected) {
      ASSERT_TRUE(read.has_value()) << read.error().text();
      EXPECT_EQ(tab, *c.expected);
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().text(), c.failure);
      EXPECT_TRUE(read.error().is<base::JsonDecodeError>());
      EXPECT_EQ(tab, Tab::downloads);
    }
  }
}

}  // namespace
}  // namespace orvanta::view
