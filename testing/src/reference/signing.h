// Signed storage addresses: an HMAC-SHA-256 over what the address allows (the
// method, the path, the expiry and, for an upload, the part's Content-MD5),
// carried in the query as "expires" and "signature". Internal to the
// reference service.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta::testing::reference {

struct SignedRequest {
  std::string_view method;
  std::string_view path;
  std::int64_t expires = 0;
  std::string_view content_md5;  // empty for downloads
};

// The query text "expires=<seconds>&signature=<hex>" for `request`.
std::string signed_query(std::string_view key, const SignedRequest& request);

enum class SignatureCheck { valid, wrong, expired };

// Checks a request's "expires" and "signature" values against what it asks
// for. A signature that does not match is `wrong` whatever the time; a
// matching one is `expired` once `now` is past its expiry.
SignatureCheck check_signature(std::string_view key, SignedRequest request,
                               std::string_view expires_text, std::string_view signature,
                               std::int64_t now);

}  // namespace orvanta::testing::reference
