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

}  // namespace
}  // namespace orvanta::base
