#include "desktop/core/src/state/local_json.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "desktop/core/src/state/local_readers.h"
#include "desktop/core/src/state/saved_status.h"
#include "desktop/core/tests/state/file_faults.h"
#include "platform/src/atomic_file.h"
#include "testing/src/temp_dir.h"

namespace orvanta::state {
namespace {

namespace fs = std::filesystem;

std::string nest(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LocalJson, EntryRules) {
  // The record object is the first level, so a value under one of its keys
  // may open 126 more.
  const std::string status_head =
      R"({"recipient":"R","total_bytes":1,"status":"paused","updated_at":2,"x":)";
  struct Case {
    std::string text;
    bool preferences_ok;
  };
  const Case cases[] = {
      {"{}", true},
      {"{}\n", true},
      {" \t\r\n{} \t\r\n", true},
      {"", false},
      {" \n", false},
      {"{}{}", false},
      {"{},", false},
      {"{}x", false},
      {"{}\f", false},
      {"\xEF\xBB\xBF{}", false},
      {R"({"collapsed":["\ud800"]})", false},
      {"{\"collapsed\":[\"\xC3\x28\"]}", false},
      // Skipped keys are passed over at any depth.
      {R"({"other":)" + nest(127) + "}", true},
      {R"({"other":)" + nest(1'000'000) + "}", true},
      {R"({"other":[[[[}})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(parse_preferences_json(c.text).has_value(), c.preferences_ok);
  }
  // The status object reads its unknown keys, so the limit holds there.
  EXPECT_TRUE(parse_saved_status_json(status_head + nest(126) + "}"));
  EXPECT_FALSE(parse_saved_status_json(status_head + nest(127) + "}"));
  // A composition skips its unknown keys, wherever it stands.
  EXPECT_TRUE(parse_saved_status_json(status_head + R"(0,"cpls":[{"x":)" + nest(1000) + "}]}"));
}

TEST(LocalJson, WriteCreatesTheTargetAndLeavesNoTemporaryFile) {
  testing::TempDir dir;
  const fs::path target = dir / "preferences.json";
  ASSERT_TRUE(
      platform::write_file_atomically(target, R"({"tab":"dcps"})", platform::Durability::unsynced));
  EXPECT_EQ(contents(target), R"({"tab":"dcps"})");
  EXPECT_FALSE(fs::exists(dir / "preferences.json.tmp"));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(platform::write_file_atomically(target, "[]", platform::Durability::synced));
  EXPECT_EQ(contents(target), "[]");
}

TEST(LocalJson, FailedRenameKeepsTheOldFile) {
  testing::TempDir dir;
  const fs::path target = dir / "sent_again.json";
  ASSERT_TRUE(
      platform::write_file_atomically(target, R"({"a":"b"})", platform::Durability::unsynced));
  {
    file_faults::FailingRename failing(EIO);
    auto written =
        platform::write_file_atomically(target, R"({"a":"c"})", platform::Durability::synced);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().os_error(), EIO);
    EXPECT_EQ(written.error().full_text().find(dir.path().string()), std::string::npos);
  }
  EXPECT_EQ(parse_sent_again_json(contents(target)).value().at("a"), "b");
  EXPECT_FALSE(fs::exists(dir / "sent_again.json.tmp"));
}

// Lowers the process's file size limit for one scope, so that writes
// beyond it fail as on a full disk (EFBIG instead of the signal).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = saved_;
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t old_handler_;
};

TEST(LocalJson, FullDiskKeepsTheOldFileAndReportsTheFailure) {
  testing::TempDir dir;
  const fs::path target = dir / "pending_revocations.json";
  ASSERT_TRUE(platform::write_file_atomically(target, R"(["a"])", platform::Durability::unsynced));
  const std::string big = "[\"" + std::string(4096, 'x') + "\"]";
  base::Result<void> written;
  {
    FileSizeLimit limit(1024);
    written = platform::write_file_atomically(target, big, platform::Durability::synced);
  }
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().os_error(), EFBIG);
  EXPECT_EQ(parse_string_list_json(contents(target)).value(), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace orvanta::state
