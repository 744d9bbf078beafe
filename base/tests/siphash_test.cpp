#include "base/src/siphash.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta::base {
namespace {

// The key 00 01 .. 0f and the message 00 01 .. (n-1) of the published
// SipHash-2-4 vectors.
SipKey counting_key() {
  std::array<std::uint8_t, 16> bytes{};
  for (std::uint8_t i = 0; i < 16; ++i) bytes[i] = i;
  return SipKey::from_bytes(bytes);
}
std::string counting_message(std::size_t n) {
  std::string message;
  for (std::size_t i = 0; i < n; ++i) message.push_back(static_cast<char>(i));
  return message;
}

TEST(SipHash, PublishedVectorsOfSipHash24) {
  struct Case {
    std::size_t length;
    std::uint64_t hash;
  } cases[] = {
      {0, 0x726fdb47dd0e0e31ULL},   // no block but the length block
      {8, 0x93f5f5799a932462ULL},   // one whole block
      {15, 0xa129ca6149be45e5ULL},  // the paper's example: a block and 7 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(siphash(2, 4, counting_key(), counting_message(c.length)), c.hash);
  }
}

TEST(SipHash, OneThreeWithZeroKeyGivesTheListScreensKey) {
  SipHash13 hash;
  hash.add("list");
  hash.add_byte(0xFF);
  EXPECT_EQ(hash.finish() & ((std::uint64_t{1} << 53) - 1), 1055783249059888ULL);
  EXPECT_EQ(hash.finish(), siphash(1, 3, SipKey{}, std::string("list\xff", 5)));
}

TEST(SipHash, IntegersAreAddedLittleEndian) {
  SipHash13 incremental;
  incremental.add_u64(0x0102030405060708ULL);
  EXPECT_EQ(incremental.finish(), siphash(1, 3, SipKey{}, "\x08\x07\x06\x05\x04\x03\x02\x01"));
}

}  // namespace
}  // namespace orvanta::base
