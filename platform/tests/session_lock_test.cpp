#include "platform/src/session_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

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

    // A running copy's lock is refused the same way, and nothing runs alone.
    bool ran = false;
    auto held = hold_copy_lock(fs::path(c.base).replace_extension("lock"), [&] { ran = true; });
    ASSERT_FALSE(held);
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.error().os_error(), c.os_error);
    EXPECT_EQ(held.error().find<LockFileInTheWay>() != nullptr, c.in_the_way);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "made.lock")));
}

// Whether a child process can take `lock` with flock(`operation` | LOCK_NB)
// through an open file of its own.
bool child_can_flock(const fs::path& lock, int operation) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    _exit(fd >= 0 && ::flock(fd, operation | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another running copy: a child process that takes hold_copy_lock(`lock`)
// and keeps it until it is killed. It says 'a' when its time alone begins
// (where it waits for go() when told to) and 'h' once it holds the lock
// shared.
class OtherCopy {
 public:
  OtherCopy(const fs::path& lock, bool waits_alone) {
    if (::pipe(to_child_) != 0 || ::pipe(from_child_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      auto held = hold_copy_lock(lock, [&] {
        say('a');
        char go = 0;
        if (waits_alone) (void)!::read(to_child_[0], &go, 1);
      });
      if (held) say('h');
      for (;;) ::pause();
    }
  }
  ~OtherCopy() {
    kill_now();
    for (int fd : {to_child_[0], to_child_[1], from_child_[0], from_child_[1]}) ::close(fd);
  }

  // The child's next word.
  char heard() {
    char byte = 0;
    return ::read(from_child_[0], &byte, 1) == 1 ? byte : 0;
  }
  void go() { (void)!::write(to_child_[1], "g", 1); }
  void kill_now() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  void say(char byte) { (void)!::write(from_child_[1], &byte, 1); }

  int to_child_[2] = {-1, -1};
  int from_child_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// Whether this process waits for a flock of the file `inode` (the system's
// table of locks shows a waiting request as "->").
bool waiting_for_lock(ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string pid = " " + std::to_string(::getpid()) + " ";
  const std::string file = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("-> FLOCK") != std::string::npos && line.find(pid) != std::string::npos &&
        line.find(file) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// A running copy's lock is taken alone, and its work alone runs, only when
// no other copy holds it; no other copy takes it meanwhile; a copy that
// finds another in its time alone waits for that time to end. In the end
// every copy holds it shared.
TEST(CopyLock, TakenAloneOnlyWhenNoOtherCopyHoldsIt) {
  enum class Other { none, killed, shared, alone };
  struct Case {
    const char* what;
    Other other;
    bool runs_alone;
  };
  const Case cases[] = {
      {"no other copy", Other::none, true},
      {"a copy that was killed", Other::killed, true},
      {"a copy that holds it shared", Other::shared, false},
      {"a copy in its time alone", Other::alone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const fs::path lock = dir / "running.lock";
    std::optional<OtherCopy> other;
    if (c.other != Other::none) {
      other.emplace(lock, c.other == Other::alone);
      ASSERT_EQ(other->heard(), 'a');
      if (c.other != Other::alone) {
        ASSERT_EQ(other->heard(), 'h');
      }
      if (c.other == Other::killed) other->kill_now();
    }
    // The other copy's time alone ends only once this one waits for it.
    std::thread release;
    bool waited = false;
    if (c.other == Other::alone) {
      struct stat st {};
      ASSERT_EQ(::stat(lock.c_str(), &st), 0);
      release = std::thread([&, inode = st.st_ino] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(waited = waiting_for_lock(inode)) && std::chrono::steady_clock::now() < end) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        other->go();
      });
    }

    bool ran = false;
    bool others_kept_out = false;
    auto held = hold_copy_lock(lock, [&] {
      ran = true;
      others_kept_out = !child_can_flock(lock, LOCK_SH);
    });
    if (release.joinable()) release.join();
    ASSERT_TRUE(held) << held.error().full_text();
    EXPECT_EQ(ran, c.runs_alone);
    EXPECT_EQ(others_kept_out, c.runs_alone);
    if (c.other == Other::alone) {
      EXPECT_TRUE(waited);
      EXPECT_EQ(other->heard(), 'h');
    }
    EXPECT_TRUE(child_can_flock(lock, LOCK_SH));
    EXPECT_FALSE(child_can_flock(lock, LOCK_EX));
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Once every copy is gone, the next one is alone again.
    other.reset();
    { SessionLock gone = std::move(*held); }
    ran = false;
    EXPECT_TRUE(hold_copy_lock(lock, [&] { ran = true; }));
    EXPECT_TRUE(ran);
  }
}

}  // namespace
}  // namespace orvanta::platform
