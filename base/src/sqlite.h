// A thin SQLite handle: one connection, prepared statements with bound
// values only, transactions.
//
// SQL text is always a fixed string of the program; every value that comes
// from outside is bound to a parameter (?1, ?2, ...). Failures carry SQLite's
// own message (which never holds a file's path) and are of kind SqliteError.
// A Database and its Statements belong to one thread at a time; statements
// must be destroyed before their database.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/failure.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orvanta::base {

struct SqliteError {
  int code;  // SQLite's extended result code
  std::string message;
  std::string text() const { return message; }
};

struct DatabaseOptions {
  // How long a statement waits for a lock that another connection holds
  // before it fails as busy.
  std::chrono::milliseconds busy_timeout{5000};
  // Runs "PRAGMA journal_mode=WAL;" and "PRAGMA synchronous=FULL;" at open.
  bool wal_full_sync = false;
  // Refuses a path that goes through a symbolic link anywhere (SQLite's own
  // rule), so that a link in the database's place is never written
  // through; the caller resolves the folders' links first.
  bool no_follow = false;
};

class Statement;

class Database {
 public:
  // Opens `path` for reading and writing, creating it when missing with the
  // process's default mode: a database that must stay private is created
  // first by platform::open_private_database. SQLite gives its -wal, -shm
  // and journal files the database file's mode. The folder must exist.
  static Result<Database> open(const std::filesystem::path& path, DatabaseOptions options = {});

  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  ~Database();

  // Runs fixed SQL text (one or more statements, no parameters).
  Result<void> execute(std::string_view sql);
  // Prepares one statement.
  Result<Statement> prepare(std::string_view sql);

  // Runs `sql` (one statement with parameters) with the values bound in
  // order (?1, ?2, ...) to its end. Values: integers, strings, std::nullopt.
  template <class... Values>
  Result<void> run(std::string_view sql, const Values&... values);

  std::int64_t last_insert_rowid() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;

  sqlite3* handle() { return db_; }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  Failure error() const;

  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  ~Statement();

  // Binds parameter `index` (from 1). A uint64 above INT64_MAX is refused.
  Result<void> bind(int index, std::int64_t value);
  Result<void> bind(int index, std::uint64_t value);
  Result<void> bind(int index, int value) { return bind(index, std::int64_t{value}); }
  Result<void> bind(int index, std::string_view value);
  Result<void> bind(int index, const std::string& value) {
    return bind(index, std::string_view(value));
  }
  Result<void> bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Result<void> bind(int index, std::nullopt_t);
  template <class T>
  Result<void> bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, std::nullopt);
  }

  // Binds every value in order from ?1.
  template <class... Values>
  Result<void> bind_all(const Values&... values);

  // Steps once: true when a row is ready, false when the statement is done.
  Result<bool> step();
  // Steps to the end, ignoring rows.
  Result<void> run();
  // Makes the statement ready to run again; bindings are cleared.
  void reset();

  // Columns of the current row, from 0.
  bool column_is_null(int column) const;
  std::int64_t column_int64(int column) const;
  std::string column_text(int column) const;

 private:
  friend class Database;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Failure error() const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// A transaction on a database, rolled back when it goes away uncommitted.
class Transaction {
 public:
  // BEGIN IMMEDIATE.
  static Result<Transaction> begin(Database& db);
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  Result<void> commit();

 private:
  explicit Transaction(Database& db) : db_(&db) {}
  Database* db_;
};

template <class... Values>
Result<void> Statement::bind_all(const Values&... values) {
  int index = 0;
  Result<void> result;
  ((result = result ? bind(++index, values) : result), ...);
  return result;
}

template <class... Values>
Result<void> Database::run(std::string_view sql, const Values&... values) {
  auto statement = prepare(sql);
  if (!statement) return fail(std::move(statement.error()));
  if (auto bound = statement->bind_all(values...); !bound) return bound;
  return statement->run();
}

}  // namespace orvanta::base
