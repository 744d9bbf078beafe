#include "base/src/siphash.h"

#include <bit>
#include <string>

namespace orvanta::base {

namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void compress(std::uint64_t block, int rounds) {
    v3 ^= block;
    for (int i = 0; i < rounds; ++i) round();
    v0 ^= block;
  }
};

std::uint64_t load_le(const char* p, std::size_t n) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  }
  return value;
}

}  // namespace

SipKey SipKey::from_bytes(const std::array<std::uint8_t, 16>& bytes) {
  const auto* p = reinterpret_cast<const char*>(bytes.data());
  return SipKey{load_le(p, 8), load_le(p + 8, 8)};
}

std::uint64_t siphash(int compression_rounds, int finalization_rounds, SipKey key,
                      std::string_view bytes) {
  SipState s{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
             key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) {
    s.compress(load_le(bytes.data() + at, 8), compression_rounds);
  }
  // The last block: the remaining bytes and the length's low byte on top.
  const std::uint64_t last =
      load_le(bytes.data() + whole, bytes.size() - whole) |
      (static_cast<std::uint64_t>(bytes.size() & 0xFF) << 56);
  s.compress(last, compression_rounds);
  s.v2 ^= 0xFF;
  for (int i = 0; i < finalization_rounds; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

void SipHash13::add(std::string_view bytes) { bytes_.append(bytes); }

void SipHash13::add_byte(std::uint8_t byte) { bytes_.push_back(static_cast<char>(byte)); }

void SipHash13::add_u64(std::uint64_t value) {
  for (int i = 0; i < 8; ++i) add_byte(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t SipHash13::finish() const { return siphash(1, 3, SipKey{}, bytes_); }

}  // namespace orvanta::base
