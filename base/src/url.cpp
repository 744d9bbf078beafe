#include "url.h"

#include <curl/curl.h>
#include <unicode/bytestream.h>
#include <unicode/idna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/src/ascii.h"
#include "base/src/check.h"
#include "base/src/unicode.h"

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

// An IPv4 address in dotted decimal: four numbers of one to three digits,
// each at most 255, without leading zeros.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
    std::size_t digits = 0;
    unsigned value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[digits] - '0');
      if (++digits > 3) return std::nullopt;
    }
    if (digits == 0 || value > 255 || (digits > 1 && text.front() == '0')) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(value);
    text.remove_prefix(digits);
  }
  if (!text.empty()) return std::nullopt;
  return bytes;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The 16-bit groups of one side of "::" (empty for an empty side), the last
// of which may be an IPv4 address standing for two groups.
std::optional<std::vector<std::uint16_t>> ipv6_groups(std::string_view text, bool last_side) {
  std::vector<std::uint16_t> groups;
  if (text.empty()) return groups;
  while (true) {
    const std::size_t colon = text.find(':');
    const std::string_view group = text.substr(0, colon);
    if (colon == std::string_view::npos && last_side && group.find('.') != group.npos) {
      const auto v4 = parse_ipv4(group);
      if (!v4) return std::nullopt;
      groups.push_back(static_cast<std::uint16_t>(((*v4)[0] << 8) | (*v4)[1]));
      groups.push_back(static_cast<std::uint16_t>(((*v4)[2] << 8) | (*v4)[3]));
      return groups;
    }
    if (group.empty() || group.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : group) {
      const int digit = hex_digit(c);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    groups.push_back(static_cast<std::uint16_t>(value));
    if (colon == std::string_view::npos) return groups;
    text.remove_prefix(colon + 1);
  }
}

// An IPv6 address in text form (no brackets, no zone): eight groups, or
// fewer around one "::".
std::optional<std::array<std::uint8_t, 16>> parse_ipv6(std::string_view text) {
  const std::size_t gap = text.find("::");
  std::optional<std::vector<std::uint16_t>> head;
  std::optional<std::vector<std::uint16_t>> tail;
  if (gap == std::string_view::npos) {
    head = ipv6_groups(text, true);
    tail = std::vector<std::uint16_t>{};
    if (!head || head->size() != 8) return std::nullopt;
  } else {
    if (text.find("::", gap + 1) != std::string_view::npos) return std::nullopt;
    head = ipv6_groups(text.substr(0, gap), false);
    tail = ipv6_groups(text.substr(gap + 2), true);
    if (!head || !tail || head->size() + tail->size() > 7) return std::nullopt;
  }
  std::array<std::uint8_t, 16> bytes{};
  auto put = [&bytes](std::size_t index, std::uint16_t group) {
    bytes[2 * index] = static_cast<std::uint8_t>(group >> 8);
    bytes[2 * index + 1] = static_cast<std::uint8_t>(group & 0xFF);
  };
  for (std::size_t i = 0; i < head->size(); ++i) put(i, (*head)[i]);
  for (std::size_t i = 0; i < tail->size(); ++i) put(8 - tail->size() + i, (*tail)[i]);
  return bytes;
}

// Whether a path segment is "." or "..", its dots written plainly or as
// "%2e" (either case).
bool single_dot(std::string_view segment) {
  return segment == "." || ascii_lower(segment) == "%2e";
}
bool double_dot(std::string_view segment) {
  const std::string lower = ascii_lower(segment);
  return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// Whether a segment of `path` is "." or "..", written plainly or with "%2E"
// (either case) for any of its dots.
bool names_dot_segment(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (single_dot(segment) || double_dot(segment)) return true;
    start = end + 1;
  }
  return false;
}

// ---- Reading an address as a browser does

// `text` without leading and trailing C0 controls and spaces, and without
// any tab, line feed or carriage return.
std::string without_ignored_code_points(std::string_view text) {
  const auto control_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && control_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && control_or_space(text.back())) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// The percent-encode sets of the web's address reader. Each holds every
// byte outside 0x20 to 0x7E (C0 controls, DEL and the bytes of non-ASCII
// characters) and the ASCII characters listed.
enum class EncodeSet : std::uint8_t { fragment, special_query, path, userinfo };

bool encoded_in(EncodeSet set, char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte > 0x7E) return true;
  const auto listed = [c](std::string_view chars) { return chars.find(c) != chars.npos; };
  switch (set) {
    case EncodeSet::fragment:
      return listed(" \"<>`");
    case EncodeSet::special_query:
      return listed(" \"#<>'");
    case EncodeSet::path:
      return listed(" \"#<>?^`{}");
    case EncodeSet::userinfo:
      return listed(" \"#<>?^`{}/:;=@[\\]|");
  }
  return true;
}

void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  for (const char c : text) {
    if (encoded_in(set, c)) {
      append_percent_escape(out, c);
    } else {
      out += c;
    }
  }
}

// The port that a scheme of the web (http, https, ws, wss, ftp) leaves
// unwritten; none for other schemes.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// `text` with each "%" and two hex digits read as that byte.
std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
        hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A part of an IPv4 address written in decimal, octal ("0" first) or hex
// ("0x" first); an empty number after its prefix is 0. Values over 2^32
// are kept as 2^32, which every caller refuses.
std::optional<std::uint64_t> ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    radix = 16;
  } else if (text.size() >= 2 && text[0] == '0') {
    text.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = hex_digit(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    value = std::min<std::uint64_t>(value * radix + static_cast<unsigned>(digit), 1ull << 32);
  }
  return value;
}

// The parts of a host between its dots, a last empty part left out.
std::vector<std::string_view> host_parts(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == host.npos ? host.npos : dot - start));
    if (dot == host.npos) break;
    start = dot + 1;
  }
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  return parts;
}

// Whether a host's last part is a number, which makes the host an IPv4
// address (or no host at all).
bool ends_in_a_number(std::string_view host) {
  const std::string_view last = host_parts(host).back();
  if (last.empty()) return false;
  if (std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return true;
  }
  return ipv4_number(last).has_value();
}

// An IPv4 address in any of the forms the web accepts ("127.1",
// "0x7f.0.0.1", "2130706433"), written back in dotted decimal.
std::optional<std::string> web_ipv4(std::string_view host) {
  const std::vector<std::string_view> parts = host_parts(host);
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const auto number = ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::size_t last_bytes = 5 - numbers.size();
  if (numbers.back() >= (1ull << (8 * last_bytes))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (shift != 24) out += '.';
    out += std::to_string((address >> shift) & 0xFF);
  }
  return out;
}

// An IPv6 address in its shortest form: lower-case groups without leading
// zeros, the first longest run of two or more zero groups written "::".
std::string ipv6_text(const std::array<std::uint8_t, 16>& bytes) {
  std::array<unsigned, 8> groups{};
  for (std::size_t i = 0; i < 8; ++i) groups[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
  std::size_t run_start = 8, run_length = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > run_length) {
      run_start = i;
      run_length = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == run_start) {
      out += i == 0 ? "::" : ":";
      i += run_length - 1;
      continue;
    }
    std::string group;
    for (unsigned value = groups[i]; value != 0 || group.empty(); value >>= 4) {
      group.insert(group.begin(), kHex[value & 0x0F]);
    }
    out += group;
    if (i != 7) out += ':';
  }
  return out;
}

// A host name as the web's address reader maps it (UTS #46 processing,
// nontransitional, with the bidi and joiner checks, without the STD3 and DNS
// length rules): lower-cased, mapped, and its non-ASCII labels written as
// "xn--" Punycode. Nothing for invalid UTF-8, a disallowed code point, a
// broken "xn--" label or an empty result.
std::optional<std::string> domain_to_ascii(std::string_view domain) {
  if (!is_valid_utf8(domain)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  static const icu::IDNA* const idna = icu::IDNA::createUTS46Instance(
      UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, status);
  ORVANTA_CHECK(idna != nullptr);
  std::string out;
  icu::StringByteSink<std::string> sink(&out);
  icu::IDNAInfo info;
  status = U_ZERO_ERROR;
  idna->nameToASCII_UTF8(icu::StringPiece(domain.data(), static_cast<int32_t>(domain.size())), sink,
                         info, status);
  // Lengths and hyphens are the DNS's business, not the reader's.
  constexpr std::uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                     UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                     UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if (U_FAILURE(status) || (info.getErrors() & ~kIgnored) != 0 || out.empty()) {
    return std::nullopt;
  }
  return out;
}

// Code points that no host name may hold.
bool forbidden_in_domain(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F ||
         std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

// The host of a web address, as the address is written back: a domain
// lower-cased and in Punycode, an IPv4 address in dotted decimal, an IPv6
// address in brackets and its shortest form.
std::optional<std::string> web_host(std::string_view text) {
  if (text.starts_with('[')) {
    if (!text.ends_with(']')) return std::nullopt;
    const auto v6 = parse_ipv6(text.substr(1, text.size() - 2));
    if (!v6) return std::nullopt;
    return "[" + ipv6_text(*v6) + "]";
  }
  const std::string decoded = percent_decoded(text);
  const bool ascii = std::all_of(decoded.begin(), decoded.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  bool punycode = false;
  for (const std::string_view label : host_parts(decoded)) {
    punycode = punycode || ascii_lower(label.substr(0, 4)) == "xn--";
  }
  // A plain ASCII name needs no mapping beyond its case.
  const auto domain =
      ascii && !punycode ? std::optional(ascii_lower(decoded)) : domain_to_ascii(decoded);
  if (!domain || domain->empty() ||
      std::any_of(domain->begin(), domain->end(), forbidden_in_domain)) {
    return std::nullopt;
  }
  if (ends_in_a_number(*domain)) return web_ipv4(*domain);
  return domain;
}

// The path of a web address: its segments split at "/" and "\\", "." and
// ".." resolved, each segment percent-encoded; always starting with "/".
std::string web_path(std::string_view text) {
  if (!text.empty() && (text.front() == '/' || text.front() == '\\')) text.remove_prefix(1);
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find_first_of("/\\", start), text.size());
    const std::string_view segment = text.substr(start, end - start);
    const bool last = end == text.size();
    if (double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.emplace_back();
      append_encoded(segments.back(), segment, EncodeSet::path);
    }
    if (last) break;
    start = end + 1;
  }
  std::string out;
  for (const std::string& segment : segments) out += "/" + segment;
  return out;
}

// Reads `text` (already without ignored code points) as the web's address
// reader reads an absolute address of a web scheme, and writes it back.
std::optional<std::string> read_web_address(std::string_view text) {
  // The scheme: a letter, then letters, digits, "+", "-" and ".".
  const auto ascii_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto scheme_char = [&](char c) {
    return ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  };
  const std::size_t colon = text.find(':');
  if (colon == text.npos || colon == 0 || !ascii_letter(text[0]) ||
      !std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), scheme_char)) {
    return std::nullopt;
  }
  const std::string scheme = ascii_lower(text.substr(0, colon));
  const auto scheme_port = default_port(scheme);
  if (!scheme_port) return std::nullopt;
  text.remove_prefix(colon + 1);

  // Any number of slashes, either way, lead to the authority: "http:host",
  // "http:/host" and "http:\\\\host" all name the host.
  while (!text.empty() && (text.front() == '/' || text.front() == '\\')) text.remove_prefix(1);
  const std::size_t authority_end = std::min(text.find_first_of("/\\?#"), text.size());
  std::string_view authority = text.substr(0, authority_end);
  text.remove_prefix(authority_end);

  // Credentials end at the last "@"; the first ":" among them starts the
  // password.
  std::string credentials;
  if (const std::size_t at = authority.rfind('@'); at != authority.npos) {
    const std::string_view userinfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    const std::size_t split = userinfo.find(':');
    std::string user, password;
    append_encoded(user, userinfo.substr(0, split), EncodeSet::userinfo);
    if (split != userinfo.npos) {
      append_encoded(password, userinfo.substr(split + 1), EncodeSet::userinfo);
    }
    if (!user.empty() || !password.empty()) {
      credentials = user + (password.empty() ? "" : ":" + password) + "@";
    }
  }

  // The port follows the first ":" outside brackets.
  std::size_t port_colon = authority.npos;
  bool in_brackets = false;
  for (std::size_t i = 0; i < authority.size() && port_colon == authority.npos; ++i) {
    if (authority[i] == '[') in_brackets = true;
    if (authority[i] == ']') in_brackets = false;
    if (authority[i] == ':' && !in_brackets) port_colon = i;
  }
  const auto host = web_host(authority.substr(0, port_colon));
  if (!host) return std::nullopt;
  std::string port;
  if (port_colon != authority.npos) {
    const std::string_view digits = authority.substr(port_colon + 1);
    std::uint32_t value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = std::min<std::uint32_t>(value * 10 + static_cast<unsigned>(c - '0'), 65536);
    }
    if (value > 65535) return std::nullopt;
    if (!digits.empty() && value != *scheme_port) port = ":" + std::to_string(value);
  }

  const std::size_t path_end = std::min(text.find_first_of("?#"), text.size());
  std::string out =
      scheme + "://" + credentials + *host + port + web_path(text.substr(0, path_end));
  text.remove_prefix(path_end);
  if (text.starts_with('?')) {
    const std::size_t query_end = std::min(text.find('#'), text.size());
    out += '?';
    append_encoded(out, text.substr(1, query_end - 1), EncodeSet::special_query);
    text.remove_prefix(query_end);
  }
  if (text.starts_with('#')) {
    out += '#';
    append_encoded(out, text.substr(1), EncodeSet::fragment);
  }
  return out;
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
  parsed.has_dot_segment = names_dot_segment(part(url.get(), CURLUPART_PATH).value_or(""));
  parsed.has_query = copy.find('?') != std::string::npos;
  parsed.has_fragment = copy.find('#') != std::string::npos;
  return parsed;
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost") return true;
  if (const auto v4 = parse_ipv4(host)) return (*v4)[0] == 127;
  if (const auto v6 = parse_ipv6(host)) {
    // ::1 only: fifteen zero bytes, then 1.
    for (std::size_t i = 0; i < 15; ++i) {
      if ((*v6)[i] != 0) return false;
    }
    return (*v6)[15] == 1;
  }
  return false;
}

bool plain_http_allowed(const ParsedUrl& url, bool allow_http) {
  return allow_http && url.scheme == "http" && is_loopback_host(url.host);
}

void append_percent_escape(std::string& out, char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

std::optional<std::string> browser_address(std::string_view text) {
  return read_web_address(without_ignored_code_points(text));
}

}  // namespace orvanta::base
