#include "desktop/app/src/commands.h"

#include <gtest/gtest.h>

#include <set>

#include "desktop/app/tests/shell_fixture.h"

namespace orvanta::app {
namespace {

using testing::ShellFixture;
using End = CallOutcome::End;

struct ActionCase {
  const char* name;
  const char* arguments;
  std::vector<std::string> calls;
  bool wakes;
};

// Every command with arguments that are accepted: the action it calls, with
// the typed values, and whether the publisher is woken.
const ActionCase kActions[] = {
    {"open_delivery", R"({"id":" AB "})", {R"(open_delivery(" AB "))"}, true},
    {"refresh", "{}", {"refresh()"}, true},
    {"set_filter", R"({"organization":"org-1"})", {R"(set_filter("org-1"))"}, true},
    {"set_filter", R"({"organization":null})", {"set_filter(none)"}, true},
    {"set_filter", "{}", {"set_filter(none)"}, true},
    {"sign_in", R"({"email":"a@b.c"})", {R"(sign_in("a@b.c"))"}, true},
    {"verify_code", R"({"code":"123456"})", {R"(verify_code("123456"))"}, true},
    {"restart_sign_in", "{}", {"restart_sign_in()"}, true},
    {"sign_out", "{}", {"sign_out()"}, true},
    {"open_account", "{}", {"open_account()"}, true},
    {"open_account_to_create", "{}", {"open_account_to_create()"}, true},
    {"account_rename", R"({"name":""})", {R"(account_rename(""))"}, true},
    {"account_set_language", R"({"locale":"de"})", {R"(account_set_language("de"))"}, true},
    {"account_select_organization", R"({"id":"o"})", {R"(account_select_organization("o"))"}, true},
    {"account_create_organization",
     R"({"name":"N"})",
     {R"(account_create_organization("N"))"},
     true},
    {"account_rename_organization",
     R"({"name":"N"})",
     {R"(account_rename_organization("N"))"},
     true},
    {"account_invite_member",
     R"({"email":"x@y.z","role":"admin"})",
     {R"(account_invite_member("x@y.z", "admin"))"},
     true},
    {"account_change_role",
     R"({"accountId":"a1","role":"member"})",
     {R"(account_change_role("a1", "member"))"},
     true},
    {"account_remove_member", R"({"accountId":"a1"})", {R"(account_remove_member("a1"))"}, true},
    {"account_revoke_invitation", R"({"id":"i"})", {R"(account_revoke_invitation("i"))"}, true},
    {"account_leave_organization", "{}", {"account_leave_organization()"}, true},
    {"account_accept_invitation", R"({"id":"i"})", {R"(account_accept_invitation("i"))"}, true},
    {"account_move_delivery",
     R"({"id":"d","organization":"o"})",
     {R"(account_move_delivery("d", "o"))"},
     true},
    {"new_upload", R"({"id":"auth"})", {R"(new_upload("auth"))"}, true},
    {"save_note", R"({"note":"  keep \n spaces "})", {R"(save_note("  keep \n spaces "))"}, true},
    {"save_title", R"({"title":"Film"})", {R"(save_title("Film"))"}, true},
    {"abandon_upload", R"({"id":"d","confirmed":false})", {R"(abandon_upload("d", false))"}, true},
    {"cancel_abandon", "{}", {"clear_confirm_abandon()"}, true},
    {"send_again", R"({"id":"d"})", {R"(send_again("d"))"}, true},
    {"account_move_authorization",
     R"({"id":"a","organization":"o"})",
     {R"(account_move_authorization("a", "o"))"},
     true},
    {"open_share", R"({"dcpId":"k"})", {R"(open_share("k"))"}, true},
    {"close_share", "{}", {"close_share_form()"}, true},
    {"edit_share_addresses",
     R"({"text":"a@b.c, d"})",
     {R"(edit_share_addresses("a@b.c, d"))"},
     true},
    {"share_dcp",
     R"({"text":"a@b.c","expiresAt":1700000000,"instructions":""})",
     {R"(share_dcp("a@b.c", 1700000000, ""))"},
     true},
    {"share_dcp",
     R"({"text":"t","expiresAt":-5,"instructions":"i"})",
     {R"(share_dcp("t", -5, "i"))"},
     true},
    {"share_dcp",
     R"({"text":"t","expiresAt":null,"instructions":"i"})",
     {R"(share_dcp("t", none, "i"))"},
     true},
    {"share_dcp", R"({"text":"t","instructions":"i"})", {R"(share_dcp("t", none, "i"))"}, true},
    {"share_dcp",
     R"({"text":"t","expiresAt":-9223372036854775808,"instructions":"i"})",
     {R"(share_dcp("t", -9223372036854775808, "i"))"},
     true},
    {"share_dcp",
     R"({"text":"t","expiresAt":9223372036854775807,"instructions":"i"})",
     {R"(share_dcp("t", 9223372036854775807, "i"))"},
     true},
    {"revoke_share", R"({"id":"s"})", {R"(revoke_share("s"))"}, true},
    {"delete_dcp", R"({"dcpId":"k","confirmed":true})", {R"(delete_dcp("k", true))"}, true},
    {"cancel_delete_dcp", "{}", {"clear_confirm_delete_dcp()"}, true},
    {"open_transfer", R"({"id":"t"})", {R"(open_transfer("t"))"}, true},
    {"back_to_list", "{}", {"back_to_list()"}, true},
    {"archive", R"({"id":"d","archived":true})", {R"(archive("d", true))"}, true},
    {"open_archives", "{}", {"open_archives()"}, true},
    {"set_source_check", R"({"enabled":false})", {"set_source_check(false)"}, true},
    {"start", "{}", {"start()"}, true},
    {"pause", "{}", {"pause_shown_upload()"}, true},
    {"set_tab", R"({"tab":"dcps"})", {"set_tab(dcps)", "save_preferences()"}, true},
    {"set_tab",
     R"({"tab":{"downloads":null}})",
     {"set_tab(downloads)", "save_preferences()"},
     true},
    {"set_collapsed", R"({"id":"b","collapsed":true})", {R"(set_collapsed("b", true))"}, true},
    {"open_download", R"({"id":"x"})", {R"(open_download("x"))"}, true},
    {"resume_existing", "{}", {"resume_existing()"}, true},
    {"write_beside", "{}", {"write_beside()"}, true},
    {"cancel_download_choice", "{}", {"cancel_shown_download_choice()"}, true},
    {"start_download", "{}", {"start_download()"}, true},
    {"pause_download", "{}", {"stop_shown_download()"}, true},
    {"check_updates", "{}", {"check_updates()"}, true},
    {"dismiss_offer", "{}", {"dismiss_offer()"}, true},
    // Extra members are never read, whatever they hold.
    {"refresh", R"({"id":"x","other":[1]})", {"refresh()"}, true},
    {"open_delivery", R"({"id":"a","extra":true})", {R"(open_delivery("a"))"}, true},
};

TEST(CommandsTest, EachActionIsCalledWithItsTypedArgumentsAndWakesOnce) {
  for (const ActionCase& c : kActions) {
    SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
    ShellFixture f;
    CallOutcome outcome = f.call(c.name, c.arguments);
    EXPECT_EQ(outcome.end, End::answered);
    EXPECT_EQ(outcome.text, "null");
    EXPECT_EQ(f.workspace->calls(), c.calls);
    EXPECT_EQ(f.wakes(), c.wakes ? 1u : 0u);
  }
}

TEST(CommandsTest, EveryCommandOfTheTableIsCovered) {
  std::set<std::string> covered = {"view", "artwork", "choose_folder", "choose_download_folder",
                                   "reveal_folder"};
  for (const ActionCase& c : kActions) covered.insert(c.name);
  for (const CommandSpec& spec : command_specs()) {
    EXPECT_TRUE(covered.contains(std::string(spec.name))) << spec.name;
  }
  EXPECT_EQ(command_specs().size(), 57u);
}

struct RejectCase {
  const char* name;
  const char* arguments;
  const char* argument;  // named in the rejection
};

const RejectCase kRejections[] = {
    {"open_delivery", "{}", "id"},
    {"open_delivery", R"({"id":null})", "id"},
    {"open_delivery", R"({"id":5})", "id"},
    {"open_delivery", R"({"ID":"x"})", "id"},
    {"set_filter", R"({"organization":1})", "organization"},
    {"abandon_upload", R"({"id":"d","confirmed":"true"})", "confirmed"},
    {"abandon_upload", R"({"id":"d"})", "confirmed"},
    {"abandon_upload", "{}", "id"},
    {"abandon_upload", R"({"id":"d","confirmed":1})", "confirmed"},
    {"abandon_upload", R"({"id":"d","confirmed":null})", "confirmed"},
    {"share_dcp", R"({"text":"t","expiresAt":1.5,"instructions":""})", "expiresAt"},
    {"share_dcp", R"({"text":"t","expiresAt":1e9,"instructions":""})", "expiresAt"},
    {"share_dcp", R"({"text":"t","expiresAt":1.0,"instructions":""})", "expiresAt"},
    {"share_dcp", R"({"text":"t","expiresAt":9223372036854775808,"instructions":""})", "expiresAt"},
    {"share_dcp", R"({"text":"t","expiresAt":-9223372036854775809,"instructions":""})",
     "expiresAt"},
    {"share_dcp", R"({"text":"t","expiresAt":"5","instructions":""})", "expiresAt"},
    {"share_dcp", R"({"text":"t","expiresAt":5})", "instructions"},
    {"share_dcp", R"({"expiresAt":1.5})", "text"},
    {"set_tab", R"({"tab":"Uploads"})", "tab"},
    {"set_tab", R"({"tab":null})", "tab"},
    {"set_tab", "{}", "tab"},
    {"set_tab", R"({"tab":{"dcps":null,"uploads":null}})", "tab"},
    {"set_tab", R"({"tab":{"dcps":1}})", "tab"},
    {"set_tab", R"({"tab":["dcps"]})", "tab"},
    {"set_source_check", R"({"enabled":"false"})", "enabled"},
    {"send_again", R"({"id":7})", "id"},
    {"account_change_role", R"({"accountId":"a"})", "role"},
    {"reveal_folder", "{}", "id"},
};

TEST(CommandsTest, ABadArgumentRejectsTheCallNamingItBeforeAnythingRuns) {
  for (const RejectCase& c : kRejections) {
    SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
    ShellFixture f;
    CallOutcome outcome = f.call(c.name, c.arguments);
    EXPECT_EQ(outcome.end, End::rejected);
    EXPECT_NE(outcome.text.find(std::string("argument ") + c.argument + " "), std::string::npos)
        << outcome.text;
    EXPECT_NE(outcome.text.find(c.name), std::string::npos) << outcome.text;
    EXPECT_TRUE(f.workspace->calls().empty());
    EXPECT_EQ(f.wakes(), 0u);
  }
}

TEST(CommandsTest, ArgumentsThatAreNotAnObjectRejectEveryCommand) {
  for (const char* name : {"start", "refresh", "view", "open_delivery"}) {
    for (const char* arguments : {"[1,2]", "null", "\"id\"", "7", "[]"}) {
      SCOPED_TRACE(std::string(name) + " " + arguments);
      ShellFixture f;
      CallOutcome outcome = f.call(name, arguments);
      EXPECT_EQ(outcome.end, End::rejected);
      EXPECT_EQ(outcome.text, std::string("command ") + name + ": arguments must be one JSON object");
      EXPECT_TRUE(f.workspace->calls().empty());
      EXPECT_EQ(f.wakes(), 0u);
    }
  }
}

TEST(CommandsTest, UnknownNamesTouchNothing) {
  for (const char* name : {"View", "view ", " view", "vie", "views", "", "open-delivery",
                           "OPEN_DELIVERY", "invoke_handler"}) {
    SCOPED_TRACE(name);
    ShellFixture f;
    EXPECT_EQ(f.call(name, R"({"id":"x"})").end, End::unknown);
    EXPECT_TRUE(f.workspace->calls().empty());
    EXPECT_EQ(f.wakes(), 0u);
  }
}

TEST(CommandsTest, ViewAndArtworkAnswerTheirDocumentsWithoutWaking) {
  ShellFixture f;
  f.workspace->change([](auto& s) {
    s.view = {"Orvanta - x", R"({"screen":"list"})"};
    s.artwork = R"({"generation":"g"})";
  });
  CallOutcome view = f.call("view", "{}");
  EXPECT_EQ(view.end, End::answered);
  EXPECT_EQ(view.text, R"({"screen":"list"})");
  CallOutcome artwork = f.call("artwork", R"({"ignored":1})");
  EXPECT_EQ(artwork.text, R"({"generation":"g"})");
  EXPECT_EQ(f.workspace->calls(), (std::vector<std::string>{"build_view()", "write_view()",
                                                            "take_artwork()", "write_artwork()"}));
  EXPECT_EQ(f.wakes(), 0u);
}

TEST(CommandsTest, ViewAndArtworkAreWrittenAfterTheLockIsReleased) {
  ShellFixture f;
  std::vector<bool> lock_free;
  f.record_lock_while_writing(lock_free);
  f.call("view", "{}");
  f.call("artwork", "{}");
  EXPECT_EQ(lock_free, (std::vector<bool>{true, true}));
}

TEST(CommandsTest, SendAgainWithoutIdActsOnTheDeliveryShownOnly) {
  struct Case {
    ScreenRef screen;
    std::vector<std::string> calls;
  } cases[] = {
      {{ScreenRef::Kind::delivery, "d-1"}, {R"(send_again("d-1"))"}},
      {{ScreenRef::Kind::list, ""}, {}},
      {{ScreenRef::Kind::download, "x"}, {}},
  };
  for (const Case& c : cases) {
    ShellFixture f;
    f.workspace->change([&](auto& s) { s.screen = c.screen; });
    EXPECT_EQ(f.call("send_again", R"({"id":null})").text, "null");
    EXPECT_EQ(f.workspace->calls(), c.calls);
    EXPECT_EQ(f.wakes(), 1u);
  }
}

TEST(CommandsTest, CloseShareLeavesAFormWhoseRequestIsInFlight) {
  ShellFixture f;
  f.workspace->change([](auto& s) { s.share_in_flight = true; });
  f.call("close_share", "{}");
  EXPECT_TRUE(f.workspace->take_calls().empty());
  EXPECT_EQ(f.wakes(), 1u);
  f.workspace->change([](auto& s) { s.share_in_flight = false; });
  f.call("close_share", "{}");
  EXPECT_EQ(f.workspace->take_calls(), std::vector<std::string>{"close_share_form()"});
}

TEST(CommandsTest, RevealStartsTheFileManagerOnTheParentFolderWithoutWaking) {
  ShellFixture f;
  f.call("reveal_folder", R"({"id":"none"})");
  EXPECT_TRUE(f.shell.started.empty());
  f.workspace->change([](auto& s) { s.download_folder = "/data/films/My DCP"; });
  EXPECT_EQ(f.call("reveal_folder", R"({"id":"d"})").text, "null");
  ASSERT_EQ(f.shell.started.size(), 1u);
  EXPECT_EQ(f.shell.started[0], (CommandLine{"xdg-open", {"/data/films"}}));
  EXPECT_EQ(f.wakes(), 0u);
}

TEST(CommandsTest, RevealCommandLineBySystem) {
  struct Case {
    const char* os;
    const char* folder;
    std::optional<CommandLine> expected;
  } cases[] = {
      {"linux", "/a/b", CommandLine{"xdg-open", {"/a"}}},
      {"openbsd", "b", CommandLine{"xdg-open", {"b"}}},
      {"windows", "C:/x", CommandLine{"explorer", {"/select,", "C:/x"}}},
      {"macos", "/a/b", CommandLine{"open", {"-R", "/a/b"}}},
      {"plan9", "/a/b", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.os);
    EXPECT_EQ(reveal_command_line(c.os, c.folder), c.expected);
  }
}

}  // namespace
}  // namespace orvanta::app
