// The SQLite handle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/src/sqlite.h"
#include "base/tests/scratch_dir.h"

namespace orvanta::base {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(Database, BindsValuesAndReadsRows) {
  Scratch dir;
  auto db = Database::open(dir / "state.sqlite");
  ASSERT_TRUE(db) << db.error().full_text();
  ASSERT_TRUE(db->execute("CREATE TABLE t (k TEXT PRIMARY KEY, n INTEGER, o TEXT);"));
  // A value that looks like SQL stays a value.
  const std::string hostile = "x'); DROP TABLE t; --";
  ASSERT_TRUE(db->run("INSERT INTO t (k, n, o) VALUES (?1, ?2, ?3)", hostile, std::int64_t{-5},
                      std::optional<std::string>()));
  ASSERT_TRUE(db->run("INSERT INTO t (k, n, o) VALUES (?1, ?2, ?3)", "b", std::uint64_t{7}, "é"));
  EXPECT_EQ(db->changes(), 1);

  auto select = db->prepare("SELECT k, n, o FROM t ORDER BY n");
  ASSERT_TRUE(select);
  ASSERT_TRUE(select->step().value());
  EXPECT_EQ(select->column_text(0), hostile);
  EXPECT_EQ(select->column_int64(1), -5);
  EXPECT_TRUE(select->column_is_null(2));
  ASSERT_TRUE(select->step().value());
  EXPECT_EQ(select->column_text(2), "é");
  EXPECT_FALSE(select->step().value());

  auto too_big = db->run("INSERT INTO t (k, n) VALUES (?1, ?2)", "c", UINT64_MAX);
  EXPECT_FALSE(too_big);
  auto duplicate = db->run("INSERT INTO t (k) VALUES (?1)", "b");
  ASSERT_FALSE(duplicate);
  EXPECT_TRUE(duplicate.error().is<SqliteError>());
  EXPECT_EQ(duplicate.error().text().find(dir.path().string()), std::string::npos);
}

TEST(Database, TransactionRollsBackUnlessCommitted) {
  Scratch dir;
  auto db = Database::open(dir / "t.sqlite");
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->execute("CREATE TABLE t (n INTEGER);"));
  {
    auto tx = Transaction::begin(*db);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(db->run("INSERT INTO t (n) VALUES (?1)", 1));
  }
  {
    auto tx = Transaction::begin(*db);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(db->run("INSERT INTO t (n) VALUES (?1)", 2));
    ASSERT_TRUE(tx->commit());
  }
  auto rows = db->prepare("SELECT n FROM t");
  ASSERT_TRUE(rows->step().value());
  EXPECT_EQ(rows->column_int64(0), 2);
  EXPECT_FALSE(rows->step().value());
}

TEST(Database, WalFilesArePrivateAndBusyWaitIsBounded) {
  Scratch dir;
  const fs::path path = dir / "wal.sqlite";
  DatabaseOptions options;
  options.wal_full_sync = true;
  options.busy_timeout = std::chrono::milliseconds(50);
  // A private database file: SQLite's own files take its mode.
  std::ofstream{path};
  fs::permissions(path, fs::perms(0600));
  auto first = Database::open(path, options);
  ASSERT_TRUE(first) << first.error().full_text();
  ASSERT_TRUE(first->execute("CREATE TABLE t (n INTEGER);"));
  auto mode = first->prepare("PRAGMA journal_mode;");
  ASSERT_TRUE(mode->step().value());
  EXPECT_EQ(mode->column_text(0), "wal");
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(mode_of(fs::path(path.string() + "-wal")), 0600u);

  auto second = Database::open(path, options);
  ASSERT_TRUE(second);
  auto tx = Transaction::begin(*first);
  ASSERT_TRUE(tx);
  auto blocked = Transaction::begin(*second);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().find<SqliteError>()->code & 0xFF, 5);  // SQLITE_BUSY
}

TEST(Database, OpenFailsWithoutItsFolder) {
  Scratch dir;
  auto db = Database::open(dir / "missing" / "x.sqlite");
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().text().find("missing"), std::string::npos);
}

}  // namespace
}  // namespace orvanta::base
