#include "desktop/core/src/text/format.h"

#include <gtest/gtest.h>

#include <limits>

#include "desktop/core/src/text/rate_meter.h"
#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::text {
namespace {

using testing::has_table;
using testing::missing_table_reason;
using testing::ScopedLanguage;

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMinI64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMaxI64 = std::numeric_limits<std::int64_t>::max();

TEST(FormatDecimal, RendersFixedPointThenSwapsTheSeparator) {
  struct Case {
    double value;
    unsigned decimals;
    const char* separator;
    const char* expected;
  };
  const Case cases[] = {
      {1.5, 1, ".", "1.5"},
      {1.5, 1, ",", "1,5"},
      {1.5, 1, " dot ", "1 dot 5"},  // a longer separator replaces the point whole
      {1.5, 1, "", "15"},            // so does an empty one
      {1.25, 0, ",", "1"},
      {1.75, 0, ",", "2"},
      {2.5, 0, ".", "2"},  // exact ties go to the even digit
      {3.5, 0, ".", "4"},
      {0.0, 2, ",", "0,00"},
      {999.999, 1, ".", "1000.0"},
      {1234.5678, 2, ",", "1234,57"},  // no grouping of thousands
      {-2.345, 1, ",", "-2,3"},
      {1e20, 1, ".", "100000000000000000000.0"},
      {0.1, 20, ".", "0.10000000000000000555"},  // the double's exact value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(format_decimal(c.value, c.decimals, c.separator), c.expected);
  }
  const std::string largest = format_decimal(std::numeric_limits<double>::max(), 2, ".");
  EXPECT_EQ(largest.size(), 309u + 3u);
  EXPECT_TRUE(largest.starts_with("17976931348623157"));
  EXPECT_TRUE(largest.ends_with(".00"));
  const std::string many = format_decimal(0.5, 1200, ".");
  EXPECT_EQ(many.size(), 2u + 1200u);
  EXPECT_EQ(many.find_first_not_of('0', 3), std::string::npos);
}

// English: every formatter with its boundaries.
class EnglishFormat : public ::testing::Test {
 protected:
  ScopedLanguage english_{Language::en};
};

TEST_F(EnglishFormat, Sizes) {
  struct Case {
    std::uint64_t bytes;
    const char* full;
    const char* short_form;
  };
  const Case cases[] = {
      {0, "0 bytes", "0 bytes"},
      {512, "512 bytes", "512 bytes"},
      {999, "999 bytes", "999 bytes"},
      {1'000, "1.0 kB", "1 kB"},
      {999'499, "999.5 kB", "999 kB"},
      {999'999, "1000.0 kB", "1000 kB"},  // the unit follows the byte count, not the rounding
      {1'000'000, "1.0 MB", "1 MB"},
      {1'500'000, "1.5 MB", "2 MB"},
      {2'400'000, "2.4 MB", "2 MB"},
      {2'600'000, "2.6 MB", "3 MB"},
      {999'999'999, "1000.0 MB", "1000 MB"},
      {1'000'000'000, "1.00 GB", "1.0 GB"},
      {1'234'567'890, "1.23 GB", "1.2 GB"},
      {40'000'000'000, "40.00 GB", "40.0 GB"},
      {kMaxU64, "18446744073.71 GB", "18446744073.7 GB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(format_size(c.bytes), c.full);
    EXPECT_EQ(format_size_short(c.bytes), c.short_form);
  }
  EXPECT_EQ(format_size_value("4", "unit.gb"), "4 GB");
}

TEST_F(EnglishFormat, RatesAndSendingProgress) {
  EXPECT_EQ(format_rate(2'345'678.0), "2.3 MB/s");
  EXPECT_EQ(format_rate(0.0), "0.0 MB/s");
  EXPECT_EQ(format_rate(49'999.0), "0.0 MB/s");
  EXPECT_EQ(format_rate(1e15), "1000000000.0 MB/s");
  EXPECT_EQ(format_sending_progress(3, 12, 1'234'567'890, 40'000'000'000),
            "Sending · 3/12 files · 1.23/40.00 GB");
  EXPECT_EQ(format_sending_progress(0, 0, 0, 0), "Sending · 0/0 files · 0.00/0.00 GB");
  EXPECT_EQ(format_sending_progress(kMaxU64, kMaxU64, 5'000'000, kMaxU64),
            "Sending · 18446744073709551615/18446744073709551615 files · 0.01/18446744073.71 GB");
}

TEST_F(EnglishFormat, Durations) {
  struct Case {
    std::uint64_t seconds;
    const char* expected;
  };
  const Case cases[] = {
      {0, "0 min 00"},
      {59, "0 min 59"},
      {125, "2 min 05"},
      {3599, "59 min 59"},
      {3600, "1 h 00"},
      {3629, "1 h 00"},
      {3630, "1 h 01"},  // rounded to the nearest minute
      {7199, "2 h 00"},
      {86'400, "24 h 00"},
      {360'000, "100 h 00"},
      // The largest counts round without wrapping around to small ones.
      {kMaxU64 - 29, "5124095576030431 h 00"},
      {kMaxU64, "5124095576030431 h 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(format_duration(c.seconds), c.expected);
  }
}

TEST(FormatClock, TwoDigitFieldsWithUnlimitedHours) {
  struct Case {
    std::uint64_t seconds;
    const char* expected;
  };
  const Case cases[] = {
      {0, "00:00:00"},      {59, "00:00:59"},       {5025, "01:23:45"},
      {86'399, "23:59:59"}, {360'000, "100:00:00"}, {kMaxU64, "5124095576030431:00:15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(format_clock(c.seconds), c.expected);
  }
}

TEST_F(EnglishFormat, Dates) {
  struct Case {
    std::int64_t seconds;
    const char* expected;
  };
  const Case cases[] = {
      {0, "January 1, 1970"},
      {-1, "December 31, 1969"},  // days are counted toward minus infinity
      {-86'400, "December 31, 1969"},
      {-86'401, "December 30, 1969"},
      {86'399, "January 1, 1970"},
      {951'782'400, "February 29, 2000"},
      {951'868'800, "March 1, 2000"},
      {4'107'542'400, "March 1, 2100"},  // 2100 is not a leap year
      {1'700'000'000, "November 14, 2023"},
      {-62'135'596'800, "January 1, 1"},
      {-62'135'596'801, "December 31, 0"},
      {kMaxI64, "December 4, 292277026596"},
      {kMinI64, "January 27, -292277022657"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(format_date(c.seconds), c.expected);
  }
}

// The same formatters in each language, with the exact forms of its table.
struct LanguageCase {
  Language language;
  const char* size_1_5_mb;
  const char* size_1_23_gb;
  const char* size_512;
  const char* rate;
  const char* duration_125;
  const char* duration_3630;
  const char* date;
  const char* date_leap;
  const char* size_short_1_2_gb;
  const char* sending;
  const char* remaining_3725;
  const char* remaining_unknown;
};

const LanguageCase kLanguageCases[] = {
    {Language::fr, "1,5 Mo", "1,23 Go", "512 octets", "2,3 Mo/s", "2 min 05", "1 h 01",
     "14 novembre 2023", "29 février 2000", "1,2 Go", "Envoi · 3/12 fichiers · 1,23/40,00 Go",
     "environ 1 h 02 min", "calcul en cours…"},
    {Language::en, "1.5 MB", "1.23 GB", "512 bytes", "2.3 MB/s", "2 min 05", "1 h 01",
     "November 14, 2023", "February 29, 2000", "1.2 GB", "Sending · 3/12 files · 1.23/40.00 GB",
     "about 1 h 02 min", "calculating…"},
    {Language::es, "1,5 MB", "1,23 GB", "512 bytes", "2,3 MB/s", "2 min 05", "1 h 01",
     "14 de noviembre de 2023", "29 de febrero de 2000", "1,2 GB",
     "Enviando · 3/12 archivos · 1,23/40,00 GB", "aprox. 1 h 02 min", "calculando…"},
    {Language::de, "1,5 MB", "1,23 GB", "512 Byte", "2,3 MB/s", "2 Min. 05", "1 Std. 01",
     "14. November 2023", "29. Februar 2000", "1,2 GB", "Senden · 3/12 Dateien · 1,23/40,00 GB",
     "etwa 1 Std. 02 Min.", "wird berechnet…"},
};

void PrintTo(const LanguageCase& c, std::ostream* out) { PrintTo(c.language, out); }

class FormatIn : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(FormatIn, UsesTheLanguagesSeparatorUnitsAndForms) {
  const LanguageCase& c = GetParam();
  if (!has_table(c.language)) GTEST_SKIP() << missing_table_reason(c.language);
  const ScopedLanguage scoped(c.language);
  EXPECT_EQ(format_size(1'500'000), c.size_1_5_mb);
  EXPECT_EQ(format_size(1'234'567'890), c.size_1_23_gb);
  EXPECT_EQ(format_size(512), c.size_512);
  EXPECT_EQ(format_rate(2'345'678.0), c.rate);
  EXPECT_EQ(format_duration(125), c.duration_125);
  EXPECT_EQ(format_duration(3630), c.duration_3630);
  EXPECT_EQ(format_date(1'700'000'000), c.date);
  EXPECT_EQ(format_date(951'782'400), c.date_leap);
  EXPECT_EQ(format_size_short(1'234'567'890), c.size_short_1_2_gb);
  EXPECT_EQ(format_sending_progress(3, 12, 1'234'567'890, 40'000'000'000), c.sending);
  EXPECT_EQ(remaining_time_text(std::chrono::seconds(3725)), c.remaining_3725);
  EXPECT_EQ(remaining_time_text(std::nullopt), c.remaining_unknown);
  EXPECT_EQ(format_clock(5025), "01:23:45");  // the same in every language
}

INSTANTIATE_TEST_SUITE_P(Languages, FormatIn, ::testing::ValuesIn(kLanguageCases),
                         [](const auto& param_info) {
                           return std::string(language_code(param_info.param.language));
                         });

}  // namespace
}  // namespace orvanta::text
