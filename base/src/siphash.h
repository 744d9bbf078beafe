// SipHash, the keyed 64-bit hash of short byte strings, with a chosen number
// of compression and finalisation rounds. The program uses SipHash-1-3 with a
// zero key to fingerprint what a screen shows; it is no message
// authentication there.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta::base {

// Two 64-bit key halves, read little-endian from 16 key bytes.
struct SipKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
  static SipKey from_bytes(const std::array<std::uint8_t, 16>& bytes);
};

// SipHash-c-d of `bytes` under `key`.
std::uint64_t siphash(int compression_rounds, int finalization_rounds, SipKey key,
                      std::string_view bytes);

// An incremental SipHash-1-3 with the zero key: the bytes given to `add` in
// order hash as one string.
class SipHash13 {
 public:
  void add(std::string_view bytes);
  void add_byte(std::uint8_t byte);
  // 8 bytes, little-endian.
  void add_u64(std::uint64_t value);
  std::uint64_t finish() const;

 private:
  std::string bytes_;
};

}  // namespace orvanta::base
