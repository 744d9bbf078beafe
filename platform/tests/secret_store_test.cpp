#include "platform/src/secret_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace orvanta::platform {
namespace {

TEST(AppIdentifier, ProductionAloneKeepsTheBareName) {
  struct Case {
    std::optional<std::string_view> environment;
    const char* identifier;
  };
  const Case cases[] = {
      {std::nullopt, "org.orvanta.desktop"},
      {"", "org.orvanta.desktop"},
      {"production", "org.orvanta.desktop"},
      {"staging", "org.orvanta.desktop-staging"},
      {"Production", "org.orvanta.desktop-Production"},
      {" production", "org.orvanta.desktop- production"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(app_identifier(c.environment), c.identifier);
  }
}

// The same contract holds for the memory store and for the Secret Service;
// the latter runs only under testing/tools/with_secret_service.sh.
struct StoreKind {
  const char* name;
  std::function<std::shared_ptr<SecretStore>(std::string_view environment)> make;
  bool needs_secret_service;
};

void PrintTo(const StoreKind& kind, std::ostream* os) { *os << kind.name; }

class SecretStoreContract : public testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    if (GetParam().needs_secret_service && std::getenv("ORVANTA_SECRET_SERVICE") == nullptr) {
      GTEST_SKIP() << "needs a Secret Service: run under testing/tools/with_secret_service.sh";
    }
  }
  std::shared_ptr<SecretStore> store(std::string_view environment = "test") {
    return GetParam().make(environment);
  }
};

TEST_P(SecretStoreContract, MissingEntriesAreNotFailures) {
  auto s = store();
  auto value = s->get("never_set");
  ASSERT_TRUE(value) << value.error().full_text();
  EXPECT_EQ(*value, std::nullopt);
  EXPECT_TRUE(s->remove("never_set"));
}

TEST_P(SecretStoreContract, SetReplacesAndRemoveForgets) {
  auto s = store();
  ASSERT_TRUE(s->set("refresh_token", "first"));
  ASSERT_TRUE(s->set("refresh_token", "zw\u00F6lf \u2603 \U0001F39E"));
  auto value = s->get("refresh_token");
  ASSERT_TRUE(value) << value.error().full_text();
  EXPECT_EQ(*value, "zw\u00F6lf \u2603 \U0001F39E");
  ASSERT_TRUE(s->remove("refresh_token"));
  EXPECT_EQ(*s->get("refresh_token"), std::nullopt);
}

TEST_P(SecretStoreContract, EnvironmentsDoNotSeeEachOther) {
  auto production = store("production");
  auto staging = store("staging");
  ASSERT_TRUE(production->set("refresh_token", "p"));
  ASSERT_TRUE(staging->set("refresh_token", "s"));
  EXPECT_EQ(*production->get("refresh_token"), "p");
  EXPECT_EQ(*staging->get("refresh_token"), "s");
  ASSERT_TRUE(staging->remove("refresh_token"));
  EXPECT_EQ(*production->get("refresh_token"), "p");
  ASSERT_TRUE(production->remove("refresh_token"));
}

// Stores of one kind share their entries, as the system's store does.
std::shared_ptr<SecretStore> shared_memory_store(std::string_view environment) {
  static std::map<std::string, std::shared_ptr<MemorySecretStore>> stores;
  auto& s = stores[app_identifier(environment)];
  if (!s) s = std::make_shared<MemorySecretStore>();
  return s;
}

INSTANTIATE_TEST_SUITE_P(Stores, SecretStoreContract,
                         testing::Values(StoreKind{"Memory", shared_memory_store, false},
                                         StoreKind{"SecretService",
                                                   [](std::string_view environment) {
                                                     return make_credential_store(
                                                         app_identifier(environment));
                                                   },
                                                   true}),
                         [](const testing::TestParamInfo<StoreKind>& param) {
                           return std::string(param.param.name);
                         });

TEST(MemorySecretStore, FailsWhenToldTo) {
  MemorySecretStore store;
  store.fail_writes(true);
  EXPECT_FALSE(store.set("refresh_token", "x"));
  store.fail_writes(false);
  ASSERT_TRUE(store.set("refresh_token", "x"));
  store.fail_reads(true);
  EXPECT_FALSE(store.get("refresh_token"));
  store.fail_removals(true);
  EXPECT_FALSE(store.remove("refresh_token"));
  EXPECT_EQ(store.entries().size(), 1u);
}

}  // namespace
}  // namespace orvanta::platform
