#include "platform/src/session_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/src/temp_dir.h"

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;

// Runs `lock_session_file(base)` in a child process and gives whether the
// lock was taken there.
bool child_can_lock(const fs::path& base) {
  const pid_t pid = ::fork();
  if (pid == 0) _exit(lock_session_file(base) ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SessionLock, SecondLockFailsInThisProcessUntilTheFirstIsGone) {
  testing::TempDir dir;
  const fs::path base = dir / "0b6c4d7e-1111-4222-8333-944455556666.sqlite";
  auto first = lock_session_file(base);
  ASSERT_TRUE(first) << first.error().full_text();
  const fs::path lock = dir / "0b6c4d7e-1111-4222-8333-944455556666.lock";
  struct stat st {};
  ASSERT_EQ(::stat(lock.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);

  auto second = lock_session_file(base);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().os_error(), EWOULDBLOCK);
  EXPECT_TRUE(second.error().is<LockHeldElsewhere>());
  EXPECT_FALSE(child_can_lock(base));

  // Another transfer's lock is independent; a download's has its own name.
  EXPECT_TRUE(lock_session_file(dir / "other.sqlite"));
  EXPECT_TRUE(lock_session_file(dir / "0b6c4d7e-1111-4222-8333-944455556666.download.sqlite"));

  // Moving the lock keeps it held; dropping it frees the file.
  SessionLock moved = std::move(*first);
  EXPECT_FALSE(lock_session_file(base));
  { SessionLock gone = std::move(moved); }
  EXPECT_TRUE(lock_session_file(base));
  EXPECT_TRUE(child_can_lock(base));
}

TEST(SessionLock, CrashedHolderFreesTheLock) {
  testing::TempDir dir;
  const fs::path base = dir / "held.sqlite";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    auto lock = lock_session_file(base);
    const char byte = lock ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    for (;;) ::pause();
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(byte, 'y');
  EXPECT_FALSE(lock_session_file(base));
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(lock_session_file(base));
}

// An open that fails is the system's error, never "held elsewhere"; a link
// named like the lock is not followed (nothing is made where it points).
// Something in the lock file's place is named as in the way; a folder that
// cannot take the file is not.
TEST(SessionLock, OpenFailureIsTheSystemsError) {
  testing::TempDir dir;
  testing::TempDir outside;
  fs::create_symlink(outside / "made.lock", dir / "linked.lock");
  fs::create_directory(dir / "folder.lock");
  struct Case {
    fs::path base;
    int os_error;
    bool in_the_way;
  };
  const Case cases[] = {
      {dir / "missing folder" / "x.sqlite", ENOENT, false},
      {dir / "linked.sqlite", ELOOP, true},
      {dir / "folder.sqlite", EISDIR, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base.string());
    auto lock = lock_session_file(c.base);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().os_error(), c.os_error);
    EXPECT_FALSE(lock.error().is<LockHeldElsewhere>());
    const auto* in_the_way = lock.error().find<LockFileInTheWay>();
    ASSERT_EQ(in_the_way != nullptr, c.in_the_way);
    if (in_the_way) {
      EXPECT_EQ(in_the_way->path, fs::path(c.base).replace_extension("lock"));
    }
    EXPECT_EQ(lock.error().full_text().find(dir.path().string()), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "made.lock")));
}

}  // namespace
}  // namespace orvanta::platform
