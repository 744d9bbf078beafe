// Small pure rules on texts and JSON values shared by the service client and
// its callers. None keeps state or fails: each gives a value, a yes or no,
// or nothing. White space is the Unicode White_Space property.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/json.h"
#include "desktop/core/src/service/records.h"

namespace orvanta::service {

// Trims white space and lower-cases the ASCII letters; every other
// character, non-ASCII letters included, is kept.
std::string normalize_email(std::string_view text);

// On a normalised address: at most 320 bytes; a non-empty local part before
// the first "@"; a domain after it that holds a "." and whose labels between
// dots are all non-empty; every character of both parts printable ASCII
// ("!" to "~") other than '"', ',', ';', '<', '>' and '@'.
bool is_valid_email(std::string_view email);

struct ShareAddresses {
  std::vector<std::string> valid;
  std::vector<std::string> invalid;
  friend bool operator==(const ShareAddresses&, const ShareAddresses&) = default;
};

// Splits a typed list at white space and ",", skipping empty runs (";" is
// not a separator); each run is normalised and sorted into the valid or
// the invalid list, once, in the order of first appearance. No limit on the
// count here.
ShareAddresses parse_share_addresses(std::string_view text);

// A time stamp of the service as Unix seconds:
//   - a number: an integer as it is (saturating beyond the signed 64-bit
//     range), a number with a fraction truncated toward zero (saturating),
//     none for a number beyond a double's range (1e400);
//   - a string, trimmed: "YYYY?MM?DD?hh?mm?ss" by byte positions (any one
//     byte between fields; each field all digits, or a sign and digits,
//     filling its width), then any run of digits and "." (fractions), then
//     nothing or "Z"/"z" (UTC), or an offset "+hh?mm" / "-hh?mm" (anything
//     after it is ignored). Fields out of range carry over arithmetically
//     (month 13 is January of the next year);
//   - anything else, or a string that does not fit: none.
std::optional<std::int64_t> parse_timestamp(const base::JsonValue& value);

// Who sent a pending invitation: `invited_by` as a string; of an object, its
// "name" when a string, else its "email" when a string; otherwise none.
std::optional<std::string> person_label(const PendingMemberInvitation& invitation);

// The ASCII digits 0-9 of `text`, in order; everything else is dropped.
std::string digits_only(std::string_view text);

// `text` after its leading run of ASCII digits and "." characters.
std::string_view strip_leading_number(std::string_view text);

}  // namespace orvanta::service
