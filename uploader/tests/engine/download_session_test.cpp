#include "uploader/src/engine/download/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "download_test_support.h"
#include "testing/src/dcp_fixture.h"

namespace orvanta::engine::download_test {
namespace {

namespace fs = std::filesystem;
using testing::Endpoint;
using testing::Fault;

std::string saved_session_id(const DownloadOptions& options) {
  auto saved =
      decode_saved_download_session(testing::read_file(session_file_path(options.state_path)));
  return saved ? saved->session_id : "<unreadable>";
}

TEST(DownloadSession, PreparingADownloadSavesTheSessionOnly) {
  ShareFixture share;
  auto details = open_download_session(share.options());
  ASSERT_TRUE(details) << details.error().full_text();
  EXPECT_EQ(details->storage_name, "source");
  std::vector<std::string> paths;
  for (const auto& f : details->files) paths.push_back(f.path);
  std::vector<std::string> listed;
  for (const auto& f : share.files()) listed.push_back(f.path);
  EXPECT_EQ(paths, listed);

  const fs::path folder = share.options().state_path.parent_path();
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(fs::exists(share.options().state_path));
  const std::string text = testing::read_file(session_file_path(share.options().state_path));
  EXPECT_TRUE(text.starts_with(R"({"central_url":")" + share.service().central_url() +
                               R"(","receiver_url":")"))
      << "keys in field order, trailing slashes removed";
}

TEST(DownloadSession, TakingUpTheSavedSession) {
  struct Case {
    std::string name;
    std::function<void(ShareFixture&)> change;
    std::string failure;       // empty: the session opens
    bool new_session = false;  // a grant was asked for and the file replaced
  };
  const std::vector<Case> cases = {
      {"still accepted", [](ShareFixture&) {}, "", false},
      {"more trailing slashes",
       [](ShareFixture& s) { s.options().central_url = s.service().central_url() + "///"; }, "",
       false},
      {"session no longer accepted (401)",
       [](ShareFixture& s) { s.service().add_fault(Endpoint::download_view, Fault::answer(401)); },
       "", true},
      {"session gone (404)",
       [](ShareFixture& s) {
         s.service().add_fault(Endpoint::download_view, Fault::answer(404, "no_session"));
       },
       "Service returned 404: \"no_session\"", false},
      {"revoked (410)", [](ShareFixture& s) { s.service().revoke_share("download-1"); },
       "Service returned 410: \"download_revoked\"", false},
      {"central address in other letter case",
       [](ShareFixture& s) {
         s.options().central_url = "HTTP" + s.service().central_url().substr(4);
       },
       "State belongs to a different central service", false},
      {"another download", [](ShareFixture& s) { s.options().download_id = "download-2"; },
       "State belongs to a different download", false},
      // A damaged file is set aside and a new session replaces it.
      {"file without its token",
       [](ShareFixture& s) {
         testing::write_file(
             session_file_path(s.options().state_path),
             R"({"central_url":"x","receiver_url":"y","download_id":"z","session_id":"s"})");
       },
       "", true},
      {"file cut short",
       [](ShareFixture& s) {
         testing::write_file(session_file_path(s.options().state_path), R"({"central_url":)");
       },
       "", true},
      {"a folder in its place",
       [](ShareFixture& s) {
         const fs::path file = session_file_path(s.options().state_path);
         fs::remove(file);
         fs::create_directory(file);
       },
       "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShareFixture share;
    ASSERT_TRUE(open_download_session(share.options()));
    const std::string first_id = saved_session_id(share.options());
    const auto grants = share.service().requests_to(Endpoint::grant).size();
    c.change(share);
    auto again = open_download_session(share.options());
    EXPECT_EQ(again ? std::string() : again.error().full_text(), c.failure);
    EXPECT_EQ(share.service().requests_to(Endpoint::grant).size() - grants,
              c.new_session ? 1u : 0u);
    EXPECT_EQ(saved_session_id(share.options()) != first_id, c.new_session);
    const fs::path aside = session_file_path(share.options().state_path) += ".damaged";
    EXPECT_EQ(fs::exists(aside), c.new_session && c.name != "session no longer accepted (401)");
  }
}

TEST(DownloadSession, NewSessionIsCheckedBeforeItIsSaved) {
  auto exchange = [](const std::string& session_id, const std::string& download_id) {
    return R"({"session_id":")" + session_id + R"(","token":"t","session":{"download_id":")" +
           download_id +
           R"(","dcp":{"storage_name":"F","state":"ready","total_bytes":0,"files":[]}}})";
  };
  struct Case {
    std::string name;
    std::string body;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"id of 64", exchange(std::string(64, 'a'), "download-1"), ""},
      {"id of 65", exchange(std::string(65, 'a'), "download-1"), "Invalid download session id"},
      {"empty id", exchange("", "download-1"), "Invalid download session id"},
      {"id with a dot", exchange("a.b", "download-1"), "Invalid download session id"},
      {"other download first", exchange("a.b", "download-2"),
       "The receiver opened a different download"},
      {"not a record", "[1]",
       "Invalid receiver response: invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShareFixture share;
    share.service().add_fault(Endpoint::open_download, Fault::answer_body(200, c.body));
    auto opened = open_download_session(share.options());
    EXPECT_EQ(opened ? std::string() : opened.error().full_text(), c.failure);
    EXPECT_EQ(fs::exists(session_file_path(share.options().state_path)), c.failure.empty());
  }
}

}  // namespace
}  // namespace orvanta::engine::download_test
