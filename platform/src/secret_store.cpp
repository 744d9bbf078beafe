#include "secret_store.h"

#include <libsecret/secret.h>

namespace orvanta::platform {
namespace {

// One schema for every entry of the program; the attributes tell the
// application identifier and the secret's name apart.
const SecretSchema* schema() {
  static const SecretSchema kSchema = {"org.orvanta.desktop.Credential",
                                       SECRET_SCHEMA_NONE,
                                       {
                                           {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                           {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       },
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
  return &kSchema;
}

// Takes the error's message and frees it.
base::Failure store_failure(GError* error, std::string_view what) {
  std::string message = error != nullptr && error->message != nullptr
                            ? std::string(error->message)
                            : std::string("unknown failure");
  if (error != nullptr) g_error_free(error);
  return base::Failure::message(std::move(message)).wrap(std::string(what));
}

class CredentialStore final : public SecretStore {
 public:
  explicit CredentialStore(std::string service) : service_(std::move(service)) {}

  base::Result<std::optional<std::string>> get(std::string_view name) override {
    const std::string user(name);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(
        schema(), nullptr, &error, "service", service_.c_str(), "username", user.c_str(), nullptr);
    if (error != nullptr) return base::fail(store_failure(error, "Reading the secret failed"));
    if (secret == nullptr) return std::optional<std::string>();
    std::optional<std::string> value(secret);
    secret_password_free(secret);
    return value;
  }

  base::Result<void> set(std::string_view name, std::string_view value) override {
    const std::string user(name);
    const std::string secret(value);
    const std::string label = "Orvanta " + user + " (" + service_ + ")";
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &error,
        "service", service_.c_str(), "username", user.c_str(), nullptr);
    if (error != nullptr || !stored) {
      return base::fail(store_failure(error, "Storing the secret failed"));
    }
    return {};
  }

  base::Result<void> remove(std::string_view name) override {
    const std::string user(name);
    GError* error = nullptr;
    // False without an error: there was no entry, which is success.
    secret_password_clear_sync(schema(), nullptr, &error, "service", service_.c_str(), "username",
                               user.c_str(), nullptr);
    if (error != nullptr) return base::fail(store_failure(error, "Deleting the secret failed"));
    return {};
  }

 private:
  std::string service_;
};

base::Failure unavailable() { return base::Failure::message("store unavailable"); }

}  // namespace

std::string app_identifier(std::optional<std::string_view> environment) {
  if (!environment || environment->empty() || *environment == "production") {
    return "org.orvanta.desktop";
  }
  return "org.orvanta.desktop-" + std::string(*environment);
}

std::shared_ptr<SecretStore> make_credential_store(std::string service) {
  return std::make_shared<CredentialStore>(std::move(service));
}

base::Result<std::optional<std::string>> MemorySecretStore::get(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (fail_reads_) return base::fail(unavailable());
  const auto it = entries_.find(name);
  if (it == entries_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

base::Result<void> MemorySecretStore::set(std::string_view name, std::string_view value) {
  std::lock_guard lock(mutex_);
  if (fail_writes_) return base::fail(unavailable());
  entries_.insert_or_assign(std::string(name), std::string(value));
  return {};
}

base::Result<void> MemorySecretStore::remove(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (fail_removals_) return base::fail(unavailable());
  if (const auto it = entries_.find(name); it != entries_.end()) entries_.erase(it);
  return {};
}

void MemorySecretStore::fail_reads(bool fail) {
  std::lock_guard lock(mutex_);
  fail_reads_ = fail;
}

void MemorySecretStore::fail_writes(bool fail) {
  std::lock_guard lock(mutex_);
  fail_writes_ = fail;
}

void MemorySecretStore::fail_removals(bool fail) {
  std::lock_guard lock(mutex_);
  fail_removals_ = fail;
}

std::map<std::string, std::string> MemorySecretStore::entries() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

}  // namespace orvanta::platform
