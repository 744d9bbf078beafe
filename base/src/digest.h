// SHA-1 and MD5 over OpenSSL's EVP interface (which uses the CPU's SHA
// instructions where present).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvanta::base {

using Sha1Digest = std::array<std::uint8_t, 20>;
using Md5Digest = std::array<std::uint8_t, 16>;

// An incremental digest. Not copyable; `finish` may be called once.
class Digest {
 public:
  enum class Algorithm { sha1, md5 };
  explicit Digest(Algorithm algorithm);
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  void update(std::span<const std::byte> bytes);
  void update(std::string_view bytes);

 protected:
  // Writes the digest into `out` (20 or 16 bytes).
  void finish_into(std::uint8_t* out);

 private:
  void* context_;  // EVP_MD_CTX
};

class Sha1 : public Digest {
 public:
  Sha1() : Digest(Algorithm::sha1) {}
  Sha1Digest finish();
};

class Md5 : public Digest {
 public:
  Md5() : Digest(Algorithm::md5) {}
  Md5Digest finish();
};

Sha1Digest sha1(std::string_view bytes);
Md5Digest md5(std::string_view bytes);

// Lower-case hexadecimal form of a digest.
std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace orvanta::base
