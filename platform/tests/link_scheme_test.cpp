#include "platform/src/link_scheme.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/src/dcp_fixture.h"
#include "testing/src/temp_dir.h"

namespace orvanta::platform {
namespace {

TEST(LinkSchemeTest, ExecArgumentsAreQuotedAsDesktopEntriesRequire) {
  struct Case {
    const char* argument;
    std::optional<std::string> written;
  } cases[] = {
      {"/usr/bin/orvanta-desktop", "/usr/bin/orvanta-desktop"},
      {"/opt/My Apps/orvanta", R"("/opt/My Apps/orvanta")"},
      {"/opt/é/orvanta", "/opt/é/orvanta"},
      {"/opt/a$b/x", R"("/opt/a\\$b/x")"},
      {"/opt/a\"b/x", R"("/opt/a\\"b/x")"},
      {"/opt/a\\b/x", R"("/opt/a\\\\b/x")"},
      {"/opt/a`b/x", R"("/opt/a\\`b/x")"},
      {"/opt/100%/x", "/opt/100%%/x"},
      {"/opt/a'b;c/x", R"("/opt/a'b;c/x")"},
      {"/opt/a\nb/x", std::nullopt},
      {"/opt/a\tb/x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(desktop_exec_argument(c.argument), c.written);
  }
}

TEST(LinkSchemeTest, TheDefaultApplicationLineIsSetAndEveryOtherLineKept) {
  const char* type = "x-scheme-handler/orvanta";
  const char* id = "org.orvanta.desktop.desktop";
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"", "[Default Applications]\nx-scheme-handler/orvanta=org.orvanta.desktop.desktop\n"},
      {"[Default Applications]\ntext/html=firefox.desktop\n",
       "[Default Applications]\ntext/html=firefox.desktop\n"
       "x-scheme-handler/orvanta=org.orvanta.desktop.desktop\n"},
      {"[Default Applications]\nx-scheme-handler/orvanta=old.desktop\ntext/x=y.desktop\n"
       "[Added Associations]\nx-scheme-handler/orvanta=old.desktop;\n",
       "[Default Applications]\nx-scheme-handler/orvanta=org.orvanta.desktop.desktop\n"
       "text/x=y.desktop\n[Added Associations]\nx-scheme-handler/orvanta=old.desktop;\n"},
      {"[Added Associations]\na/b=c.desktop;\n[Default Applications]\n[Other]\nk=v\n",
       "[Added Associations]\na/b=c.desktop;\n[Default Applications]\n"
       "x-scheme-handler/orvanta=org.orvanta.desktop.desktop\n[Other]\nk=v\n"},
      {"[Added Associations]\na/b=c.desktop;",
       "[Added Associations]\na/b=c.desktop;\n\n[Default Applications]\n"
       "x-scheme-handler/orvanta=org.orvanta.desktop.desktop\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    EXPECT_EQ(with_default_application(c.before, type, id), c.after);
  }
}

// An environment of the given variables only.
EnvironmentLookup environment(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(std::string(name));
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

TEST(LinkSchemeTest, RegistrationWritesTheEntryAndTheDefaultUnderTheXdgFolders) {
  orvanta::testing::TempDir root_dir;
  const std::filesystem::path& root = root_dir.path();
  orvanta::testing::write_file(root / "config" / "mimeapps.list",
                               "[Default Applications]\na/b=c.desktop\n");
  EnvironmentLookup xdg = environment({{"XDG_DATA_HOME", (root / "data").string()},
                                       {"XDG_CONFIG_HOME", (root / "config").string()},
                                       {"HOME", (root / "unused").string()}});
  ASSERT_TRUE(register_link_scheme("org.orvanta.desktop", "Orvanta", "orvanta",
                                   "/opt/Orvanta App/orvanta-desktop", xdg));
  EXPECT_EQ(
      orvanta::testing::read_file(root / "data" / "applications" / "org.orvanta.desktop.desktop"),
      "[Desktop Entry]\nType=Application\nName=Orvanta\n"
      "Exec=\"/opt/Orvanta App/orvanta-desktop\" %u\nTerminal=false\nNoDisplay=true\n"
      "MimeType=x-scheme-handler/orvanta;\n");
  EXPECT_EQ(orvanta::testing::read_file(root / "config" / "mimeapps.list"),
            "[Default Applications]\na/b=c.desktop\n"
            "x-scheme-handler/orvanta=org.orvanta.desktop.desktop\n");
  EXPECT_FALSE(std::filesystem::exists(root / "config" / "mimeapps.list.tmp"));

  // Without XDG variables, the folders under HOME; a path that cannot be
  // written on one line fails and writes nothing.
  EnvironmentLookup home = environment(
      {{"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", "relative"}, {"HOME", (root / "home").string()}});
  EXPECT_FALSE(register_link_scheme("org.orvanta.desktop", "Orvanta", "orvanta", "/a\nb", home));
  EXPECT_FALSE(std::filesystem::exists(root / "home"));
  ASSERT_TRUE(register_link_scheme("org.orvanta.desktop", "Orvanta", "orvanta", "/bin/o", home));
  EXPECT_FALSE(
      register_link_scheme("org.orvanta.desktop", "Orvanta", "orvanta", "/bin/o", environment({})));
  EXPECT_TRUE(std::filesystem::exists(root / "home" / ".local/share/applications" /
                                      "org.orvanta.desktop.desktop"));
  EXPECT_EQ(orvanta::testing::read_file(root / "home" / ".config" / "mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/orvanta=org.orvanta.desktop.desktop\n");
}

}  // namespace
}  // namespace orvanta::platform
