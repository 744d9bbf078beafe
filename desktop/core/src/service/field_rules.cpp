#include "field_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "base/src/ascii.h"
#include "base/src/unicode.h"

namespace orvanta::service {
namespace {

using base::JsonValue;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

bool email_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 33 || u > 126) return false;
  return c != '"' && c != ',' && c != ';' && c != '<' && c != '>' && c != '@';
}

bool all_email_chars(std::string_view text) { return std::ranges::all_of(text, email_char); }

void push_once(std::vector<std::string>& list, std::string item) {
  if (std::ranges::find(list, item) == list.end()) list.push_back(std::move(item));
}

bool separates_addresses(char32_t c) { return c == U',' || base::is_white_space(c); }

// The runs of `text` between white space and commas, empty ones left out.
// Text that is not UTF-8 is split at ASCII separators only.
std::vector<std::string> split_addresses(std::string_view text) {
  std::vector<std::string> items;
  const auto decoded = base::decode_utf8(text);
  if (!decoded) {
    std::string current;
    for (char c : text) {
      if (static_cast<unsigned char>(c) < 0x80 && separates_addresses(static_cast<char32_t>(c))) {
        if (!current.empty()) items.push_back(std::exchange(current, {}));
      } else {
        current.push_back(c);
      }
    }
    if (!current.empty()) items.push_back(std::move(current));
    return items;
  }
  std::u32string current;
  for (char32_t c : *decoded) {
    if (separates_addresses(c)) {
      if (!current.empty()) items.push_back(base::encode_utf8(std::exchange(current, {})));
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) items.push_back(base::encode_utf8(current));
  return items;
}

// A field of `width` bytes at `pos`: all digits, or a sign and digits.
std::optional<std::int64_t> fixed_field(std::string_view text, std::size_t pos, std::size_t width) {
  if (pos + width > text.size()) return std::nullopt;
  std::string_view field = text.substr(pos, width);
  bool negative = false;
  if (field[0] == '+' || field[0] == '-') {
    negative = field[0] == '-';
    field.remove_prefix(1);
  }
  if (field.empty()) return std::nullopt;
  std::int64_t n = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return negative ? -n : n;
}

// Days from 1970-01-01 to the proleptic Gregorian date, months counted from
// March so that out-of-range months and days carry over.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<std::int64_t> timestamp_from_text(std::string_view text) {
  std::int64_t f[6];
  constexpr std::size_t kPos[6] = {0, 5, 8, 11, 14, 17};
  constexpr std::size_t kWidth[6] = {4, 2, 2, 2, 2, 2};
  for (std::size_t i = 0; i < 6; ++i) {
    auto n = fixed_field(text, kPos[i], kWidth[i]);
    if (!n) return std::nullopt;
    f[i] = *n;
  }
  std::string_view rest = strip_leading_number(text.substr(19));
  std::int64_t offset = 0;
  if (!rest.empty() && rest != "Z" && rest != "z") {
    if (rest[0] != '+' && rest[0] != '-') return std::nullopt;
    const auto hours = fixed_field(rest, 1, 2);
    const auto minutes = fixed_field(rest, 4, 2);
    if (!hours || !minutes) return std::nullopt;
    offset = *hours * 3600 + *minutes * 60;
    if (rest[0] == '-') offset = -offset;
  }
  const std::int64_t days = days_from_civil(f[0], f[1], f[2]);
  return days * 86400 + f[3] * 3600 + f[4] * 60 + f[5] - offset;
}

std::optional<std::int64_t> timestamp_from_number(const JsonValue& value) {
  if (value.type() == JsonValue::Type::integer) {
    if (auto n = value.as_i64()) return *n;
    return value.text().starts_with('-') ? kMin : kMax;
  }
  // A fraction or an exponent: truncated toward zero and held within the
  // signed range. A number beyond a double's range (1e400) tells no time.
  const double d = std::strtod(value.text().c_str(), nullptr);
  if (!std::isfinite(d)) return std::nullopt;
  if (d >= 9223372036854775808.0) return kMax;
  if (d < -9223372036854775808.0) return kMin;
  return static_cast<std::int64_t>(std::trunc(d));
}

}  // namespace

std::string normalize_email(std::string_view text) {
  return base::ascii_lower(base::trim_white_space(text));
}

bool is_valid_email(std::string_view email) {
  if (email.size() > 320) return false;
  const std::size_t at = email.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  if (!all_email_chars(email.substr(0, at))) return false;
  const std::string_view domain = email.substr(at + 1);
  if (domain.find('.') == std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = domain.find('.', start);
    const std::string_view label = domain.substr(start, dot - start);
    if (label.empty() || !all_email_chars(label)) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

ShareAddresses parse_share_addresses(std::string_view text) {
  ShareAddresses out;
  for (const std::string& item : split_addresses(text)) {
    std::string address = normalize_email(item);
    if (is_valid_email(address)) {
      push_once(out.valid, std::move(address));
    } else {
      push_once(out.invalid, std::move(address));
    }
  }
  return out;
}

std::optional<std::int64_t> parse_timestamp(const JsonValue& value) {
  if (value.is_number()) return timestamp_from_number(value);
  if (value.type() != JsonValue::Type::string) return std::nullopt;
  return timestamp_from_text(base::trim_white_space(value.text()));
}

std::optional<std::string> person_label(const PendingMemberInvitation& invitation) {
  const JsonValue& by = invitation.invited_by;
  if (by.type() == JsonValue::Type::string) return by.text();
  if (by.type() != JsonValue::Type::object) return std::nullopt;
  for (std::string_view key : {"name", "email"}) {
    const JsonValue* member = by.find(key);
    if (member != nullptr && member->type() == JsonValue::Type::string) return member->text();
  }
  return std::nullopt;
}

std::string digits_only(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out.push_back(c);
  }
  return out;
}

std::string_view strip_leading_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
  return text.substr(i);
}

}  // namespace orvanta::service
