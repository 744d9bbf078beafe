#include "desktop/updater/src/semver.h"

#include <gtest/gtest.h>

namespace orvanta::updater {
namespace {

TEST(SemverTest, ReadsOnlyStrictVersions) {
  struct Case {
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {"1.1.1", true},
      {"0.0.0", true},
      {"10.20.30", true},
      {"1.2.3-beta.1", true},
      {"1.2.3-0.alpha-x", true},
      {"1.2.3+build.007", true},  // leading zeros are fine in build metadata
      {"1.2.3-rc.1+exp.sha.5114f85", true},
      {"18446744073709551615.0.0", true},
      {"18446744073709551616.0.0", false},  // beyond 64 bits
      {"v1.2.3", false},
      {"1.2", false},
      {"1.2.3.4", false},
      {"01.2.3", false},
      {"1.2.3-01", false},  // numeric pre-release with a leading zero
      {"1.2.3-", false},
      {"1.2.3+", false},
      {"1.2.3-a..b", false},
      {"1.2.3-a_b", false},
      {" 1.2.3", false},
      {"1.2.3 ", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = parse_version(c.text);
    EXPECT_EQ(v.has_value(), c.valid);
    if (v) {
      EXPECT_EQ(v->text(), c.text);
    }
  }
}

TEST(SemverTest, OrdersByNumbersThenPreReleaseThenBuild) {
  // Each row: a < b.
  const std::pair<const char*, const char*> ascending[] = {
      {"1.1.1", "1.1.2"},
      {"1.1.9", "1.2.0"},
      {"1.9.9", "2.0.0"},
      {"1.1.1", "1.1.10"},  // numbers, not texts
      {"1.2.0-beta.1", "1.2.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},  // numbers below words
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-rc.1", "1.0.0"},
      {"1.1.1", "1.1.1+build.1"},  // no metadata is lowest
      {"1.1.1+build.1", "1.1.1+build.2"},
      {"1.1.1+build.2", "1.1.1+build.10"},
      {"1.1.1+1", "1.1.1+01"},
      {"1.1.1-rc.1+zzz", "1.1.1"},  // the pre-release decides before the build
      {"1.0.0-99999999999999999999999", "1.0.0-100000000000000000000000"},
  };
  for (const auto& [low, high] : ascending) {
    SCOPED_TRACE(std::string(low) + " < " + high);
    auto a = parse_version(low);
    auto b = parse_version(high);
    ASSERT_TRUE(a && b);
    EXPECT_LT(*a, *b);
    EXPECT_GT(*b, *a);
  }
  EXPECT_EQ(*parse_version("1.2.3-rc.1+b.4"), *parse_version("1.2.3-rc.1+b.4"));
}

}  // namespace
}  // namespace orvanta::updater
