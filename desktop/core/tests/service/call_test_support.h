// Signed-in clients against the reference service, for the tests of the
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
// `email` through the code the service "mailed".
class SignedInClient {
 public:
  SignedInClient(testing::ReferenceService& service, const std::string& email)
      : secrets_(std::make_shared<platform::MemorySecretStore>()),
        client_(std::make_unique<ServiceClient>(folder_.path(), service.central_url(),
                                                "Orvanta test", secrets_, true)) {
    EXPECT_TRUE(client_->login(email, text::Language::fr));
    const auto code = service.sign_in_code(email);
    EXPECT_TRUE(code && client_->verify_code(*code));
  }

  ServiceClient& operator*() { return *client_; }
  ServiceClient* operator->() { return client_.get(); }

 private:
  testing::TempDir folder_;
  std::shared_ptr<platform::MemorySecretStore> secrets_;
  std::unique_ptr<ServiceClient> client_;
};

inline constexpr const char* kAlice = "alice@orvanta.example";

// Alice, signed in; the request log starts empty.
class CallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = testing::ReferenceService::start();
    ASSERT_TRUE(started) << started.error().full_text();
    service = std::move(*started);
    service->add_account({kAlice, "Alice", "fr"});
    client = std::make_unique<SignedInClient>(*service, kAlice);
    service->clear_requests();
  }

  // The requests the central service has seen since the last call of this.
  std::vector<testing::RecordedRequest> take_requests() {
    auto seen = service->requests();
    service->clear_requests();
    return seen;
  }

  std::unique_ptr<testing::ReferenceService> service;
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
