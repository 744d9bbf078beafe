// French texts are shown as they are written: they use the typographic
// apostrophe, never the typewriter one.
#include <gtest/gtest.h>

#include "desktop/core/src/text/text_tables.h"
#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::text {
namespace {

TEST(FrenchTexts, UseTheTypographicApostrophe) {
  if (!testing::has_table(Language::fr))
    GTEST_SKIP() << testing::missing_table_reason(Language::fr);
  for (const auto& [key, text] : language_table(Language::fr)) {
    SCOPED_TRACE(key);
    EXPECT_EQ(text.find('\''), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace orvanta::text
