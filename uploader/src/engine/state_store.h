// What the upload and the download state databases share: the `config`
// table, which binds a state file to the transfer it belongs to, and the
// deferred transactions that group their writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/src/failure.h"
#include "base/src/sqlite.h"

namespace orvanta::engine {

// "BEGIN DEFERRED" on `db`, rolled back when the guard goes away without a
// successful commit(). The database must outlive the guard.
class DeferredTransaction {
 public:
  static base::Result<DeferredTransaction> begin(base::Database& db);
  DeferredTransaction(DeferredTransaction&& other) noexcept;
  DeferredTransaction& operator=(DeferredTransaction&&) = delete;
  ~DeferredTransaction();

  // "COMMIT"; when it fails the transaction is still rolled back at the end.
  base::Result<void> commit();

 private:
  explicit DeferredTransaction(base::Database& db) : db_(&db) {}
  base::Database* db_;
};

// The value stored under `key` in the config table, or nothing.
base::Result<std::optional<std::string>> config_value(base::Database& db, std::string_view key);

// Binds `key` to `value`: inserted when absent, then compared. A stored value
// that differs fails with `refusal` and stays as it was.
base::Result<void> bind_config(base::Database& db, std::string_view key, std::string_view value,
                               std::string_view refusal);

}  // namespace orvanta::engine
