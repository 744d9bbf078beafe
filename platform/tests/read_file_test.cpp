// The one reader of local files: what each kind of file in the way gives,
// and how a damaged file is set aside.
#include "platform/src/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "base/tests/scratch_dir.h"
#include "platform/tests/rename_faults.h"

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;
using base::Scratch;

TEST(ReadFile, EachKindOfFileGivesItsContentOrItsTrouble) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::optional<FileTrouble> trouble;  // none: read whole
    int os_error;
  };
  const Case cases[] = {
      {"regular", [](const fs::path& p) { std::ofstream(p) << R"({"a":1})"; }, {}, 0},
      {"at the limit", [](const fs::path& p) { std::ofstream(p) << std::string(1024 * 1024, 'x'); },
       {}, 0},
      {"missing", [](const fs::path&) {}, FileTrouble::missing, ENOENT},
      {"file in the path", [](const fs::path& p) { std::ofstream(p.parent_path()) << ""; },
       FileTrouble::missing, ENOTDIR},
      // A FIFO named like a record must not hang the reader waiting for a writer.
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       FileTrouble::damaged, EINVAL},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, FileTrouble::damaged, EINVAL},
      {"over the limit",
       [](const fs::path& p) { std::ofstream(p) << std::string(1024 * 1024 + 1, 'x'); },
       FileTrouble::damaged, EFBIG},
      // A link in the file's place is not followed, wherever it points.
      {"link to a file", [](const fs::path& p) {
         std::ofstream(p.parent_path() / "target") << R"({"a":1})";
         fs::create_symlink(p.parent_path() / "target", p);
       },
       FileTrouble::unreadable, ELOOP},
      {"link loop", [](const fs::path& p) { fs::create_symlink(p, p); }, FileTrouble::unreadable,
       ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    const fs::path path = std::string(c.name) == "file in the path" ? dir / "f" / "x.json"
                                                                     : dir / "x.json";
    c.make(path);
    auto read = read_whole_file(path);
    if (!c.trouble) {
      ASSERT_TRUE(read) << read.error().full_text();
      EXPECT_EQ(read->size(), fs::file_size(path));
      continue;
    }
    ASSERT_FALSE(read);
    EXPECT_EQ(file_trouble(read.error()), *c.trouble);
    EXPECT_EQ(is_missing_file(read.error()), c.trouble == FileTrouble::missing);
    EXPECT_EQ(read.error().os_error(), c.os_error);
    EXPECT_EQ(read.error().full_text().find(dir.path().string()), std::string::npos);
  }
}

// The system fails the read itself (EIO): the file is there, not damaged.
TEST(ReadFile, AFailedReadIsUnreadable) {
  auto read = read_whole_file("/proc/self/mem");
  ASSERT_FALSE(read);
  EXPECT_EQ(file_trouble(read.error()), FileTrouble::unreadable);
  EXPECT_EQ(read.error().os_error(), EIO);
}

// The check tells what stands in a file's place as the reader would, for
// files that another library opens itself.
TEST(ReadFile, TheCheckGivesTheReadersTrouble) {
  Scratch dir;
  std::ofstream(dir / "regular") << "SQLite format 3";
  std::ofstream(dir / "empty") << "";
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "regular", dir / "link");
  fs::create_symlink("/proc/self/mem", dir / "link to a failing file");
  struct Case {
    fs::path path;
    std::optional<FileTrouble> trouble;  // none: fine
  };
  const Case cases[] = {
      {dir / "regular", {}},
      {dir / "empty", {}},
      {dir / "missing", FileTrouble::missing},
      {dir / "folder", FileTrouble::damaged},
      {dir / "fifo", FileTrouble::damaged},
      {dir / "link", FileTrouble::unreadable},
      {dir / "link to a failing file", FileTrouble::unreadable},
      {"/proc/self/mem", FileTrouble::unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto checked = check_local_file(c.path);
    ASSERT_EQ(checked.has_value(), !c.trouble);
    if (c.trouble) {
      EXPECT_EQ(file_trouble(checked.error()), *c.trouble);
    }
  }
}

TEST(ReadFile, ASmallerLimitIsKept) {
  Scratch dir;
  std::ofstream(dir / "x") << "12345";
  EXPECT_TRUE(read_whole_file(dir / "x", 5));
  auto over = read_whole_file(dir / "x", 4);
  ASSERT_FALSE(over);
  EXPECT_EQ(file_trouble(over.error()), FileTrouble::damaged);
}

TEST(ReadFile, DamagedFilesAreSetAsideUnderNewNamesAndNeverReplaced) {
  Scratch dir;
  const fs::path path = dir / "x.session.json";
  std::ofstream(path) << "first";
  EXPECT_EQ(set_aside_damaged_file(path).value(), dir / "x.session.json.damaged");
  std::ofstream(path) << "second";
  EXPECT_EQ(set_aside_damaged_file(path).value(), dir / "x.session.json.damaged-2");
  fs::create_directory(path);  // a folder in the way goes aside too
  EXPECT_EQ(set_aside_damaged_file(path).value(), dir / "x.session.json.damaged-3");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(read_whole_file(dir / "x.session.json.damaged").value(), "first");
  EXPECT_EQ(read_whole_file(dir / "x.session.json.damaged-2").value(), "second");
  EXPECT_FALSE(set_aside_damaged_file(path));  // nothing left to set aside
}

// Where the file system answers EINVAL to RENAME_NOREPLACE, a file is still
// set aside, and an earlier damaged copy is still never replaced: files and
// links through a hard link, a folder under a name seen free.
TEST(ReadFile, WithoutNoReplaceRenamesDamagedFilesAreStillSetAsideAndNeverReplaced) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"file", [](const fs::path& p) { std::ofstream(p) << "second"; }},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch dir;
    const fs::path path = dir / "x.sqlite";
    std::ofstream(path) << "first";
    rename_faults::NoReplaceUnsupported no_replace;
    ASSERT_EQ(set_aside_damaged_file(path).value(), dir / "x.sqlite.damaged");
    c.make(path);
    auto aside = set_aside_damaged_file(path);
    ASSERT_TRUE(aside) << aside.error().full_text();
    EXPECT_EQ(*aside, dir / "x.sqlite.damaged-2");
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(read_whole_file(dir / "x.sqlite.damaged").value(), "first");
    EXPECT_EQ(fs::symlink_status(*aside).type(), [&] {
      c.make(dir / "expected");
      return fs::symlink_status(dir / "expected").type();
    }());
  }
}

}  // namespace
}  // namespace orvanta::platform
