#include "uploader/src/engine/state_store.h"

#include <utility>

namespace orvanta::engine {

base::Result<DeferredTransaction> DeferredTransaction::begin(base::Database& db) {
  if (auto begun = db.execute("BEGIN DEFERRED"); !begun) return base::fail(begun.error());
  return DeferredTransaction(db);
}

DeferredTransaction::DeferredTransaction(DeferredTransaction&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)) {}

DeferredTransaction::~DeferredTransaction() {
  if (db_ != nullptr) (void)db_->execute("ROLLBACK");
}

base::Result<void> DeferredTransaction::commit() {
  auto committed = db_->execute("COMMIT");
  if (committed) db_ = nullptr;
  return committed;
}

base::Result<std::optional<std::string>> config_value(base::Database& db, std::string_view key) {
  auto select = db.prepare("SELECT value FROM config WHERE key = ?1");
  if (!select) return base::fail(std::move(select.error()));
  if (auto bound = select->bind(1, key); !bound) return base::fail(std::move(bound.error()));
  auto row = select->step();
  if (!row) return base::fail(std::move(row.error()));
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(select->column_text(0));
}

base::Result<void> bind_config(base::Database& db, std::string_view key, std::string_view value,
                               std::string_view refusal) {
  if (auto inserted =
          db.run("INSERT OR IGNORE INTO config (key, value) VALUES (?1, ?2)", key, value);
      !inserted) {
    return inserted;
  }
  auto stored = config_value(db, key);
  if (!stored) return base::fail(std::move(stored.error()));
  if (*stored != value) return base::fail(std::string(refusal));
  return {};
}

}  // namespace orvanta::engine
