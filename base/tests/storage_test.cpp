// The SQLite handle, the atomic file writer and private folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/src/atomic_file.h"
#include "base/src/sqlite.h"

namespace orvanta::base {
namespace {

namespace fs = std::filesystem;

// A temporary folder (the testing library sits above base, so base's tests
// keep their own).
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "orvanta base é XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
  }
  ~Scratch() { fs::remove_all(path_); }
  fs::path operator/(std::string_view name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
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

TEST(AtomicFile, ReplacesWholeFileWithPrivateMode) {
  Scratch dir;
  const fs::path target = dir / "x.session.json";
  EXPECT_EQ(json_temp_sibling(target), dir / "x.session.json.tmp");
  EXPECT_EQ(json_temp_sibling(dir / "plain"), dir / "plain.json.tmp");

  // A leftover temporary file with a loose mode is taken over and tightened.
  std::ofstream(dir / "x.session.json.tmp") << "stale and longer than the new content";
  fs::permissions(dir / "x.session.json.tmp", fs::perms(0644));
  ASSERT_TRUE(write_file_atomically(target, R"({"a":1})"));
  EXPECT_EQ(read_all(target), R"({"a":1})");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_FALSE(fs::exists(dir / "x.session.json.tmp"));

  ASSERT_TRUE(write_file_atomically(target, "second"));
  EXPECT_EQ(read_all(target), "second");
}

TEST(AtomicFile, FailureLeavesTheTargetAsItWas) {
  Scratch dir;
  const fs::path target = dir / "keep.json";
  ASSERT_TRUE(write_file_atomically(target, "good"));
  // The rename cannot replace a folder: the write must fail and clean up.
  const fs::path folder_target = dir / "folder.json";
  fs::create_directory(folder_target);
  fs::create_directory(folder_target / "inside");
  auto r = write_file_atomically(folder_target, "x");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().os_error(), 0);
  EXPECT_FALSE(fs::exists(json_temp_sibling(folder_target)));
  EXPECT_EQ(read_all(target), "good");
  EXPECT_EQ(r.error().full_text().find(dir.path().string()), std::string::npos);
}

TEST(PrivateFolder, CreatesEveryMissingLevelWith0700) {
  Scratch dir;
  const fs::path deep = dir / "a" / "b" / "c";
  ASSERT_TRUE(create_private_folder(deep));
  EXPECT_EQ(mode_of(dir / "a"), 0700u);
  EXPECT_EQ(mode_of(deep), 0700u);
  // An existing folder is left as it is.
  fs::permissions(deep, fs::perms(0755));
  ASSERT_TRUE(create_private_folder(deep));
  EXPECT_EQ(mode_of(deep), 0755u);
  // A file in the way is refused.
  std::ofstream(dir / "file") << "x";
  EXPECT_FALSE(create_private_folder(dir / "file" / "sub"));
}

}  // namespace
}  // namespace orvanta::base
