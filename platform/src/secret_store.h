// The desktop's credential store, seen as three operations on named secrets,
// and the application identifier under which the program keeps them.
//
// A store is shared by reference and used from several threads at once. It
// keeps nothing in memory beyond its service name: every operation asks the
// system anew. Failure texts are the store's own messages, for diagnosis
// only; they never hold a secret.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/failure.h"

namespace orvanta::platform {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The stored secret; none when there is no entry.
  virtual base::Result<std::optional<std::string>> get(std::string_view name) = 0;
  // Creates or replaces the entry.
  virtual base::Result<void> set(std::string_view name, std::string_view value) = 0;
  // Removes the entry; a missing entry is success.
  virtual base::Result<void> remove(std::string_view name) = 0;
};

// "org.orvanta.desktop" for no environment, the empty one or exactly
// "production"; otherwise "org.orvanta.desktop-" followed by the environment
// as it is (not trimmed, case kept).
std::string app_identifier(std::optional<std::string_view> environment);

// The Secret Service of the user's session (through libsecret): a secret
// named N is the item whose attributes are service = `service` and
// username = N, in the default collection. Without a Secret Service every
// operation fails with the system's message; nothing falls back to a file.
std::shared_ptr<SecretStore> make_credential_store(std::string service);

// A store in memory, for tests: it can be told to fail.
class MemorySecretStore final : public SecretStore {
 public:
  base::Result<std::optional<std::string>> get(std::string_view name) override;
  base::Result<void> set(std::string_view name, std::string_view value) override;
  base::Result<void> remove(std::string_view name) override;

  // While set, every operation of that kind fails with "store unavailable".
  void fail_reads(bool fail);
  void fail_writes(bool fail);
  void fail_removals(bool fail);

  // The entries as they stand.
  std::map<std::string, std::string> entries() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> entries_;
  bool fail_reads_ = false;
  bool fail_writes_ = false;
  bool fail_removals_ = false;
};

}  // namespace orvanta::platform
