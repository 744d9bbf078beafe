// The one reader of local files: what each kind of file in the way gives,
// and how a damaged file is set aside.
#include "platform/src/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "base/tests/scratch_dir.h"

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
      // The system fails the read itself (EIO): the file is there, not damaged.
      {"read fails", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); },
       FileTrouble::unreadable, EIO},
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

}  // namespace
}  // namespace orvanta::platform
