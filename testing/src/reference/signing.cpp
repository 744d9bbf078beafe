#include "testing/src/reference/signing.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <charconv>

#include "base/src/check.h"
#include "base/src/digest.h"

namespace orvanta::testing::reference {

namespace {

std::string signature_of(std::string_view key, const SignedRequest& request) {
  std::string message;
  message.append(request.method).append("\n");
  message.append(request.path).append("\n");
  message.append(std::to_string(request.expires)).append("\n");
  message.append(request.content_md5);
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> mac{};
  unsigned int length = 0;
  ORVANTA_CHECK(HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                     mac.data(), &length) != nullptr);
  return base::to_hex(std::span<const std::uint8_t>(mac.data(), length));
}

}  // namespace

std::string signed_query(std::string_view key, const SignedRequest& request) {
  return "expires=" + std::to_string(request.expires) + "&signature=" + signature_of(key, request);
}

SignatureCheck check_signature(std::string_view key, SignedRequest request,
                               std::string_view expires_text, std::string_view signature,
                               std::int64_t now) {
  std::int64_t expires = 0;
  const char* end = expires_text.data() + expires_text.size();
  auto parsed = std::from_chars(expires_text.data(), end, expires);
  if (expires_text.empty() || parsed.ec != std::errc{} || parsed.ptr != end) {
    return SignatureCheck::wrong;
  }
  request.expires = expires;
  const std::string expected = signature_of(key, request);
  if (signature.size() != expected.size() ||
      CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0) {
    return SignatureCheck::wrong;
  }
  return now > expires ? SignatureCheck::expired : SignatureCheck::valid;
}

}  // namespace orvanta::testing::reference
