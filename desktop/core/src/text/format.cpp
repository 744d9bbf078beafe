#include "desktop/core/src/text/format.h"

#include <charconv>
#include <limits>

#include "desktop/core/src/text/translate.h"

namespace orvanta::text {
namespace {

// Beyond this many decimals a double's exact decimal expansion only has
// zeros left (its smallest subnormal has 1074 binary places).
constexpr unsigned kMaxSignificantDecimals = 1100;

std::string fixed_point(double value, unsigned decimals) {
  const unsigned rendered = decimals < kMaxSignificantDecimals ? decimals : kMaxSignificantDecimals;
  // Integer digits of the largest double, sign, point and the decimals.
  std::string text(std::numeric_limits<double>::max_exponent10 + 4 + rendered, '\0');
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value,
                                          std::chars_format::fixed, static_cast<int>(rendered));
  text.resize(error == std::errc{} ? static_cast<std::size_t>(end - text.data()) : 0);
  text.append(decimals - rendered, '0');
  return text;
}

// The unit of a byte count and the scaled number, per the thresholds on the
// exact count.
struct SizeParts {
  double scaled;
  unsigned decimals;
  std::string_view unit_key;
};

SizeParts size_parts(std::uint64_t bytes, unsigned gb_decimals, unsigned small_decimals) {
  const auto value = static_cast<double>(bytes);
  if (bytes >= 1'000'000'000) return {value / 1e9, gb_decimals, "unit.gb"};
  if (bytes >= 1'000'000) return {value / 1e6, small_decimals, "unit.mb"};
  if (bytes >= 1'000) return {value / 1e3, small_decimals, "unit.kb"};
  return {value, 0, "unit.bytes"};
}

std::string format_size_with(std::uint64_t bytes, unsigned gb_decimals, unsigned small_decimals) {
  // Below 1000 the count is exact as a double and is written without decimals.
  const SizeParts parts = size_parts(bytes, gb_decimals, small_decimals);
  return format_size_value(format_decimal(parts.scaled, parts.decimals), parts.unit_key);
}

struct CivilDate {
  std::int64_t year;
  unsigned month;  // 1-12
  unsigned day;    // 1-31
};

// Days since 1970-01-01 to the proleptic Gregorian date, by eras of 400 years
// (146,097 days) counted from 0000-03-01. Exact over the whole int64 range of
// days that a Unix time in seconds can give.
CivilDate civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719'468;
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const auto day_of_era = static_cast<std::uint64_t>(z - era * 146'097);  // [0, 146096]
  const std::uint64_t year_of_era =
      (day_of_era - day_of_era / 1'460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const std::uint64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);  // [0, 365]
  const std::uint64_t shifted_month = (5 * day_of_year + 2) / 153;             // March = 0
  const auto day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const auto month =
      static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  const std::int64_t year =
      static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

std::int64_t floor_divide(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

}  // namespace

std::string format_decimal(double value, unsigned decimals, std::string_view separator) {
  std::string rendering = fixed_point(value, decimals);
  if (separator == ".") return rendering;
  std::string result;
  result.reserve(rendering.size() + separator.size());
  for (const char c : rendering) {
    if (c == '.') {
      result.append(separator);
    } else {
      result.push_back(c);
    }
  }
  return result;
}

std::string format_decimal(double value, unsigned decimals) {
  return format_decimal(value, decimals, current_text("format.decimal_separator"));
}

std::string format_size_value(std::string_view number_text, std::string_view unit_key) {
  return current_text("unit.size", {{"value", number_text}, {"unit", current_text(unit_key)}});
}

std::string format_size(std::uint64_t bytes) { return format_size_with(bytes, 2, 1); }

std::string format_size_short(std::uint64_t bytes) { return format_size_with(bytes, 1, 0); }

std::string format_rate(double bytes_per_second) {
  return current_text("unit.rate", {{"value", format_decimal(bytes_per_second / 1e6, 1)}});
}

std::string format_sending_progress(std::uint64_t done, std::uint64_t count,
                                    std::uint64_t sent_bytes, std::uint64_t total_bytes) {
  return current_text("transfer.sending",
                      {{"done", done},
                       {"count", count},
                       {"sent", format_decimal(static_cast<double>(sent_bytes) / 1e9, 2)},
                       {"total", format_decimal(static_cast<double>(total_bytes) / 1e9, 2)}});
}

std::string pad_two_digits(std::uint64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 1, '0');
  return text;
}

std::string format_clock(std::uint64_t seconds) {
  return pad_two_digits(seconds / 3600) + ":" + pad_two_digits(seconds / 60 % 60) + ":" +
         pad_two_digits(seconds % 60);
}

std::string format_duration(std::uint64_t seconds) {
  if (seconds < 3600) {
    return current_text("time.minutes",
                        {{"minutes", seconds / 60}, {"seconds", pad_two_digits(seconds % 60)}});
  }
  // Rounded to the nearest minute, as (seconds + 30) / 60 but without adding
  // first, so the largest counts cannot wrap around.
  const std::uint64_t minutes = seconds / 60 + (seconds % 60 >= 30 ? 1 : 0);
  return current_text("time.hours",
                      {{"hours", minutes / 60}, {"minutes", pad_two_digits(minutes % 60)}});
}

std::string format_date(std::int64_t unix_seconds) {
  const CivilDate date = civil_from_days(floor_divide(unix_seconds, 86'400));
  const std::string month_key = "month." + std::to_string(date.month);
  return current_text("format.date",
                      {{"day", date.day}, {"month", current_text(month_key)}, {"year", date.year}});
}

}  // namespace orvanta::text
