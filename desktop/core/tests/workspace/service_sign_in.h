// Signs a harness's workspace in at the loopback reference service, the way
// a person does: the e-mail, then the code the service mailed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desktop/core/tests/workspace/workspace_harness.h"
#include "testing/src/reference_service.h"

namespace orvanta::workspace {

// Starts the workspace and signs it in as `email` (an account of `service`),
// then applies the lists that the sign-in asked for.
inline void start_signed_in(WorkspaceHarness& h, testing::ReferenceService& service,
                            const std::string& email) {
  h.start();
  h.act([&](Workspace& w) { w.sign_in(email); });
  h.settle();
  const auto code = service.sign_in_code(email);
  ASSERT_TRUE(code);
  h.act([&](Workspace& w) { w.verify_code(*code); });
  h.settle();  // signed in: the lists are asked for
  h.settle();
  ASSERT_TRUE(h.act([](Workspace& w) { return w.client().is_signed_in(); }));
}

inline constexpr const char* kAlice = "alice@orvanta.example";

// A reference service with the account kAlice, and a workspace signed in
// there as kAlice with its first lists applied.
class SignedInAtTheService : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = testing::ReferenceService::start();
    ASSERT_TRUE(started) << started.error().full_text();
    service = std::move(*started);
    service->add_account({kAlice, "Alice", "en"});
    h = std::make_unique<WorkspaceHarness>(
        HarnessOptions{.service_url = service->central_url(),
                       .system_language = text::Language::en,
                       .session_environment = session_environment});
    ASSERT_NO_FATAL_FAILURE(start_signed_in(*h, *service, kAlice));
  }

  // The transfer sessions' engine; the default is the real one.
  session::SessionEnvironment session_environment;
  std::unique_ptr<testing::ReferenceService> service;
  std::unique_ptr<WorkspaceHarness> h;
};

}  // namespace orvanta::workspace
