// The demo's sign-out tool against a real Secret Service (run under
// testing/tools/with_secret_service.sh).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/app/src/startup.h"
#include "desktop/core/src/service/service_client.h"
#include "platform/src/secret_store.h"
#include "testing/src/child_process.h"

namespace orvanta::app {
namespace {

int run_sign_out() {
  const pid_t pid = orvanta::testing::start_process(ORVANTA_DEMO_SIGN_OUT, {});
  if (pid <= 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The demo program's refresh token goes; the real client's entry, and any
// other program's, stays exactly as it was.
TEST(DemoSignOut, RemovesTheLoopbackBuildsEntryOnly) {
  if (std::getenv("ORVANTA_SECRET_SERVICE") == nullptr) {
    GTEST_SKIP() << "needs a Secret Service: run under testing/tools/with_secret_service.sh";
  }
  const std::string name(service::kRefreshTokenName);
  auto demo = platform::make_credential_store(platform::app_identifier(kLoopbackEnvironment));
  struct Kept {
    std::shared_ptr<platform::SecretStore> store;
    std::string secret;
  } kept[] = {
      {platform::make_credential_store(platform::app_identifier(std::nullopt)),
       "the real client's token \xc3\xa9 "},
      {platform::make_credential_store(platform::app_identifier("staging")), "staging token"},
  };
  for (const Kept& k : kept) ASSERT_TRUE(k.store->set(name, k.secret));
  ASSERT_TRUE(demo->set(name, "the demo's token"));
  ASSERT_TRUE(demo->set("other", "kept"));

  // A second run finds nothing to remove, which is no failure.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(run_sign_out(), 0);
    auto left = demo->get(name);
    ASSERT_TRUE(left) << left.error().full_text();
    EXPECT_EQ(*left, std::nullopt);
    EXPECT_EQ(demo->get("other").value_or(std::nullopt), std::optional<std::string>("kept"));
    for (const Kept& k : kept) {
      auto value = k.store->get(name);
      ASSERT_TRUE(value) << value.error().full_text();
      EXPECT_EQ(*value, std::optional<std::string>(k.secret));
    }
  }
}

}  // namespace
}  // namespace orvanta::app
