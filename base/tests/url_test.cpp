// Which hosts count as this computer's loopback interface.
#include "base/src/url.h"

#include <gtest/gtest.h>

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

// Cases of the URL Standard's reading of an address before parsing.
TEST(BrowserAddress, DropsWhatABrowserDropsAndTurnsBackslashes) {
  struct Case {
    std::string given;
    std::string read;
  };
  const Case cases[] = {
      {"  https://example.org/a.png  ", "https://example.org/a.png"},
      {std::string("\0\x01\x1f https://example.org/ \x1f\0", 27), "https://example.org/"},
      {"https://example.org/\x7f", "https://example.org/\x7f"},  // DEL is no C0 control
      {"\thttps://exa\nmple.org/po\rster.png\n", "https://example.org/poster.png"},
      {"https://example.org/a b", "https://example.org/a b"},  // inner spaces stay
      {"https:\\\\example.org\\posters\\a.png", "https://example.org/posters/a.png"},
      {"HTTP:\\\\example.org\\a", "HTTP://example.org/a"},
      {"https://example.org/a\\b?c\\d#e\\f", "https://example.org/a/b?c\\d#e\\f"},
      {"https://example.org/a#b\\c?d", "https://example.org/a#b\\c?d"},
      {"ftp:\\\\example.org\\a", "ftp:\\\\example.org\\a"},  // not a web scheme
      {"example.org\\a", "example.org\\a"},
      {" \t\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(browser_address(c.given), c.read);
  }
}

}  // namespace
}  // namespace orvanta::base
