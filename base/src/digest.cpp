#include "digest.h"

#include <openssl/evp.h>

#include <string>

#include "check.h"

namespace orvanta::base {

Digest::Digest(Algorithm algorithm) : context_(EVP_MD_CTX_new()) {
  ORVANTA_CHECK(context_ != nullptr);
  const EVP_MD* md = algorithm == Algorithm::sha1 ? EVP_sha1() : EVP_md5();
  ORVANTA_CHECK(EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_), md, nullptr) == 1);
}

Digest::~Digest() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_)); }

void Digest::update(std::span<const std::byte> bytes) {
  ORVANTA_CHECK(EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size()) ==
                1);
}

void Digest::update(std::string_view bytes) { update(std::as_bytes(std::span(bytes))); }

void Digest::finish_into(std::uint8_t* out) {
  unsigned int length = 0;
  ORVANTA_CHECK(EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), out, &length) == 1);
}

Sha1Digest Sha1::finish() {
  Sha1Digest out{};
  finish_into(out.data());
  return out;
}

Md5Digest Md5::finish() {
  Md5Digest out{};
  finish_into(out.data());
  return out;
}

Sha1Digest sha1(std::string_view bytes) {
  Sha1 d;
  d.update(bytes);
  return d.finish();
}

Md5Digest md5(std::string_view bytes) {
  Md5 d;
  d.update(bytes);
  return d.finish();
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

}  // namespace orvanta::base
