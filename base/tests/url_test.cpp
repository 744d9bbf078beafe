// Which hosts count as this computer's loopback interface, and how
// addresses are read.
#include "base/src/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orvanta::base {
namespace {

TEST(LoopbackHost, NamesLocalhostTheWhole127NetworkAndColonColonOne) {
  struct Case {
    const char* host;
    bool loopback;
  };
  const Case cases[] = {
      {"localhost", true},
      {"127.0.0.1", true},
      {"127.255.10.2", true},
      {"128.0.0.1", false},
      {"192.0.2.1", false},
      {"127.0.0", false},
      {"127.0.0.1.5", false},
      {"127.0.0.256", false},
      {"127.0.0.01", false},  // leading zeros are not read as decimal anywhere
      {"127.1", false},
      {"::1", true},
      {"0:0:0:0:0:0:0:1", true},
      {"0000::0001", true},
      {"::0:1", true},
      {"::", false},
      {"::2", false},
      {"1::1", false},
      {"::ffff:127.0.0.1", false},  // a mapped address, not ::1
      {"::1::", false},
      {":::1", false},
      {"0:0:0:0:0:0:0:0:1", false},
      {"00000::1", false},
      {"::g", false},
      {"localhost.example", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(is_loopback_host(c.host), c.loopback);
  }
}

// What a browser drops around and inside an address before reading it.
TEST(BrowserAddress, DropsWhatABrowserDropsAndTurnsBackslashes) {
  struct Case {
    std::string given;
    std::optional<std::string> read;
  };
  const Case cases[] = {
      {"  https://example.org/a.png  ", "https://example.org/a.png"},
      {std::string("\0\x01\x1f https://example.org/ \x1f\0", 27), "https://example.org/"},
      {"https://example.org/\x7f", "https://example.org/%7F"},  // DEL is no C0 control
      {"\thttps://exa\nmple.org/po\rster.png\n", "https://example.org/poster.png"},
      {"https://example.org/a b", "https://example.org/a%20b"},  // inner spaces stay, encoded
      {"https:\\\\example.org\\posters\\a.png", "https://example.org/posters/a.png"},
      {"HTTP:\\\\example.org\\a", "http://example.org/a"},
      {"https://example.org/a\\b?c\\d#e\\f", "https://example.org/a/b?c\\d#e\\f"},
      {"https://example.org/a#b\\c?d", "https://example.org/a#b\\c?d"},
      {"ftp:\\\\example.org\\a", "ftp://example.org/a"},
      {"example.org\\a", std::nullopt},  // no scheme
      {" \t\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(browser_address(c.given), c.read);
  }
}

// Absolute addresses of the web's schemes as the URL Standard's parser reads
// and writes them back: its percent-encode sets, part by part, and the
// special schemes' rules for slashes, hosts, ports and dot segments.
TEST(BrowserAddress, ReadsAsTheUrlStandardsParser) {
  struct Case {
    std::string given;
    std::optional<std::string> read;
  };
  const Case cases[] = {
      // Slashes after a special scheme: none, one, three, either way.
      {"http:example.com/a", "http://example.com/a"},
      {"http:example.com", "http://example.com/"},
      {"https:/example.com/", "https://example.com/"},
      {"http:///example.com/", "http://example.com/"},
      {"http:\\/\\/example.com/", "http://example.com/"},
      {"http://example.com", "http://example.com/"},
      {"HTTPS://EXAMPLE.COM/A", "https://example.com/A"},
      // Ports: the scheme's default dropped, empty allowed, out of range refused.
      {"http://example.com:80/", "http://example.com/"},
      {"https://example.com:443/", "https://example.com/"},
      {"http://example.com:443/", "http://example.com:443/"},
      {"https://example.com:0443/", "https://example.com/"},
      {"http://example.com:/a", "http://example.com/a"},
      {"http://example.com:65535/", "http://example.com:65535/"},
      {"http://example.com:65536/", std::nullopt},
      {"http://example.com:8a/", std::nullopt},
      {"http://example.com:-1/", std::nullopt},
      // Hosts.
      {"http://ExAmPlE.CoM./", "http://example.com./"},
      {"http://exa%41mple.com/", "http://exaample.com/"},
      {"http://b\xC3\xBC"
       "cher.example/",
       "http://xn--bcher-kva.example/"},
      {"http://xn--bcher-kva.example/", "http://xn--bcher-kva.example/"},
      {"http://xn--a.example/", std::nullopt},  // no valid Punycode
      {"http://ex ample.com/", std::nullopt},
      {"http://ex%20ample.com/", std::nullopt},
      {"http://ex%2Fample.com/", std::nullopt},
      {"http://exa<mple.com/", std::nullopt},
      {"http://exa^mple.com/", std::nullopt},
      {"http://exa|mple.com/", std::nullopt},
      {"http://exa%mple.com/", std::nullopt},
      {"http://\xFF.com/", std::nullopt},
      {"http:///", std::nullopt},
      {"http://", std::nullopt},
      {"http:", std::nullopt},
      {"http://:80/", std::nullopt},
      {"http://user@/", std::nullopt},
      // IPv4 in every form the parser knows, and what it refuses.
      {"http://127.1/", "http://127.0.0.1/"},
      {"http://0x7f.0.0.1/", "http://127.0.0.1/"},
      {"http://0177.0.0.1/", "http://127.0.0.1/"},
      {"http://2130706433/", "http://127.0.0.1/"},
      {"http://0x7F000001/", "http://127.0.0.1/"},
      {"http://192.168.257/", "http://192.168.1.1/"},
      {"http://1.2.3.4./", "http://1.2.3.4/"},
      {"http://0x/", "http://0.0.0.0/"},
      {"http://256.0.0.1/", std::nullopt},
      {"http://1.2.3.4.5/", std::nullopt},
      {"http://4294967296/", std::nullopt},
      {"http://foo.09/", std::nullopt},
      {"http://1..2/", std::nullopt},
      {"http://1.2.3.09.example/", "http://1.2.3.09.example/"},  // ends in a name
      // IPv6, in its shortest form.
      {"http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080/"},
      {"http://[1:0::]/", "http://[1::]/"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
      {"http://[::ffff:127.0.0.1]/", "http://[::ffff:7f00:1]/"},
      {"http://[ABCD::]/", "http://[abcd::]/"},
      {"http://[::1/", std::nullopt},
      {"http://[::1]x/", std::nullopt},
      {"http://[zz::]/", std::nullopt},
      // Credentials end at the last "@"; empty ones are dropped.
      {"http://user:pass@example.com/", "http://user:pass@example.com/"},
      {"http://a@b@example.com/", "http://a%40b@example.com/"},
      {"http://a b:c d@example.com/", "http://a%20b:c%20d@example.com/"},
      {"http://@example.com/", "http://example.com/"},
      {"http://:@example.com/", "http://example.com/"},
      {"http://:pass@example.com/", "http://:pass@example.com/"},
      // Dot segments, plain or percent-encoded; "\" splits like "/".
      {"http://example.com/a/./b/../c", "http://example.com/a/c"},
      {"http://example.com/a/%2e%2E/b", "http://example.com/b"},
      {"http://example.com/a/.%2e", "http://example.com/"},
      {"http://example.com/a/%2E", "http://example.com/a/"},
      {"http://example.com/../../a", "http://example.com/a"},
      {"http://example.com/a\\..\\b", "http://example.com/b"},
      {"http://example.com/...", "http://example.com/..."},
      {"http://example.com//a", "http://example.com//a"},
      // The path's percent-encode set.
      {"http://example.com/a b", "http://example.com/a%20b"},
      {"http://example.com/\x7f", "http://example.com/%7F"},
      {"http://example.com/\"<>`{}^", "http://example.com/%22%3C%3E%60%7B%7D%5E"},
      {"http://example.com/!$&'()*+,;=:@[]|~", "http://example.com/!$&'()*+,;=:@[]|~"},
      {"http://example.com/\xC3\xA9", "http://example.com/%C3%A9"},
      {"http://example.com/%7e%zz%", "http://example.com/%7e%zz%"},
      // The special query's percent-encode set.
      {"http://example.com/?a b\"'<>`{}^|", "http://example.com/?a%20b%22%27%3C%3E`{}^|"},
      {"http://example.com/?\x7f\xC3\xA9", "http://example.com/?%7F%C3%A9"},
      {"http://example.com/?", "http://example.com/?"},
      {"http://example.com/?a?b/c", "http://example.com/?a?b/c"},
      // The fragment's percent-encode set.
      {"http://example.com/#a b\"<>`", "http://example.com/#a%20b%22%3C%3E%60"},
      {"http://example.com/#\x7f{}'#", "http://example.com/#%7F{}'#"},
      {"http://example.com/#", "http://example.com/#"},
      {"http://example.com/?a#b?c#d", "http://example.com/?a#b?c#d"},
      // Schemes: only those of the web are read here.
      {"ws://example.com:80/", "ws://example.com/"},
      {"wss:example.com", "wss://example.com/"},
      {"ftp://example.com:21/a", "ftp://example.com/a"},
      {"file:///etc/passwd", std::nullopt},
      {"mailto:someone@example.com", std::nullopt},
      {"data:image/png;base64,AAAA", std::nullopt},
      {"1http://example.com/", std::nullopt},
      {"ht tp://example.com/", std::nullopt},
      {"//example.com/a", std::nullopt},
      {"/a", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(browser_address(c.given), c.read);
  }
}

}  // namespace
}  // namespace orvanta::base
