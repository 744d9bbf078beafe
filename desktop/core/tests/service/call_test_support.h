// A signed-in client against the reference service, for the tests of the
// account and delivery calls.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/src/service/service_client.h"
#include "desktop/core/tests/service/service_test_support.h"
#include "platform/src/secret_store.h"
#include "testing/src/reference_service.h"
#include "testing/src/temp_dir.h"

namespace orvanta::service {

// A client of its own data folder and credential store, signed in as
// `account` through tokens that stay valid for the whole test.
class SignedInClient {
 public:
  SignedInClient(const testing::ReferenceService& service, const testing::AccountHandle& account,
                 const std::string& email)
      : secrets_(std::make_shared<platform::MemorySecretStore>()),
        client_(std::make_unique<ServiceClient>(folder_.path(), service.central_url(),
                                                "Orvanta test", secrets_, true)) {
    Tokens tokens;
    tokens.access_token = account.access_token;
    tokens.access_expires_at = JsonValue(4102444800);
    tokens.refresh_token = "refresh-" + account.account_id;
    tokens.account = Profile{account.account_id, email, std::nullopt, std::nullopt};
    client_->store_tokens(tokens);
  }

  ServiceClient& operator*() { return *client_; }
  ServiceClient* operator->() { return client_.get(); }

 private:
  testing::TempDir folder_;
  std::shared_ptr<platform::MemorySecretStore> secrets_;
  std::unique_ptr<ServiceClient> client_;
};

class CallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = testing::ReferenceService::start();
    ASSERT_TRUE(started) << started.error().full_text();
    service = std::move(*started);
    alice = service->add_account({"alice@orvanta.example", "Alice", "fr", "alice-token"});
    client = std::make_unique<SignedInClient>(*service, alice, "alice@orvanta.example");
  }

  // The requests the central service has seen since the last call of this.
  std::vector<testing::RecordedRequest> take_requests() {
    auto seen = service->requests();
    service->clear_requests();
    return seen;
  }

  // Answers the next token refresh with tokens for `account` (the reference
  // service's sign-in is not part of these tests).
  void script_refresh(const testing::AccountHandle& account, const std::string& email) {
    const std::string tokens =
        R"({"access_token":")" + account.access_token +
        R"(","access_expires_at":4102444800,"refresh_token":"next","account":{"id":")" +
        account.account_id + R"(","email":")" + email + R"("}})";
    service->add_fault(testing::Endpoint::unknown,
                       testing::Fault::answer_body(200, tokens).on_path("/v1/auth/refresh"));
  }

  std::unique_ptr<testing::ReferenceService> service;
  testing::AccountHandle alice;
  std::unique_ptr<SignedInClient> client;
};

// The error of a call's result, or none on success.
template <class T>
std::optional<ServiceError> error_of(const ServiceResult<T>& result) {
  if (result) return std::nullopt;
  return result.error();
}

// One call and the request it must make.
struct ExpectedRequest {
  const char* name;
  std::function<bool()> call;  // true on success
  std::string method;
  std::string path;
  std::string body;  // exact bytes; empty: no body
};

// Runs each call in order and compares the one request it made.
inline void expect_requests(const std::vector<ExpectedRequest>& rows,
                            testing::ReferenceService& service) {
  for (const ExpectedRequest& row : rows) {
    SCOPED_TRACE(row.name);
    service.clear_requests();
    EXPECT_TRUE(row.call());
    const auto seen = service.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, row.method);
    EXPECT_EQ(seen[0].path, row.path);
    EXPECT_EQ(seen[0].body, row.body);
    EXPECT_EQ(seen[0].header("Content-Type").value_or(""),
              row.body.empty() ? "" : "application/json");
  }
}

}  // namespace orvanta::service
