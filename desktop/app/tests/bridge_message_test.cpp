#include "desktop/app/src/bridge_message.h"

#include <gtest/gtest.h>

#include "desktop/app/src/command_args.h"

namespace orvanta::app {
namespace {

using namespace std::string_literals;

TEST(BridgeMessageTest, MalformedMessagesAreRefusedWhole) {
  struct Case {
    const char* what;
    std::string message;
    const char* refusal;
  } cases[] = {
      {"NUL after a whole call", "{\"command\":\"sign_out\",\"args\":{}}\0junk"s,
       "malformed call"},
      {"NUL inside", "{\"command\":\"sign_out\"\0,\"args\":{}}"s, "malformed call"},
      {"not JSON", "sign_out", "malformed call"},
      {"not an object", R"(["sign_out",{}])", "malformed call"},
      {"command repeated", R"({"command":"view","args":{},"command":"sign_out"})",
       "malformed call"},
      {"command repeated through an escape",
       R"({"command":"view","args":{},"comm\u0061nd":"sign_out"})", "malformed call"},
      {"args repeated", R"({"command":"view","args":{},"args":{}})", "malformed call"},
      {"argument repeated", R"({"command":"sign_in","args":{"email":"a@b","email":"c@d"}})",
       "malformed call"},
      {"no command", R"({"args":{}})", "malformed call"},
      {"command not text", R"({"command":1,"args":{}})", "malformed call"},
      {"no args", R"({"command":"view"})", "malformed call"},
      {"too long", R"({"command":"save_note","args":{"note":")" +
                       std::string(kMaxBridgeMessageBytes, 'a') + R"("}})",
       "call too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto call = read_bridge_message(c.message);
    ASSERT_FALSE(call.has_value());
    EXPECT_EQ(call.error(), c.refusal);
  }
}

TEST(BridgeMessageTest, UnreadMembersMayHoldAnything) {
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  struct Case {
    const char* what;
    std::string message;
  } cases[] = {
      {"a number beyond a double", R"({"command":"sign_in","args":{"email":"a@b","x":1e400}})"},
      {"a negative one", R"({"command":"sign_in","args":{"email":"a@b","x":[-1e400]}})"},
      {"an integer of 400 digits",
       R"({"command":"sign_in","args":{"email":"a@b","x":)" + std::string(400, '9') + "}}"},
      {"deep nesting", R"({"command":"sign_in","args":{"email":"a@b","x":)" + deep + "}}"},
      {"deep nesting beside the call", R"({"command":"sign_in","args":{"email":"a@b"},"y":)" +
                                           deep + "}"},
      {"repeated keys inside", R"({"command":"sign_in","args":{"email":"a@b","x":{"k":1,"k":2}}})"},
      {"a text that looks like a number", R"({"command":"sign_in","args":{"email":"1e400"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto call = read_bridge_message(c.message);
    ASSERT_TRUE(call.has_value()) << call.error();
    EXPECT_EQ(call->command, "sign_in");
    auto email = read_argument(call->arguments, {"email", ArgType::text});
    ASSERT_TRUE(email.has_value());
    EXPECT_TRUE(std::get<std::string>(*email) == "a@b" || std::get<std::string>(*email) == "1e400");
  }
}

TEST(BridgeMessageTest, ReadArgumentsHoldingHugeNumbersOrDepthAreRefusedByTheirType) {
  struct Case {
    const char* what;
    std::string arguments;
    ArgSpec spec;
  } cases[] = {
      {"huge decimal", R"({"expiresAt":1e400})", {"expiresAt", ArgType::optional_whole}},
      {"huge integer", R"({"expiresAt":)" + std::string(400, '9') + "}",
       {"expiresAt", ArgType::optional_whole}},
      {"nested tab", R"({"tab":{"uploads":[[[]]]}})", {"tab", ArgType::tab}},
      {"huge number as text", R"({"email":-1e400})", {"email", ArgType::text}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto call = read_bridge_message(R"({"command":"x","args":)" + c.arguments + "}");
    ASSERT_TRUE(call.has_value()) << call.error();
    EXPECT_FALSE(read_argument(call->arguments, c.spec).has_value());
  }
}

}  // namespace
}  // namespace orvanta::app
