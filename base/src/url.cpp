#include "url.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>
#include <optional>

#include "base/src/ascii.h"

namespace orvanta::base {
namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct TextDeleter {
  void operator()(char* s) const { curl_free(s); }
};

// The part's text, or none when the URL does not have it.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || raw == nullptr) return std::nullopt;
  std::unique_ptr<char, TextDeleter> owned(raw);
  return std::string(raw);
}

}  // namespace

Result<ParsedUrl> parse_url(std::string_view text) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return fail("Cannot create a URL parser");
  const std::string copy(text);
  const CURLUcode code =
      curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) return fail(curl_url_strerror(code));

  ParsedUrl parsed;
  parsed.scheme = ascii_lower(part(url.get(), CURLUPART_SCHEME).value_or(""));
  std::string host = ascii_lower(part(url.get(), CURLUPART_HOST).value_or(""));
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  if (parsed.scheme.empty() || host.empty()) return fail("No host part in the URL");
  parsed.host = std::move(host);
  parsed.has_credentials = !part(url.get(), CURLUPART_USER).value_or("").empty() ||
                           !part(url.get(), CURLUPART_PASSWORD).value_or("").empty();
  // An empty query or fragment counts as present; after the scheme, '?' and
  // '#' can only start them.
  parsed.has_query = copy.find('?') != std::string::npos;
  parsed.has_fragment = copy.find('#') != std::string::npos;
  return parsed;
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost") return true;
  const std::string copy(host);
  in_addr v4{};
  if (inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, copy.c_str(), &v6) == 1) {
    return IN6_IS_ADDR_LOOPBACK(&v6);
  }
  return false;
}

bool plain_http_allowed(const ParsedUrl& url, bool allow_http) {
  return allow_http && url.scheme == "http" && is_loopback_host(url.host);
}

}  // namespace orvanta::base
