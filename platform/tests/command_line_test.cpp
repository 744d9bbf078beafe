#include "platform/src/command_line.h"

#include <gtest/gtest.h>

#include <string_view>

namespace orvanta::platform {
namespace {

TEST(CommandLineTest, ArgumentsAreCopiedThenWipedInPlace) {
  // The arguments as the kernel lays them out: one block, NUL-separated.
  char block[] = "orvanta-desktop\0orvanta://open?code=123456\0second";
  char* argv[] = {block, block + 16, block + 43, nullptr};
  ASSERT_EQ(std::string_view(argv[1]), "orvanta://open?code=123456");
  std::vector<std::string> taken = take_arguments(3, argv);
  EXPECT_EQ(taken, (std::vector<std::string>{"orvanta://open?code=123456", "second"}));
  EXPECT_EQ(std::string_view(block, 15), "orvanta-desktop");
  // Nothing of the arguments is left in the block.
  EXPECT_EQ(std::string(block + 15, sizeof block - 15), std::string(sizeof block - 15, '\0'));
  EXPECT_TRUE(take_arguments(1, argv).empty());
}

}  // namespace
}  // namespace orvanta::platform
