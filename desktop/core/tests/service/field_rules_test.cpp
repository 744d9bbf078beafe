#include "desktop/core/src/service/field_rules.h"

#include <gtest/gtest.h>

namespace orvanta::service {
namespace {

using base::JsonValue;

TEST(EmailRules, NormalisesAndChecks) {
  EXPECT_EQ(normalize_email("\u00A0 Ann.B@Example.ORG\t\n"), "ann.b@example.org");
  EXPECT_EQ(normalize_email(" \u00C9lise@Example.org "), "\u00C9lise@example.org");

  const std::string local(320 - std::string_view("@example.org").size(), 'a');
  struct Case {
    std::string address;
    bool valid;
  };
  const Case cases[] = {
      {"a@b.c", true},
      {local + "@example.org", true},
      {"a" + local + "@example.org", false},
      {"+!#%'/=?^_{|}~@example.org", true},
      {"a@localhost", false},
      {"a@.example.org", false},
      {"a@example.org.", false},
      {"a@example..org", false},
      {"@example.org", false},
      {"a@b@example.org", false},
      {"a b@example.org", false},
      {"a\"b@example.org", false},
      {"a,b@example.org", false},
      {"a;b@example.org", false},
      {"a<b@example.org", false},
      {"\u00E9@example.org", false},
      {"a@ex\u00E4mple.org", false},
      {"a", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(is_valid_email(c.address), c.valid);
  }
}

TEST(EmailRules, ShareListKeepsFirstOrderAndDropsRepeats) {
  const ShareAddresses parsed = parse_share_addresses(
      ", ann@example.org, bob@example.org\nx;y@example.org  BOB@Example.org\u2003x;y@example.org,");
  EXPECT_EQ(parsed.valid, (std::vector<std::string>{"ann@example.org", "bob@example.org"}));
  EXPECT_EQ(parsed.invalid, (std::vector<std::string>{"x;y@example.org"}));
  EXPECT_EQ(parse_share_addresses(" ,\n, "), ShareAddresses{});
}

TEST(Timestamps, ReadTextsAndNumbers) {
  struct Case {
    JsonValue value;
    std::optional<std::int64_t> seconds;
  };
  const Case cases[] = {
      {"2024-01-02T03:04:05Z", 1704164645},
      {"2024-01-02T03:04:05+02:30", 1704155645},
      {"2024-01-02T03:04:05-01:00", 1704164645 + 3600},
      {"2024-01-02 03:04:05", 1704164645},
      {"2024/01/02T03:04:05z", 1704164645},
      {"  2024-01-02T03:04:05.123456Z\n", 1704164645},
      {"2024-01-02T03:04:05.5+01:00[Europe/Paris]", 1704164645 - 3600},
      {"1970-13-01T00:00:00Z", 365 * 86400},  // month 13: January of the next year
      {"1970-03-00T00:00:00Z", 58 * 86400},   // day 0: the last day of February
      {"1970-01-01T00:00:-1Z", -1},           // a sign and one digit fill a field
      {"2024-01-02", std::nullopt},
      {"2024-01-02T03:04Z", std::nullopt},
      {"2024-01-02T03:04:05+0100", std::nullopt},
      {"2024-01-02T03:04:05 UTC", std::nullopt},
      {"2024-0a-02T03:04:05Z", std::nullopt},
      {"", std::nullopt},
      {JsonValue(1704164645), 1704164645},
      {JsonValue(-5), -5},
      {JsonValue::number("1.9", false), 1},
      {JsonValue::number("-1.9", false), -1},
      {JsonValue::number("1e3", false), 1000},
      {JsonValue::number("18446744073709551615", true), INT64_MAX},
      {JsonValue::number("-1e300", false), INT64_MIN},
      {JsonValue::number("-9223372036854775809", true), INT64_MIN},
      {JsonValue::number("-1e19", false), INT64_MIN},
      {JsonValue::number("1e400", false), std::nullopt},
      {JsonValue::number("-1e400", false), std::nullopt},
      {JsonValue(true), std::nullopt},
      {JsonValue(), std::nullopt},
      {JsonValue::array(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::to_json(c.value));
    EXPECT_EQ(parse_timestamp(c.value), c.seconds);
  }
}

TEST(SmallRules, PersonLabelDigitsAndLeadingNumbers) {
  const auto label = [](std::string_view invited_by) {
    PendingMemberInvitation invitation;
    invitation.invited_by = *base::parse_json(invited_by);
    return person_label(invitation);
  };
  EXPECT_EQ(label(R"("Ann")"), "Ann");
  EXPECT_EQ(label(R"("")"), "");
  EXPECT_EQ(label(R"({"name":null,"email":"ann@example.org"})"), "ann@example.org");
  EXPECT_EQ(label(R"({"name":"Ann","email":"ann@example.org"})"), "Ann");
  EXPECT_EQ(label(R"({"name":5})"), std::nullopt);
  EXPECT_EQ(label("42"), std::nullopt);

  EXPECT_EQ(digits_only("123 456"), "123456");
  EXPECT_EQ(digits_only("12-3a4\u0665\uFF15"), "1234");
  EXPECT_EQ(strip_leading_number("05.123Z"), "Z");
  EXPECT_EQ(strip_leading_number("Z05"), "Z05");
}

}  // namespace
}  // namespace orvanta::service
