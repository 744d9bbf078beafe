// Unicode helpers over ICU. Every text is UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanta::base {

// True when `text` is well-formed UTF-8 (no surrogates, no overlongs).
bool is_valid_utf8(std::string_view text);

// The UTF-8 sequence at the start of `text` (not empty). A well-formed
// sequence (no surrogates, no overlongs, nothing above U+10FFFF) is `valid`
// and `length` bytes long. Otherwise `length` is the longest start that could
// still have become a sequence, at least one byte: the unit that one U+FFFD
// stands for when broken text is replaced by maximal subparts. Callers that
// replace byte by byte skip one byte instead.
struct Utf8Sequence {
  std::size_t length = 0;
  bool valid = false;
};
Utf8Sequence read_utf8_sequence(std::string_view text);

// NFC check and normalisation. Invalid UTF-8 is never NFC; `to_nfc`
// returns nothing for it.
bool is_nfc(std::string_view text);
std::optional<std::string> to_nfc(std::string_view text);

// Removes leading and trailing code points with the White_Space property.
// Invalid UTF-8 is left as it is.
std::string_view trim_white_space(std::string_view text);

// Full (context-free, locale-independent) case mappings, e.g. "ß" upper
// case is "SS". Invalid UTF-8 is returned unchanged.
std::string to_lower_full(std::string_view text);
std::string to_upper_full(std::string_view text);
// Full case folding, for comparisons that ignore case.
std::string case_fold_full(std::string_view text);

// Character classes of single code points.
bool is_white_space(char32_t c);
bool is_letter(char32_t c);         // general category L*
bool is_decimal_digit(char32_t c);  // general category Nd
// The Alphabetic property, or general category Nd, Nl or No.
bool is_alphanumeric(char32_t c);

// Decodes `text` into code points; nothing for invalid UTF-8.
std::optional<std::u32string> decode_utf8(std::string_view text);
// Encodes code points as UTF-8; those UTF-8 cannot hold (surrogates, values
// above U+10FFFF) are left out.
std::string encode_utf8(std::u32string_view text);

}  // namespace orvanta::base
