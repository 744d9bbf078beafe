// Where an upload goes: direct delivery, a new receiver session through the
// central service's grant, the saved session file, and what the receiver says
// about the delivery.
#include "uploader/src/engine/upload/session_resolution.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/src/read_file.h"
#include "uploader/src/engine/service.h"
#include "uploader/tests/engine/upload_harness.h"

namespace orvanta::engine::test {
namespace {

namespace fs = std::filesystem;
using orvanta::testing::Endpoint;
using orvanta::testing::Role;
using Kind = RemoteDeliveryState::Kind;

Console silent() {
  return Console{.out = [](std::string_view) {}, .err = [](std::string_view) {}};
}

TEST(SessionResolution, FetchMakesTheSessionOnceAndFollowsTheDelivery) {
  UploadHarness h;
  auto overview = fetch_delivery_state(h.options(), silent());
  ASSERT_TRUE(overview) << overview.error().full_text();
  EXPECT_EQ(overview->state.kind, Kind::not_started);
  EXPECT_EQ(overview->company.name, "Cinema Lumière");
  EXPECT_EQ(h.service().requests_to(Endpoint::open_upload).size(), 1u);

  // The saved session needs neither the invitation nor the grant any more.
  UploadOptions later = h.options();
  later.invitation_id.clear();
  later.grant.reset();
  EXPECT_TRUE(fetch_delivery_state(later, silent()));
  EXPECT_EQ(h.service().requests_to(Endpoint::open_upload).size(), 1u);

  h.options().pause_after_parts = 1;
  ASSERT_TRUE(h.run());
  EXPECT_EQ(fetch_delivery_state(later, silent())->state.kind, Kind::started);
  h.options().pause_after_parts.reset();
  ASSERT_TRUE(h.run());
  EXPECT_EQ(fetch_delivery_state(later, silent())->state.kind, Kind::received);

  h.service().refuse_connections(Role::receiver);
  auto unreachable = fetch_delivery_state(later, silent());
  ASSERT_TRUE(unreachable) << unreachable.error().full_text();
  EXPECT_EQ(unreachable->state.kind, Kind::unknown);

  auto loaded = load_saved_session(h.state());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->company.id, "company-1");
  EXPECT_EQ(loaded->state.kind, Kind::unknown);
}

TEST(SessionResolution, TheSessionFileIsCompactAndPrivate) {
  UploadHarness h;
  ASSERT_TRUE(fetch_delivery_state(h.options(), silent()));
  const fs::path file = session_file_path(h.state());
  EXPECT_EQ(file.filename(), "upload.session.json");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = orvanta::testing::read_file(file);
  const std::string expected_start = "{\"central_url\":\"" + h.service().central_url() +
                                     "\",\"receiver_url\":\"" + h.service().receiver_url() +
                                     "\",\"delivery_id\":\"" + h.delivery().delivery_id + "\"";
  EXPECT_TRUE(text.starts_with(expected_start)) << text;
  EXPECT_NE(text.find(",\"company\":{\"id\":\"company-1\",\"name\":\"Cinema Lumière\","
                      "\"branding\":null},\"context\":{\"distributor\":null,"),
            std::string::npos)
      << text;
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST(SessionResolution, RefusalsOfTheOptionsAndTheSavedSession) {
  UploadHarness h;
  ASSERT_TRUE(fetch_delivery_state(h.options(), silent()));
  auto client = build_http_client(true);
  ASSERT_TRUE(client);

  struct Case {
    const char* name;
    std::function<void(UploadOptions&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"receiver alone", [](UploadOptions& o) { o.receiver = "http://127.0.0.1:1"; },
       "Direct delivery requires both receiver and delivery"},
      {"delivery alone", [](UploadOptions& o) { o.delivery = "d"; },
       "Direct delivery requires both receiver and delivery"},
      {"direct and central",
       [](UploadOptions& o) {
         o.receiver = "http://127.0.0.1:1";
         o.delivery = "d";
       },
       "Direct delivery and central routing cannot be combined"},
      {"direct without token",
       [](UploadOptions& o) {
         o.receiver = "http://127.0.0.1:1";
         o.delivery = "d";
         o.central_url.clear();
       },
       "Set ORVANTA_UPLOAD_TOKEN"},
      {"no central service", [](UploadOptions& o) { o.central_url.clear(); },
       "This client distribution must configure ORVANTA_CENTRAL_URL"},
      {"another central service", [](UploadOptions& o) { o.central_url = "http://127.0.0.1:9"; },
       "State belongs to a different central service"},
      {"another invitation", [](UploadOptions& o) { o.invitation_id = "invitation-2"; },
       "State belongs to a different invitation"},
      {"plain http not allowed", [](UploadOptions& o) { o.allow_http = false; },
       "HTTPS is required; --allow-http is only for isolated development"},
  };
  ::unsetenv("ORVANTA_CENTRAL_URL");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UploadOptions options = h.options();
    c.change(options);
    auto resolved = resolve_upload_session(options, h.state(), *client, silent());
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error().text(), c.message);
  }

  // The configured address may end in slashes; the environment stands in for
  // a missing one.
  UploadOptions trailing = h.options();
  trailing.central_url += "//";
  EXPECT_TRUE(resolve_upload_session(trailing, h.state(), *client, silent()));
  UploadOptions from_environment = h.options();
  from_environment.central_url.clear();
  ::setenv("ORVANTA_CENTRAL_URL", h.service().central_url().c_str(), 1);
  EXPECT_TRUE(resolve_upload_session(from_environment, h.state(), *client, silent()));
  ::unsetenv("ORVANTA_CENTRAL_URL");
}

TEST(SessionResolution, ANewSessionNeedsAnInvitationAndAGrant) {
  UploadHarness h;
  auto client = build_http_client(true);
  UploadOptions options = h.options();
  options.grant.reset();
  EXPECT_EQ(resolve_upload_session(options, h.state(), *client, silent()).error().text(),
            "Sign in: this delivery needs a central authorisation");
  options.invitation_id.clear();
  EXPECT_EQ(resolve_upload_session(options, h.state(), *client, silent()).error().text(),
            "Set ORVANTA_INVITATION_ID");
  EXPECT_TRUE(h.service().requests_to(Endpoint::open_upload).empty());
}

// A damaged session file is typed as damaged (not a connection failure),
// kept under a new name, and with a grant a new receiver session replaces it.
TEST(SessionResolution, ADamagedSessionFileIsSetAsideAndReplaced) {
  UploadHarness h;
  const fs::path file = session_file_path(h.state());
  const fs::path aside = fs::path(file) += ".damaged";
  orvanta::testing::write_file(file, "{\"central_url\":");
  auto loaded = load_saved_session(h.state());
  ASSERT_FALSE(loaded);
  EXPECT_EQ(platform::file_trouble(loaded.error()), platform::FileTrouble::damaged);

  auto client = build_http_client(true);
  UploadOptions without_grant = h.options();
  without_grant.grant.reset();
  auto refused = resolve_upload_session(without_grant, h.state(), *client, silent());
  ASSERT_FALSE(refused);
  EXPECT_EQ(platform::file_trouble(refused.error()), platform::FileTrouble::damaged);
  EXPECT_EQ(orvanta::testing::read_file(aside), "{\"central_url\":");
  EXPECT_FALSE(fs::exists(file));

  // A folder where the file should be: the same, under the next free name.
  fs::create_directory(file);
  auto resolved = resolve_upload_session(h.options(), h.state(), *client, silent());
  ASSERT_TRUE(resolved) << resolved.error().full_text();
  EXPECT_TRUE(fs::is_directory(fs::path(file) += ".damaged-2"));
  EXPECT_TRUE(load_saved_session(h.state()));
  EXPECT_EQ(h.service().requests_to(Endpoint::open_upload).size(), 1u);
}

// A grant answer may be far larger than most local files (a company's
// branding): the session file made from it reads back whole, so that later
// runs keep the receiver session instead of setting the file aside and
// opening new ones.
TEST(SessionResolution, ASessionFileWithALargeBrandingReadsBack) {
  UploadHarness h;
  const std::string branding(3 * 1024 * 1024, 'b');
  h.options().grant->company.branding = base::JsonValue(branding);
  ASSERT_TRUE(fetch_delivery_state(h.options(), silent()));
  ASSERT_GT(fs::file_size(session_file_path(h.state())), 3u * 1024 * 1024);

  h.options().pause_after_parts = 1;
  auto run = h.run();
  ASSERT_TRUE(run) << run.error().full_text();
  auto again = fetch_delivery_state(h.options(), silent());
  ASSERT_TRUE(again) << again.error().full_text();
  EXPECT_EQ(again->company.branding, base::JsonValue(branding));
  EXPECT_EQ(h.service().requests_to(Endpoint::open_upload).size(), 1u);
  EXPECT_FALSE(fs::exists(fs::path(session_file_path(h.state())) += ".damaged"));
}

TEST(SessionResolution, DirectDeliveryNeedsNoSessionFile) {
  UploadHarness h;
  UploadOptions options = h.options();
  options.central_url.clear();
  options.invitation_id.clear();
  options.grant.reset();
  options.receiver = h.service().receiver_url();
  options.delivery = h.delivery().delivery_id;
  options.upload_token = h.delivery().upload_token;
  EXPECT_FALSE(fetch_delivery_state(options, silent()));  // no session file to read

  h.options() = options;
  h.options().pause_after_parts = 2;
  auto result = h.run();
  ASSERT_TRUE(result) << result.error().full_text();
  EXPECT_EQ(h.stored_puts(), 2u);
  EXPECT_FALSE(fs::exists(session_file_path(h.state())));
}

TEST(SessionResolution, ClientDescriptionNamesTheBuildTarget) {
  UploadOptions options;
  options.client = "Orvanta 1.1.1";
  EXPECT_EQ(client_description(options), "Orvanta 1.1.1 linux/x86_64");
}

TEST(RunUpload, ChecksPathsAndPauseBeforeAnythingElse) {
  UploadHarness h;
  h.service().clear_requests();  // the harness's own grant request
  h.pause() = true;
  ASSERT_TRUE(h.run());
  ASSERT_EQ(h.events().size(), 1u);
  EXPECT_EQ(kind_of(h.events()[0]), "TransferPaused");
  EXPECT_FALSE(fs::exists(h.state().parent_path()));
  // A caller without a callback gets the same quiet success.
  EXPECT_TRUE(run_upload(h.options(), h.pause(), {}));
  h.pause() = false;

  struct Case {
    const char* name;
    std::function<void(UploadOptions&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"missing folder", [](UploadOptions& o) { o.folder /= "missing"; },
       "Source folder not found"},
      {"folder is a file", [](UploadOptions& o) { o.folder /= "ASSETMAP.xml"; },
       "--folder must be a directory"},
      {"state in the folder", [](UploadOptions& o) { o.state = o.folder / "upload.sqlite"; },
       "The state database must be outside the source folder"},
      {"state below the folder", [](UploadOptions& o) { o.state = o.folder / "a/b/upload.sqlite"; },
       "The state database must be outside the source folder"},
  };
  const UploadOptions good = h.options();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.options() = good;
    c.change(h.options());
    auto result = h.run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), c.message);
  }
  EXPECT_TRUE(h.service().requests().empty());
  EXPECT_FALSE(fs::exists(h.folder() / "a"));  // nothing made inside the source folder

  // Beside the folder, in its parent, is fine.
  h.options() = good;
  h.options().state = h.folder().parent_path() / "beside.sqlite";
  h.options().pause_after_parts = 1;
  EXPECT_TRUE(h.run());
}

}  // namespace
}  // namespace orvanta::engine::test
