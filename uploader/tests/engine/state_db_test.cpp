#include "uploader/src/engine/upload/state_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>

#include "testing/src/temp_dir.h"
#include "uploader/tests/engine/upload_harness.h"

namespace orvanta::engine {
namespace {

using test::first_value;

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

TEST(UploadState, BindsReceiverDeliveryAndFolderOnce) {
  TempDir dir;
  const fs::path db = dir / "new folder/x.sqlite";
  {
    auto state = UploadState::open(db, "https://r", "d1", "/src");
    ASSERT_TRUE(state) << state.error().full_text();
    EXPECT_EQ((fs::status(db.parent_path()).permissions() & fs::perms::all), fs::perms::owner_all);
    EXPECT_EQ((fs::status(db).permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_TRUE(UploadState::open(db, "https://r", "d1", "/any folder before binding"));
  {
    auto state = UploadState::open(db, "https://r", "d1", "/src");
    EXPECT_TRUE(state->bind_folder("/src"));
    EXPECT_TRUE(state->bind_folder("/other"));
    EXPECT_EQ(first_value(db, "SELECT value FROM config WHERE key = 'folder'"), "/src")
        << "the first binding stays";
  }
  struct Case {
    const char* receiver;
    const char* delivery;
    const char* folder;
    const char* message;
  };
  const Case cases[] = {
      {"https://r", "d1", "/src", nullptr},
      {"https://r", "d2", "/src",
       "State belongs to a different delivery; use a separate state file"},
      {"https://q", "d2", "/src",
       "State belongs to a different receiver; use a separate state file"},
      {"https://r", "d1", "/other",
       "State belongs to a different folder; use a separate state file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delivery);
    auto state = UploadState::open(db, c.receiver, c.delivery, c.folder);
    if (c.message) {
      ASSERT_FALSE(state);
      EXPECT_EQ(state.error().text(), c.message);
    } else {
      EXPECT_TRUE(state) << state.error().full_text();
    }
  }
  EXPECT_EQ(first_value(db, "SELECT value FROM config WHERE key = 'delivery'"), "d1");
  EXPECT_EQ(first_value(db, "SELECT value FROM config WHERE key = 'receiver'"), "https://r");
}

// What a run's state would say of a run from a folder, asked before the run:
// only the bound folder, however it is reached, is taken.
TEST(UploadState, TellsTheBoundFolderThatWouldRefuseAFolder) {
  TempDir dir;
  fs::create_directories(dir / "DCP");
  fs::create_directories(dir / "Copy");
  fs::create_directory_symlink(dir / "DCP", dir / "Link");
  const std::string bound = folder_binding(fs::canonical(dir / "DCP"));
  const fs::path db = dir / "state" / "x.sqlite";
  EXPECT_EQ(UploadState::refusing_folder(db, dir / "Copy").value(), std::nullopt) << "no state yet";
  EXPECT_FALSE(fs::exists(db)) << "asking makes none";
  {
    auto state = UploadState::open(db, "https://r", "d1", "");
    ASSERT_TRUE(state);
  }
  EXPECT_EQ(UploadState::refusing_folder(db, dir / "Copy").value(), std::nullopt)
      << "no folder bound yet";
  {
    auto state = UploadState::open(db, "https://r", "d1", "");
    ASSERT_TRUE(state->bind_folder(bound));
  }
  struct Case {
    const char* name;
    fs::path folder;
    bool refused;
  };
  const Case cases[] = {
      {"the same", dir / "DCP", false},
      {"through a link", dir / "Link", false},
      {"with a trailing separator", dir / "DCP/", false},
      {"a copy elsewhere", dir / "Copy", true},
      {"not there", dir / "Gone", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto refusing = UploadState::refusing_folder(db, c.folder);
    ASSERT_TRUE(refusing) << refusing.error().full_text();
    EXPECT_EQ(*refusing, c.refused ? std::optional<std::string>(bound) : std::nullopt);
    // The run's own check says the same.
    if (!c.refused) {
      EXPECT_TRUE(
          UploadState::open(db, "https://r", "d1", folder_binding(fs::canonical(c.folder))));
    }
  }
  // A damaged state is set aside, as a run would, and binds nothing.
  write_file(db, "not a database");
  EXPECT_EQ(UploadState::refusing_folder(db, dir / "Copy").value(), std::nullopt);
}

// A scan binds no folder: a run binds it as its manifest goes out, and frees
// it when the receiver refuses the manifest. While nothing is bound a run
// from another folder is taken, and starts without the files and the verified
// fingerprint read from the first folder.
TEST(UploadState, OnlyWhatTheReceiverTookBindsTheFolder) {
  TempDir dir;
  fs::create_directories(dir / "DCP");
  fs::create_directories(dir / "Copy");
  const std::string scanned = folder_binding(fs::canonical(dir / "DCP"));
  enum class Manifest { not_sent, sent, refused };
  struct Case {
    const char* name;
    Manifest manifest;
    bool part_stored;
    const char* run_from;
    bool taken;
    bool scan_kept;
  };
  const Case cases[] = {
      {"nothing sent, the same folder", Manifest::not_sent, false, "DCP", true, true},
      {"nothing sent, another folder", Manifest::not_sent, false, "Copy", true, false},
      {"manifest sent, the same folder", Manifest::sent, false, "DCP", true, true},
      {"manifest sent, another folder", Manifest::sent, false, "Copy", false, true},
      {"a part stored, another folder", Manifest::sent, true, "Copy", false, true},
      {"manifest refused, the same folder", Manifest::refused, false, "DCP", true, true},
      {"manifest refused, another folder", Manifest::refused, false, "Copy", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path db = dir / "state" / (std::string(c.name) + ".sqlite");
    {
      auto state = UploadState::open(db, "https://r", "d1", scanned);
      ASSERT_TRUE(state);
      ASSERT_TRUE(state->insert_file("reel.mxf", {3, "2000000000"}));
      ASSERT_TRUE(state->store_fingerprint("fp"));
      ASSERT_TRUE(state->record_scanned_folder(scanned));
      if (c.manifest != Manifest::not_sent) {
        ASSERT_TRUE(state->bind_folder(scanned));
      }
      if (c.manifest == Manifest::refused) {
        ASSERT_TRUE(state->free_folder());
      }
      if (c.part_stored) {
        ASSERT_TRUE(state->remember_part("file-1", 1, "etag"));
      }
    }
    const fs::path folder = dir / c.run_from;
    EXPECT_EQ(UploadState::refusing_folder(db, folder).value(),
              c.taken ? std::nullopt : std::optional<std::string>(scanned));
    auto state = UploadState::open(db, "https://r", "d1", folder_binding(fs::canonical(folder)));
    if (!c.taken) {
      ASSERT_FALSE(state);
      EXPECT_EQ(state.error().text(),
                "State belongs to a different folder; use a separate state file");
    } else {
      ASSERT_TRUE(state) << state.error().full_text();
      EXPECT_EQ(*state->stored_paths(),
                c.scan_kept ? std::vector<std::string>{"reel.mxf"} : std::vector<std::string>{});
      EXPECT_EQ(*state->stored_fingerprint(),
                c.scan_kept ? std::optional<std::string>("fp") : std::nullopt);
    }
    EXPECT_EQ(first_value(db, "SELECT COUNT(*) FROM parts"), c.part_stored ? "1" : "0");
  }
}

// Writes a state as the version before the begun record left it: the same
// tables, with `sql` run on them.
void write_older_state(const fs::path& db, const char* sql) {
  fs::create_directories(db.parent_path());
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  const std::string tables =
      "CREATE TABLE config (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
      "CREATE TABLE files (path TEXT PRIMARY KEY, size INTEGER NOT NULL, modified TEXT NOT NULL);"
      "CREATE TABLE parts (file_id TEXT NOT NULL, number INTEGER NOT NULL, etag TEXT NOT NULL, "
      "PRIMARY KEY(file_id, number));"
      "INSERT INTO config VALUES ('receiver', 'https://r'), ('delivery', 'd1');";
  EXPECT_EQ(sqlite3_exec(raw, (tables + sql).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
}

// Whether the upload has begun is known across runs, and never forgotten:
// not when the folder is bound again, not when a run forgets a file's parts
// to read them back from the receiver. A state of the version before the
// record existed has begun when storage accepted a part of it.
TEST(UploadState, KnowsWhetherTheUploadHasBegunAcrossRuns) {
  TempDir dir;
  using Write = std::function<void(const fs::path& db)>;
  const auto with_state = [](std::function<void(UploadState&)> change) -> Write {
    return [change](const fs::path& db) {
      auto state = UploadState::open(db, "https://r", "d1", "/src");
      ASSERT_TRUE(state) << state.error().full_text();
      change(*state);
    };
  };
  const auto older = [](const char* sql) -> Write {
    return [sql](const fs::path& db) { write_older_state(db, sql); };
  };
  struct Case {
    const char* name;
    Write write;  // what the earlier runs left
    bool begun;
  };
  const Case cases[] = {
      {"a new state", with_state([](UploadState&) {}), false},
      {"a scan recorded, the folder bound", with_state([](UploadState& state) {
         ASSERT_TRUE(state.insert_file("reel.mxf", {3, "2000000000"}));
         ASSERT_TRUE(state.bind_folder("/src"));
       }),
       false},
      {"recorded", with_state([](UploadState& state) { ASSERT_TRUE(state.record_begun()); }), true},
      {"recorded, the folder freed and bound again", with_state([](UploadState& state) {
         ASSERT_TRUE(state.bind_folder("/src"));
         ASSERT_TRUE(state.record_begun());
         ASSERT_TRUE(state.record_begun());
         ASSERT_TRUE(state.free_folder());
         ASSERT_TRUE(state.bind_folder("/src"));
       }),
       true},
      {"recorded, then its parts forgotten", with_state([](UploadState& state) {
         ASSERT_TRUE(state.record_begun());
         ASSERT_TRUE(state.remember_part("file-1", 1, "etag"));
         ASSERT_TRUE(state.forget_parts("file-1"));
       }),
       true},
      {"older, the folder bound, no part",
       older("INSERT INTO config VALUES ('folder', '/src');"
             "INSERT INTO files VALUES ('reel.mxf', 3, '2000000000');"),
       false},
      {"older, a part stored",
       older("INSERT INTO config VALUES ('folder', '/src');"
             "INSERT INTO parts VALUES ('file-1', 1, 'etag');"),
       true},
      {"older, a part stored, then forgotten by the next run",
       [older](const fs::path& db) {
         older(
             "INSERT INTO config VALUES ('folder', '/src');"
             "INSERT INTO parts VALUES ('file-1', 1, 'etag');")(db);
         auto state = UploadState::open(db, "https://r", "d1", "/src");
         ASSERT_TRUE(state) << state.error().full_text();
         ASSERT_TRUE(state->forget_parts("file-1"));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path db = dir / "state" / (std::string(c.name) + ".sqlite");
    c.write(db);
    if (::testing::Test::HasFatalFailure()) return;
    // Each open is a run of its own.
    for (int run = 0; run < 2; ++run) {
      auto state = UploadState::open(db, "https://r", "d1", "/src");
      ASSERT_TRUE(state) << state.error().full_text();
      EXPECT_EQ(state->has_begun().value(), c.begun);
    }
  }
}

TEST(UploadState, DropsTheOldHashColumn) {
  TempDir dir;
  const fs::path db = dir / "old.sqlite";
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw,
                         "CREATE TABLE files (path TEXT PRIMARY KEY, size INTEGER NOT NULL, "
                         "modified TEXT NOT NULL, sha256 TEXT);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  for (int run = 0; run < 2; ++run) {
    auto state = UploadState::open(db, "https://r", "d", "/f");
    ASSERT_TRUE(state) << state.error().full_text();
  }
  EXPECT_EQ(
      first_value(db, "SELECT COUNT(*) FROM pragma_table_info('files') WHERE name = 'sha256'"),
      "0");
}

TEST(UploadState, SessionBindingRefusesAnotherCentralOrInvitation) {
  TempDir dir;
  const fs::path db = dir / "s.sqlite";
  ASSERT_TRUE(UploadState::bind_session(db, "https://c", "inv"));
  ASSERT_TRUE(UploadState::bind_session(db, "https://c", "inv"));
  EXPECT_EQ(UploadState::bind_session(db, "https://other", "inv").error().text(),
            "State belongs to a different central");
  EXPECT_EQ(UploadState::bind_session(db, "https://c", "inv2").error().text(),
            "State belongs to a different invitation_id");
  EXPECT_TRUE(UploadState::open(db, "https://r", "d", "/f"));
}

TEST(UploadState, TransactionWithoutCommitLeavesNothing) {
  TempDir dir;
  const fs::path db = dir / "t.sqlite";
  auto state = UploadState::open(db, "https://r", "d", "/f");
  {
    auto tx = state->begin();
    ASSERT_TRUE(tx);
    ASSERT_TRUE(state->insert_file("a", {1, "5"}));
    ASSERT_TRUE(state->store_fingerprint("fp"));
  }
  EXPECT_TRUE(state->stored_paths()->empty());
  EXPECT_FALSE(state->stored_fingerprint()->has_value());
  {
    auto tx = state->begin();
    ASSERT_TRUE(state->insert_file("a", {1, "5"}));
    ASSERT_TRUE(tx->commit());
  }
  EXPECT_EQ(*state->stored_paths(), std::vector<std::string>{"a"});
  EXPECT_EQ(**state->stored_stamp("a"), (FileStamp{1, "5"}));
  EXPECT_FALSE(state->stored_stamp("b")->has_value());
  EXPECT_EQ(state->stored_modified("b").error().text(), "Query returned no rows");
}

TEST(UploadState, FingerprintFollowsSizesAndTimes) {
  TempDir dir;
  auto state = UploadState::open(dir / "f.sqlite", "https://r", "d", "/f");
  ASSERT_TRUE(state->insert_file("a.mxf", {3, "2000000000"}));
  ASSERT_TRUE(state->insert_file("b.mxf", {4, "2000000001"}));
  const std::vector<std::pair<std::string, std::uint64_t>> inventory = {{"a.mxf", 3}, {"b.mxf", 4}};
  auto first = state->inventory_fingerprint(inventory);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), 28u);
  EXPECT_EQ(*state->inventory_fingerprint(inventory), *first);
  EXPECT_NE(*state->inventory_fingerprint({{"a.mxf", 3}}), *first);
  EXPECT_FALSE(state->inventory_fingerprint({{"c.mxf", 3}}));

  TempDir other;
  auto touched = UploadState::open(other / "f.sqlite", "https://r", "d", "/f");
  ASSERT_TRUE(touched->insert_file("a.mxf", {3, "2000000000"}));
  ASSERT_TRUE(touched->insert_file("b.mxf", {4, "2000000002"}));
  EXPECT_NE(*touched->inventory_fingerprint(inventory), *first);
}

TEST(UploadState, FileStampsAndChanges) {
  TempDir dir;
  write_file(dir / "a.mxf", "abc");
  fs::last_write_time(dir / "a.mxf", std::chrono::file_clock::from_sys(
                                         std::chrono::sys_seconds(std::chrono::seconds(2))));
  auto stamp = file_stamp(dir / "a.mxf", "a.mxf");
  ASSERT_TRUE(stamp) << stamp.error().full_text();
  EXPECT_EQ(*stamp, (FileStamp{3, "2000000000"}));
  EXPECT_TRUE(ensure_unchanged(dir / "a.mxf", "a.mxf", *stamp));

  write_file(dir / "a.mxf", "abd");
  EXPECT_EQ(ensure_unchanged(dir / "a.mxf", "a.mxf", *stamp).error().text(),
            "Source changed during transfer: a.mxf");

  fs::create_symlink(dir / "a.mxf", dir / "link.mxf");
  fs::create_directory(dir / "folder");
  EXPECT_EQ(file_stamp(dir / "link.mxf", "link.mxf").error().text(),
            "Source must remain a regular file: link.mxf");
  EXPECT_EQ(ensure_unchanged(dir / "folder", "folder", *stamp).error().text(),
            "Source must remain a regular file: folder");
}

}  // namespace
}  // namespace orvanta::engine
