// Parsing absolute URLs, only to judge them: callers keep and join the text
// itself. Failure texts are the parser's own and never quote the URL.
#pragma once

#include <string>
#include <string_view>

#include "base/src/failure.h"

namespace orvanta::base {

struct ParsedUrl {
  std::string scheme;            // lower-cased
  std::string host;              // lower-cased; IPv6 addresses without brackets
  bool has_credentials = false;  // a user name or a password
  // A path segment that a server may resolve as "." or "..", its dots
  // written plainly or percent-encoded (the parser itself resolves only the
  // plain ones).
  bool has_dot_segment = false;
  bool has_query = false;        // '?' present, also when empty
  bool has_fragment = false;     // '#' present, also when empty
};

// Parses `text` as an absolute URL with a host.
Result<ParsedUrl> parse_url(std::string_view text);

// `text` as a browser reads an address before parsing it: without leading
// and trailing C0 control characters and spaces (bytes 0x00 to 0x20),
// without any tab, line feed or carriage return, and, when its scheme is
// http or https (ASCII case ignored), with every "\" before its query and
// fragment read as "/".
std::string browser_address(std::string_view text);

// Whether `host` names this computer's loopback interface: "localhost",
// 127.0.0.0/8 or ::1.
bool is_loopback_host(std::string_view host);

// Whether plain HTTP may be used for `url`: only when the caller allows it
// (tests do) and only towards a loopback host.
bool plain_http_allowed(const ParsedUrl& url, bool allow_http);

}  // namespace orvanta::base
