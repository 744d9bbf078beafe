#include "uploader/src/engine/download/state_db.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/src/sqlite.h"
#include "platform/src/read_file.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/temp_dir.h"

namespace orvanta::engine {
namespace {

namespace fs = std::filesystem;

struct Binding {
  std::string receiver = "https://receiver.example";
  std::string download = "download-1";
  std::string session = "session-1";
  fs::path destination = "/data/Downloads/Fixture";
};

base::Result<DownloadState> open_state(const fs::path& path, const Binding& b) {
  return DownloadState::open(path, b.receiver, b.download, b.session, b.destination);
}

std::string config_value(const fs::path& path, const std::string& key) {
  auto db = base::Database::open(path);
  auto select = db->prepare("SELECT value FROM config WHERE key = ?1");
  (void)select->bind(1, key);
  auto row = select->step();
  return row && *row ? select->column_text(0) : "<none>";
}

TEST(DownloadStateDb, BindsItselfAtTheFirstOpening) {
  struct Case {
    std::string name;
    Binding second;
    std::string failure;
  };
  Binding other_receiver;
  other_receiver.receiver = "https://other.example";
  Binding other_download_and_receiver = other_receiver;
  other_download_and_receiver.download = "download-2";
  Binding other_case;
  other_case.destination = "/data/downloads/fixture";
  Binding new_session;
  new_session.session = "session-2";
  const std::vector<Case> cases = {
      {"same binding, new session", new_session, ""},
      {"other receiver", other_receiver,
       "State belongs to a different receiver; use a separate state file"},
      {"download compared first", other_download_and_receiver,
       "State belongs to a different download; use a separate state file"},
      {"destination compared byte for byte", other_case,
       "State belongs to a different destination; use a separate state file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const fs::path path = dir / "x.download.sqlite";
    ASSERT_TRUE(open_state(path, Binding{}));
    auto second = open_state(path, c.second);
    EXPECT_EQ(second ? std::string() : second.error().full_text(), c.failure);
    EXPECT_EQ(config_value(path, "session"), c.failure.empty() ? c.second.session : "session-1");
    EXPECT_EQ(config_value(path, "destination"), "/data/Downloads/Fixture");
  }
}

ShareFile listed(std::string id, std::string path, std::uint64_t size,
                 std::optional<std::string> sha1 = std::nullopt) {
  return ShareFile{std::move(id), std::move(path), size, std::move(sha1), "ready"};
}

TEST(DownloadStateDb, ListingSyncKeepsDoneRowsAndClearsVerifiedOnChange) {
  const std::string digest = "AABBCCDDEEFF00112233445566778899AABBCCDD";
  const std::vector<ShareFile> base_listing = {listed("f1", "a.mxf", 10, digest),
                                               listed("f2", "b.mxf", 20)};
  struct Case {
    std::string name;
    std::vector<ShareFile> listing;
    std::vector<bool> done;
    bool verified_kept;
    std::vector<std::string> partials_removed;  // "stored>listed"
  };
  const std::vector<Case> cases = {
      {"unchanged (digest case ignored)", base_listing, {true, true}, true, {}},
      {"size changed",
       {listed("f1", "a.mxf", 11, digest), listed("f2", "b.mxf", 20)},
       {false, true},
       false,
       {"a.mxf>a.mxf"}},
      {"path changed",
       {listed("f1", "a.mxf", 10, digest), listed("f2", "c.mxf", 20)},
       {true, false},
       false,
       {"b.mxf>c.mxf"}},
      {"digest appears",
       {listed("f1", "a.mxf", 10, digest), listed("f2", "b.mxf", 20, digest)},
       {true, false},
       false,
       {"b.mxf>b.mxf"}},
      {"file dropped", {listed("f1", "a.mxf", 10, digest)}, {true}, false, {}},
      {"file added",
       {listed("f1", "a.mxf", 10, digest), listed("f2", "b.mxf", 20), listed("f3", "c.mxf", 5)},
       {true, true, false},
       false,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    auto state = open_state(dir / "x.download.sqlite", Binding{});
    ASSERT_TRUE(state);
    std::vector<std::string> removed;
    auto remove = [&](const std::string& stored, const std::string& now) -> base::Result<void> {
      removed.push_back(stored + ">" + now);
      return {};
    };
    auto first = state->apply_listing(base_listing, remove);
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[0].sha1,
              std::optional<std::string>("aabbccddeeff00112233445566778899aabbccdd"));
    ASSERT_TRUE(state->mark_file_done("f1"));
    ASSERT_TRUE(state->mark_file_done("f2"));
    ASSERT_TRUE(state->set_mark("verified"));
    removed.clear();

    auto planned = state->apply_listing(c.listing, remove);
    ASSERT_TRUE(planned);
    std::vector<bool> done;
    for (const auto& p : *planned) done.push_back(p.done);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(*state->has_config_key("verified"), c.verified_kept);
    EXPECT_EQ(removed, c.partials_removed);
  }
}

TEST(DownloadStateDb, FailedPartialRemovalLeavesTheListingUnapplied) {
  testing::TempDir dir;
  auto state = open_state(dir / "x.download.sqlite", Binding{});
  ASSERT_TRUE(state);
  auto keep = [](const std::string&, const std::string&) -> base::Result<void> { return {}; };
  ASSERT_TRUE(state->apply_listing({listed("f1", "a.mxf", 10)}, keep));
  ASSERT_TRUE(state->mark_file_done("f1"));
  ASSERT_TRUE(state->set_mark("verified"));
  auto refuse = [](const std::string&, const std::string&) -> base::Result<void> {
    return base::fail(base::Failure::os(EACCES));
  };
  EXPECT_FALSE(state->apply_listing({listed("f1", "a.mxf", 11), listed("f2", "b.mxf", 1)}, refuse));
  EXPECT_TRUE(*state->has_config_key("verified"));
  EXPECT_EQ(*state->done_file_ids(), std::set<std::string>{"f1"});
  auto again = state->apply_listing({listed("f1", "a.mxf", 10)}, keep);
  ASSERT_TRUE(again);
  EXPECT_TRUE((*again)[0].done);
}

TEST(DownloadStateDb, RefetchMarkStaysAcrossOpenings) {
  testing::TempDir dir;
  const fs::path path = dir / "x.download.sqlite";
  {
    auto state = open_state(path, Binding{});
    ASSERT_TRUE(state);
    EXPECT_FALSE(*state->has_config_key("refetched:f1"));
    ASSERT_TRUE(state->apply_listing({listed("f1", "a.mxf", 10)}, {}));
    ASSERT_TRUE(state->mark_file_done("f1"));
    ASSERT_TRUE(state->mark_for_refetch("f1"));
    EXPECT_TRUE(state->done_file_ids()->empty());
  }
  auto state = open_state(path, Binding{});
  ASSERT_TRUE(state);
  EXPECT_TRUE(*state->has_config_key("refetched:f1"));
}

// What stands in the database's place decides: nothing for a missing file or
// a database without a destination, a failure that says why for a file that
// is no database or cannot be read (the caller must not remove it as
// foreign). Nothing is created or changed.
TEST(DownloadStateDb, ReadDestinationTellsNothingFromAFileItCannotRead) {
  testing::TempDir dir;
  const fs::path state_path = dir / "x.download.sqlite";
  ASSERT_TRUE(open_state(state_path, Binding{}));
  EXPECT_EQ(read_download_destination(state_path).value(), fs::path("/data/Downloads/Fixture"));
  // A destination whose bytes are not UTF-8 is stored as text, with U+FFFD.
  Binding latin1;
  latin1.destination = "/data/Caf\xE9";
  ASSERT_TRUE(open_state(dir / "latin1.sqlite", latin1));
  EXPECT_EQ(read_download_destination(dir / "latin1.sqlite").value(),
            fs::path("/data/Caf\xEF\xBF\xBD"));

  testing::write_file(dir / "not a database", "hello, this is text");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(state_path, dir / "link");
  {
    auto empty = base::Database::open(dir / "empty.sqlite");
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty->execute("CREATE TABLE config (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
  }
  struct Case {
    const char* name;
    bool fails;
    std::optional<platform::FileTrouble> trouble;  // of a failure, when typed
  };
  const Case cases[] = {
      {"missing.sqlite", false, {}},
      {"empty.sqlite", false, {}},
      {"not a database", true, {}},
      {"folder", true, platform::FileTrouble::damaged},
      {"fifo", true, platform::FileTrouble::damaged},
      {"link", true, platform::FileTrouble::unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_download_destination(dir / c.name);
    ASSERT_EQ(!read, c.fails);
    if (read) {
      EXPECT_EQ(*read, std::nullopt);
    } else if (c.trouble) {
      EXPECT_EQ(platform::file_trouble(read.error()), *c.trouble);
    }
  }
  EXPECT_FALSE(fs::exists(dir / "missing.sqlite"));
  EXPECT_EQ(testing::read_file(dir / "not a database"), "hello, this is text");
}

}  // namespace
}  // namespace orvanta::engine
