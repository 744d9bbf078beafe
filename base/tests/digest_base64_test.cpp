#include <gtest/gtest.h>

#include <string>

#include "base/src/base64.h"
#include "base/src/digest.h"

namespace orvanta::base {
namespace {

TEST(Digest, PublishedVectors) {
  struct Case {
    std::string input, sha1, md5;
  };
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d", "900150983cd24fb0d6963f7d28e17f72"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "8215ef0796a20bcaaae116d3876c664a"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
       "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    EXPECT_EQ(to_hex(sha1(c.input)), c.sha1);
    EXPECT_EQ(to_hex(md5(c.input)), c.md5);
  }
}

TEST(Digest, IncrementalEqualsOneShot) {
  Sha1 d;
  d.update("ab");
  d.update("");
  d.update("c");
  EXPECT_EQ(d.finish(), sha1("abc"));
}

TEST(Base64, RfcVectorsRoundTrip) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe", "//4="},
  };
  for (const auto& [plain, encoded] : cases) {
    SCOPED_TRACE(encoded);
    EXPECT_EQ(base64_encode(plain), encoded);
    auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, plain);
  }
}

TEST(Base64, StrictDecodingRefuses) {
  const char* bad[] = {
      "Zg",        // padding missing
      "Zg=",       // short padding
      "Zh==",      // non-zero unused bits
      "Zm9=",      // non-zero unused bits (one pad)
      "Zm 9v",     // white space
      "Zm9v\n",    // line break
      "Zm9-",      // URL alphabet
      "Z===",      // too much padding
      "=Zm9",      // padding first
      "Zg==Zg==",  // padding inside
      "AAAA====",  // padding block
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(base64_decode(text).has_value());
  }
}

TEST(Base64, Sha1DigestIs28CharactersEndingInPadding) {
  const std::string text = base64_encode(sha1("reel"));
  EXPECT_EQ(text.size(), 28u);
  EXPECT_EQ(text.back(), '=');
  EXPECT_EQ(base64_decode(text)->size(), 20u);
}

}  // namespace
}  // namespace orvanta::base
