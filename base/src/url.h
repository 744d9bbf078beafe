// Parsing absolute URLs, only to judge them: callers keep and join the text
// itself. Failure texts are the parser's own and never quote the URL.
#pragma once

#include <optional>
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
  bool has_query = false;     // '?' present, also when empty
  bool has_fragment = false;  // '#' present, also when empty
};

// Parses `text` as an absolute URL with a host.
Result<ParsedUrl> parse_url(std::string_view text);

// Appends `c` as "%" and its byte in two upper-case hex digits.
void append_percent_escape(std::string& out, char c);

// `text` read as a browser reads an absolute address of a web scheme
// (http, https, ws, wss, ftp) and written back in the form the browser
// requests, or nothing where the browser finds no such address (another
// scheme, no host, a forbidden host character, a bad port or IP address).
// Before reading, leading and trailing C0 controls and spaces and every
// tab, line feed and carriage return are dropped. Then:
//   - any run of "/" and "\" after the scheme's ":" leads to the host
//     ("http:host" and "http:\\host" are "http://host/");
//   - credentials end at the last "@" of the authority;
//   - the host is lower-cased and mapped (non-ASCII labels as "xn--"
//     Punycode, "%" escapes decoded first); a host whose last label is a
//     number is an IPv4 address in any of its forms ("127.1", "0x7f.0.0.1")
//     and is written in dotted decimal; IPv6 addresses keep their brackets
//     and take their shortest form;
//   - the scheme's default port is dropped;
//   - "\" separates path segments like "/", and "." and ".." segments
//     (also written "%2e") are resolved;
//   - bytes are percent-encoded as the browser encodes them: in every part
//     controls, DEL and non-ASCII bytes; in the path also space " # < > ?
//     ^ ` { }; in the query space " # < > '; in the fragment space " < > `;
//     in credentials the path's and / : ; = @ [ \ ] |.
std::optional<std::string> browser_address(std::string_view text);

// Whether `host` names this computer's loopback interface: "localhost",
// 127.0.0.0/8 or ::1.
bool is_loopback_host(std::string_view host);

// Whether plain HTTP may be used for `url`: only when the caller allows it
// (tests do) and only towards a loopback host.
bool plain_http_allowed(const ParsedUrl& url, bool allow_http);

}  // namespace orvanta::base
