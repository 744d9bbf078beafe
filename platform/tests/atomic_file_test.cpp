// The atomic file writer, private folders and private databases.
#include "platform/src/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "base/tests/scratch_dir.h"
#include "platform/src/private_database.h"
#include "platform/src/read_file.h"

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;
using base::Scratch;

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

TEST(AtomicFile, ReplacesWholeFileWithPrivateMode) {
  Scratch dir;
  const fs::path target = dir / "x.session.json";
  EXPECT_EQ(json_temp_sibling(target), dir / "x.session.json.tmp");
  EXPECT_EQ(json_temp_sibling(dir / "plain"), dir / "plain.json.tmp");

  // A file named like the temporary file is not touched: each write makes
  // its own.
  std::ofstream(dir / "x.session.json.tmp") << "stale";
  ASSERT_TRUE(write_file_atomically(target, R"({"a":1})", Durability::synced));
  EXPECT_EQ(read_all(target), R"({"a":1})");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(read_all(dir / "x.session.json.tmp"), "stale");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

  ASSERT_TRUE(write_file_atomically(target, "second", Durability::unsynced));
  EXPECT_EQ(read_all(target), "second");
}

TEST(AtomicFile, FailureLeavesTheTargetAsItWas) {
  Scratch dir;
  const fs::path target = dir / "keep.json";
  ASSERT_TRUE(write_file_atomically(target, "good", Durability::synced));
  // The rename cannot replace a folder: the write must fail and clean up.
  const fs::path folder_target = dir / "folder.json";
  fs::create_directory(folder_target);
  fs::create_directory(folder_target / "inside");
  auto r = write_file_atomically(folder_target, "x", Durability::synced);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().os_error(), 0);
  EXPECT_FALSE(fs::exists(json_temp_sibling(folder_target)));
  EXPECT_EQ(read_all(target), "good");
  EXPECT_EQ(r.error().full_text().find(dir.path().string()), std::string::npos);
}

// Every file written is read back by the one reader with its limit: what
// would read back as damaged is refused before anything is written.
TEST(AtomicFile, ContentItsReaderWouldRefuseIsNotWritten) {
  Scratch dir;
  const fs::path target = dir / "x.json";
  ASSERT_TRUE(write_file_atomically(target, "good", Durability::unsynced));
  const std::string over(kLocalFileLimit + 1, 'x');
  auto refused = write_file_atomically(target, over, Durability::unsynced);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().os_error(), EFBIG);
  EXPECT_EQ(read_all(target), "good");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // A file with a larger reader may be larger, up to that reader's limit.
  ASSERT_TRUE(write_file_atomically(target, over, Durability::unsynced, kLocalFileLimit + 1));
  EXPECT_EQ(read_whole_file(target, kLocalFileLimit + 1).value(), over);
  EXPECT_FALSE(write_file_atomically(target, "12345", Durability::unsynced, 4));
}

// Two writers of one file at once (a token refresh and a language change
// can meet) while a reader looks: every read finds one whole version, and
// no temporary file stays behind.
TEST(AtomicFile, ConcurrentWritesOfOneFileNeverTearIt) {
  Scratch dir;
  const fs::path target = dir / "account.json";
  const std::string first(3000, 'a');
  const std::string second(5000, 'b');
  ASSERT_TRUE(write_file_atomically(target, first, Durability::unsynced));
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  auto writer = [&](const std::string& bytes) {
    for (int i = 0; i < 2000; ++i) {
      if (!write_file_atomically(target, bytes, Durability::unsynced)) ++failures;
    }
  };
  std::thread one(writer, first);
  std::thread two(writer, second);
  int torn = 0;
  std::thread reader([&] {
    while (!done) {
      const std::string seen = read_all(target);
      if (seen != first && seen != second) ++torn;
    }
  });
  one.join();
  two.join();
  done = true;
  reader.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(read_all(target).size() % 1000, 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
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

TEST(PrivateDatabase, TheDatabaseAndItsCompanionsAre0600) {
  Scratch dir;
  const fs::path path = dir / "state.sqlite";
  base::DatabaseOptions options;
  options.wal_full_sync = true;
  auto db = open_private_database(path, options);
  ASSERT_TRUE(db) << db.error().full_text();
  ASSERT_TRUE(db->execute("CREATE TABLE t (n INTEGER);"));
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(mode_of(fs::path(path.string() + "-wal")), 0600u);
}

// What stands in a database's place is checked before SQLite opens it: a
// folder or FIFO is damaged, a link is never followed (nothing is written
// where it points); links among the folders above are followed.
TEST(PrivateDatabase, WhatStandsInItsPlaceIsCheckedAndALinkNeverFollowed) {
  Scratch dir;
  Scratch elsewhere;
  const fs::path outside = elsewhere / "outside.sqlite";
  std::ofstream(outside) << "";
  fs::create_directory(dir / "folder.sqlite");
  ASSERT_EQ(::mkfifo((dir / "fifo.sqlite").c_str(), 0600), 0);
  fs::create_symlink(outside, dir / "link.sqlite");
  fs::create_symlink(elsewhere.path(), dir / "linked folder");
  struct Case {
    fs::path path;
    std::optional<FileTrouble> trouble;  // none: opens
  };
  const Case cases[] = {
      {dir / "folder.sqlite", FileTrouble::damaged},
      {dir / "fifo.sqlite", FileTrouble::damaged},
      {dir / "link.sqlite", FileTrouble::unreadable},
      {dir / "linked folder" / "through.sqlite", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto db = open_private_database(c.path);
    if (!c.trouble) {
      ASSERT_TRUE(db) << db.error().full_text();
      EXPECT_TRUE(db->execute("CREATE TABLE t (n INTEGER);"));
      continue;
    }
    ASSERT_FALSE(db);
    EXPECT_TRUE(db.error().is<FileReadError>()) << db.error().full_text();
    EXPECT_EQ(file_trouble(db.error()), *c.trouble);
  }
  EXPECT_EQ(fs::file_size(outside), 0u);
  EXPECT_TRUE(fs::is_symlink(dir / "link.sqlite"));
}

}  // namespace
}  // namespace orvanta::platform
