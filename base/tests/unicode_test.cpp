#include "base/src/unicode.h"

#include <gtest/gtest.h>

namespace orvanta::base {
namespace {

TEST(Unicode, Utf8Validity) {
  EXPECT_TRUE(is_valid_utf8("plain é 日本"));
  EXPECT_FALSE(is_valid_utf8("\xc3"));          // truncated
  EXPECT_FALSE(is_valid_utf8("\xc0\xaf"));      // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));  // surrogate
  EXPECT_FALSE(is_valid_utf8("\xff"));
}

TEST(Unicode, ReadsOneSequenceOrTheBrokenStartOfOne) {
  struct Case {
    const char* text;
    std::size_t length;
    bool valid;
  };
  const Case cases[] = {
      {"a\xc3\xa9", 1, true},
      {"\xc3\xa9z", 2, true},
      {"\xe6\x97\xa5", 3, true},
      {"\xf0\x9f\x98\x80", 4, true},
      {"\xc3", 1, false},       // cut short
      {"\xe6\x97z", 2, false},  // a start that could have become a sequence
      {"\xf0\x9f\x98", 3, false},
      {"\xc0\xaf", 1, false},          // overlong lead
      {"\xe0\x80\x80", 1, false},      // overlong three-byte form
      {"\xed\xa0\x80", 1, false},      // surrogate
      {"\xf4\x90\x80\x80", 1, false},  // above U+10FFFF
      {"\x80", 1, false},              // continuation byte alone
      {"\xff", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Utf8Sequence sequence = read_utf8_sequence(c.text);
    EXPECT_EQ(sequence.length, c.length);
    EXPECT_EQ(sequence.valid, c.valid);
  }
}

TEST(Unicode, Nfc) {
  EXPECT_TRUE(is_nfc("caf\xc3\xa9"));    // precomposed é
  EXPECT_FALSE(is_nfc("cafe\xcc\x81"));  // e + combining acute
  EXPECT_EQ(to_nfc("cafe\xcc\x81"), "caf\xc3\xa9");
  EXPECT_FALSE(is_nfc("\xff"));
  EXPECT_FALSE(to_nfc("\xff").has_value());
}

TEST(Unicode, TrimWhiteSpace) {
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"},
      {"\t\n\r x \xc2\xa0", "x"},          // NBSP is White_Space
      {"\xe3\x80\x80x\xe2\x80\xa8", "x"},  // ideographic space, line separator
      {"\xef\xbb\xbfx", "\xef\xbb\xbfx"},  // BOM is not White_Space
      {"   ", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(trim_white_space(in), out);
  }
}

TEST(Unicode, FullCaseMapping) {
  EXPECT_EQ(to_upper_full("stra\xc3\x9f"
                          "e"),
            "STRASSE");
  EXPECT_EQ(to_lower_full("\xc3\x89T\xc3\x89"), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(case_fold_full("Stra\xc3\x9f"
                           "e"),
            case_fold_full("STRASSE"));
  EXPECT_EQ(to_lower_full("\xff"), "\xff");
}

TEST(Unicode, CharacterClasses) {
  EXPECT_TRUE(is_letter(U'a'));
  EXPECT_TRUE(is_letter(U'\u00e9'));
  EXPECT_TRUE(is_letter(U'\u65e5'));
  EXPECT_FALSE(is_letter(U'1'));
  EXPECT_TRUE(is_decimal_digit(U'7'));
  EXPECT_TRUE(is_decimal_digit(U'\u0663'));  // Arabic-Indic three
  EXPECT_FALSE(is_decimal_digit(U'\u00bd'));
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_FALSE(is_white_space(U'\ufeff'));
  EXPECT_TRUE(is_alphanumeric(U'\u0345'));  // combining iota: Alphabetic, not a letter
  EXPECT_TRUE(is_alphanumeric(U'\u2163'));  // Roman numeral four: Nl
  EXPECT_TRUE(is_alphanumeric(U'\u00bd'));  // one half: No
  EXPECT_FALSE(is_alphanumeric(U'('));
  EXPECT_FALSE(is_alphanumeric(U'*'));
}

TEST(Unicode, DecodeEncodeRoundTrip) {
  const std::string text = "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x8e\xac";
  auto decoded = decode_utf8(text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->size(), 4u);
  EXPECT_EQ(encode_utf8(*decoded), text);
}

}  // namespace
}  // namespace orvanta::base
