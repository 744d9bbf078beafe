#include "base/src/failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace orvanta::base {
namespace {

struct Refused {
  int status;
  std::string text() const { return "refused " + std::to_string(status); }
};
struct Other {
  std::string text() const { return "other"; }
};

TEST(Failure, KindIsFoundThroughEveryContextLayer) {
  Failure f = Failure::of(Refused{503});
  for (int i = 0; i < 5; ++i) f.wrap("layer " + std::to_string(i));
  ASSERT_NE(f.find<Refused>(), nullptr);
  EXPECT_EQ(f.find<Refused>()->status, 503);
  EXPECT_FALSE(f.is<Other>());
  EXPECT_EQ(f.text(), "layer 4");
}

TEST(Failure, PlainFailureHasNoKind) {
  const Failure f = Failure::message("Invalid DCP XML");
  EXPECT_FALSE(f.is<Refused>());
  EXPECT_EQ(f.text(), "Invalid DCP XML");
}

TEST(Failure, FullTextJoinsOutermostToDeepest) {
  Failure f = Failure::message("Invalid DCP XML").caused_by("syntax error at line 3");
  f.wrap("CPL.xml");
  EXPECT_EQ(f.text(), "CPL.xml");
  EXPECT_EQ(f.full_text(), "CPL.xml: Invalid DCP XML: syntax error at line 3");
  EXPECT_EQ(Failure::message("").wrap("outer").full_text(), "outer: ");
}

TEST(Failure, OsFailureKeepsErrnoAndItsText) {
  const Failure f = Failure::os(ENOENT);
  EXPECT_EQ(f.os_error(), ENOENT);
  EXPECT_EQ(f.text(), "No such file or directory");
}

TEST(Failure, ResultCarriesFailure) {
  auto divide = [](int a, int b) -> Result<int> {
    if (b == 0) return fail("division by zero");
    return a / b;
  };
  EXPECT_EQ(divide(6, 3).value(), 2);
  EXPECT_EQ(divide(1, 0).error().text(), "division by zero");
}

}  // namespace
}  // namespace orvanta::base
