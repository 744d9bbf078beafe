#include "platform/src/link_scheme.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "testing/src/dcp_fixture.h"
#include "testing/src/temp_dir.h"

namespace orvanta::platform {
namespace {

namespace fs = std::filesystem;
using orvanta::testing::read_file;
using orvanta::testing::write_file;

constexpr const char* kDefaultLine = "x-scheme-handler/orvanta=org.orvanta.desktop.desktop";

// A person's home with its XDG folders, and a program to register. GLib
// reads the XDG variables once per process, so every registration runs in a
// child process of its own.
class LinkSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(config());
    fs::create_directories(root() / "system");
    fs::create_directories(program().parent_path());
    fs::copy_file("/bin/true", program());
  }

  const fs::path& root() const { return dir_.path(); }
  fs::path config() const { return root() / "config"; }
  fs::path data() const { return root() / "data"; }
  fs::path mimeapps() const { return config() / "mimeapps.list"; }
  fs::path entry() const { return data() / "applications" / "org.orvanta.desktop.desktop"; }
  // A path with a space and a letter beyond ASCII.
  fs::path program() const { return root() / "My Apps é" / "orvanta-desktop"; }

  // Runs `body` in a child process with the XDG folders set; answers its
  // exit status.
  pid_t start_child(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
      setenv("XDG_DATA_HOME", data().c_str(), 1);
      setenv("XDG_CONFIG_HOME", config().c_str(), 1);
      setenv("XDG_DATA_DIRS", (root() / "system").c_str(), 1);
      setenv("XDG_CONFIG_DIRS", (root() / "system").c_str(), 1);
      _exit(body());
    }
    return pid;
  }
  static int wait_child(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Registers `executable` in a child; answers the failure text, empty on
  // success.
  std::string register_program(const fs::path& executable) {
    const fs::path failure = root() / "failure.txt";
    fs::remove(failure);
    int status = wait_child(start_child([&] {
      auto done = register_link_scheme("org.orvanta.desktop", "Orvanta", "org.orvanta.desktop",
                                       "orvanta", executable);
      if (done) return 0;
      write_file(failure, done.error().full_text());
      return 1;
    }));
    if (status == 0) return "";
    return fs::exists(failure) ? read_file(failure) : "child ended with " + std::to_string(status);
  }
  std::string register_program() { return register_program(program()); }

  static mode_t mode_of(const fs::path& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
  }

  orvanta::testing::TempDir dir_;
};

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(LinkSchemeTest, AFirstRegistrationWritesTheEntryAndMakesItTheDefault) {
  write_file(mimeapps(), "[Default Applications]\na/b=c.desktop\n");
  chmod(mimeapps().c_str(), 0644);
  ASSERT_EQ(register_program(), "");
  const std::string written = read_file(entry());
  // GLib's own quoting, which its launcher reads back (it found the program).
  EXPECT_NE(written.find("Exec='" + program().string() + "' %u\n"), std::string::npos) << written;
  EXPECT_NE(written.find("Icon=org.orvanta.desktop\n"), std::string::npos);
  EXPECT_NE(written.find("MimeType=x-scheme-handler/orvanta;\n"), std::string::npos);
  const std::string list = read_file(mimeapps());
  EXPECT_NE(list.find(kDefaultLine), std::string::npos) << list;
  EXPECT_NE(list.find("a/b=c.desktop"), std::string::npos);
  EXPECT_EQ(mode_of(mimeapps()), 0644u);
}

TEST_F(LinkSchemeTest, AlreadyTheDefaultLeavesMimeappsUntouched) {
  ASSERT_EQ(register_program(), "");
  // The person's own file afterwards: CRLF line ends, comments, a mode.
  const std::string own = std::string("# mine\r\n[Default Applications]\r\n") + kDefaultLine +
                          "\r\ntext/html=firefox.desktop\r\n";
  write_file(mimeapps(), own);
  chmod(mimeapps().c_str(), 0640);
  const auto entry_time = fs::last_write_time(entry());
  ASSERT_EQ(register_program(), "");
  EXPECT_EQ(read_file(mimeapps()), own);
  EXPECT_EQ(mode_of(mimeapps()), 0640u);
  // The entry itself is not written again either.
  EXPECT_EQ(fs::last_write_time(entry()), entry_time);
}

TEST_F(LinkSchemeTest, AnEntryKeptAsALinkStaysALinkWhileItHoldsTheEntry) {
  ASSERT_EQ(register_program(), "");
  const std::string content = read_file(entry());
  // The person keeps the entry among their own files and links it here.
  const fs::path kept = root() / "dotfiles" / "org.orvanta.desktop.desktop";
  write_file(kept, content);
  fs::remove(entry());
  fs::create_symlink(kept, entry());
  ASSERT_EQ(register_program(), "");
  EXPECT_TRUE(fs::is_symlink(entry()));
  EXPECT_EQ(read_file(kept), content);

  // An entry that no longer starts this program is written anew; the
  // person's own file stays as it was.
  write_file(kept, "[Desktop Entry]\nType=Application\nName=Old\nExec=/old/path %u\n");
  ASSERT_EQ(register_program(), "");
  EXPECT_EQ(read_file(entry()), content);
  EXPECT_EQ(read_file(kept), "[Desktop Entry]\nType=Application\nName=Old\nExec=/old/path %u\n");
}

TEST_F(LinkSchemeTest, ACrlfFileKeepsOneDefaultGroupAndEveryDefault) {
  write_file(mimeapps(),
             "[Default Applications]\r\ntext/html=firefox.desktop\r\n\r\n"
             "[Added Associations]\r\nimage/png=eog.desktop;\r\n");
  ASSERT_EQ(register_program(), "");
  const std::string list = read_file(mimeapps());
  EXPECT_EQ(count(list, "[Default Applications]"), 1u) << list;
  EXPECT_NE(list.find(kDefaultLine), std::string::npos) << list;
  EXPECT_NE(list.find("text/html=firefox.desktop"), std::string::npos);
  EXPECT_NE(list.find("image/png=eog.desktop;"), std::string::npos);
}

TEST_F(LinkSchemeTest, ALinkedOrReadOnlyFileIsLeftAloneAndTheFailureSaid) {
  const std::string text = "[Default Applications]\ntext/html=firefox.desktop\n";
  const std::string refusal =
      "mimeapps.list is a symbolic link or cannot be written: the program is not made the "
      "default handler of its links";
  // A link into the person's dotfiles.
  write_file(root() / "dotfiles" / "mimeapps.list", text);
  fs::create_symlink(root() / "dotfiles" / "mimeapps.list", mimeapps());
  EXPECT_EQ(register_program(), refusal);
  EXPECT_TRUE(fs::is_symlink(mimeapps()));
  EXPECT_EQ(read_file(root() / "dotfiles" / "mimeapps.list"), text);

  fs::remove(mimeapps());
  write_file(mimeapps(), text);
  chmod(mimeapps().c_str(), 0444);
  EXPECT_EQ(register_program(), refusal);
  EXPECT_EQ(read_file(mimeapps()), text);
  EXPECT_EQ(mode_of(mimeapps()), 0444u);
}

TEST_F(LinkSchemeTest, AProgramPathTheDesktopCannotStartIsReportedAndNothingWritten) {
  for (const char* name : {"100%", "bad\xff"}) {
    SCOPED_TRACE(name);
    const fs::path odd = root() / name / "orvanta-desktop";
    fs::create_directories(odd.parent_path());
    fs::copy_file("/bin/true", odd, fs::copy_options::overwrite_existing);
    EXPECT_EQ(register_program(odd),
              "The program's path holds '%' or is not UTF-8: the desktop cannot start it");
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(fs::exists(mimeapps()));
  }
  // A program that is not there: GLib does not take the entry.
  EXPECT_EQ(register_program(root() / "missing"),
            "The desktop does not find the program's desktop entry");
  EXPECT_FALSE(fs::exists(mimeapps()));
}

TEST_F(LinkSchemeTest, DefaultsSetByAnotherProgramMeanwhileAreAllKept) {
  // Another program's entry, which sets 300 defaults through GIO while the
  // program starts again and again.
  write_file(data() / "applications" / "other.desktop",
             "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %u\n");
  ASSERT_EQ(register_program(), "");
  constexpr int kDefaults = 300;
  pid_t other = start_child([] {
    GDesktopAppInfo* info = g_desktop_app_info_new("other.desktop");
    if (!info) return 2;
    for (int i = 0; i < kDefaults; ++i) {
      std::string type = "x-test/type-" + std::to_string(i);
      if (!g_app_info_set_as_default_for_type(G_APP_INFO(info), type.c_str(), nullptr)) return 3;
    }
    g_object_unref(info);
    return 0;
  });
  for (int start = 0; start < 20; ++start) ASSERT_EQ(register_program(), "");
  ASSERT_EQ(wait_child(other), 0);
  const std::string list = read_file(mimeapps());
  for (int i = 0; i < kDefaults; ++i) {
    EXPECT_NE(list.find("x-test/type-" + std::to_string(i) + "=other.desktop\n"),
              std::string::npos)
        << i;
  }
  EXPECT_NE(list.find(kDefaultLine), std::string::npos);
}

}  // namespace
}  // namespace orvanta::platform
