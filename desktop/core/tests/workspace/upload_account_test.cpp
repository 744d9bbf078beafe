// New uploads, their checks and files, and the account screen's actions,
// over a signed-in workspace whose service cannot be reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <variant>

#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/session/session_test_support.h"
#include "desktop/core/tests/workspace/signed_in_fixture.h"
#include "testing/src/temp_dir.h"

namespace orvanta::workspace {
namespace {

using service::ServiceError;
using Kind = ServiceError::Kind;

constexpr const char* kAuth = "11111111-0000-4000-8000-00000000000a";
constexpr const char* kDel = "22222222-0000-4000-8000-00000000000b";

std::string en(std::string_view key) { return text::translate(text::Language::en, key); }

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

service::Authorization authorization(std::uint32_t remaining, std::uint32_t in_progress,
                                     std::string state = "active") {
  service::Authorization a;
  a.id = kAuth;
  a.state = std::move(state);
  a.remaining = remaining;
  a.in_progress = in_progress;
  a.organization = {"org-1", "Org"};
  return a;
}

class Uploads : public SignedInWorkspace {};

TEST_F(Uploads, TheNewUploadFormOpensOnlyWhileTheAuthorisationTakesUploads) {
  struct Case {
    const char* name;
    service::Authorization authorization;
    bool form;
    std::optional<std::string> notice;
  } cases[] = {
      {"three of three in progress", authorization(3, 3), false, "error.too_many_in_progress"},
      {"two of three", authorization(3, 2), true, std::nullopt},
      {"not active", authorization(3, 0, "expired"), false, "error.authorization_unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.authorizations() = {c.authorization};
    s.authorizations_loaded() = true;
    s.screen() = ScreenState::of(ScreenState::Kind::List);
    h.act([](Workspace& w) { w.new_upload(std::string(" ") + "11111111-0000-4000-8000-00000000000A"); });
    EXPECT_EQ(s.screen(), c.form ? ScreenState::with_id(ScreenState::Kind::NewUpload, kAuth)
                                 : ScreenState::of(ScreenState::Kind::List));
    EXPECT_EQ(s.list_notice(), c.notice ? std::optional(Notice{NoticeTone::info, en(*c.notice)})
                                        : std::nullopt);
  }
}

TEST_F(Uploads, AnAuthorisationAskedForBeforeTheListIsKeptAndOpenedWithIt) {
  h.act([](Workspace& w) { w.new_upload(kDel); });
  h.act([](Workspace& w) { w.new_upload(kAuth); });  // replaces the first
  EXPECT_EQ(s.pending_authorization_link(), std::optional<std::string>(kAuth));
  h.act([](Workspace& w) { w.apply_message(AuthorizationsLoaded{std::vector{authorization(3, 0)}}); });
  EXPECT_EQ(s.screen(), ScreenState::with_id(ScreenState::Kind::NewUpload, kAuth));
}

TEST_F(Uploads, APendingDeliveryThatNeverStartedIsOpenedInsteadOfANewForm) {
  s.authorizations() = {authorization(3, 0)};
  s.authorizations_loaded() = true;
  service::Delivery pending;
  pending.id = kDel;
  pending.state = "pending";
  pending.authorization_id = kAuth;
  s.upload_deliveries() = {pending};
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.new_upload(kAuth); }), 1u);
  EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::List));
  EXPECT_EQ(s.opening_delivery(), std::optional<std::string>(kDel));
}

TEST_F(Uploads, NotesAndTitlesAreCountedInCodePointsAfterTrimming) {
  struct Case {
    const char* name;
    std::string note;
    std::string title;
    std::optional<std::string> refusal;
  } cases[] = {
      {"1000 accented letters and spaces around", "  " + repeat("\xc3\xa9", 1000) + "\n", "",
       std::nullopt},
      {"1001 letters", repeat("a", 1001), "", "error.note_too_long"},
      {"a title of 200", "", repeat("\xc3\xa9", 200), std::nullopt},
      {"a title of 201", "", repeat("a", 201), "error.title_too_long"},
  };
  s.authorizations() = {authorization(3, 0)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.creating_delivery() = false;
    s.upload_notice().reset();
    const auto jobs = jobs_started_by(
        [&](Workspace& w) { w.validate_note_title(kAuth, c.note, c.title); });
    EXPECT_EQ(jobs, c.refusal ? 0u : 1u);
    EXPECT_EQ(s.creating_delivery(), !c.refusal);
    EXPECT_EQ(s.upload_notice(), c.refusal ? std::optional(Notice{NoticeTone::error, en(*c.refusal)})
                                           : std::nullopt);
    h.jobs->join();
  }
}

TEST_F(Uploads, StartOnTheFormNeedsAFolderAndKeepsTheStartWhileTheDeliveryIsMade) {
  s.authorizations() = {authorization(3, 0)};
  s.authorizations_loaded() = true;
  h.act([](Workspace& w) { w.new_upload(kAuth); });
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.start(); }), 0u);
  EXPECT_FALSE(s.pending_start());
  EXPECT_FALSE(s.upload_notice());
  h.act([](Workspace& w) { w.source_folder_chosen(std::filesystem::path("/dcp/Film")); });
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.start(); }), 1u);
  ASSERT_TRUE(s.pending_start());
  EXPECT_EQ(s.pending_start()->authorization_id, std::optional<std::string>(kAuth));
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.start(); }), 0u);  // one at a time
}

TEST_F(Uploads, DeliverySizeLimits) {
  struct Case {
    service::DcpKind kind;
    std::optional<std::uint64_t> max_bytes;
    std::optional<std::uint64_t> limit;
  } cases[] = {
      {service::DcpKind::short_, std::nullopt, 40'000'000'000ULL},
      {service::DcpKind::short_, 5, 5},
      {service::DcpKind::trailer, std::nullopt, 4'000'000'000ULL},
      {service::DcpKind::feature, std::nullopt, 400'000'000'000ULL},
      {service::DcpKind::any, std::nullopt, std::nullopt},
      {service::DcpKind::any, 7, 7},
  };
  for (const auto& c : cases) {
    service::Delivery d;
    d.dcp_kind = c.kind;
    d.max_bytes = c.max_bytes;
    EXPECT_EQ(Workspace::delivery_size_limit(d), c.limit);
  }
}

TEST_F(Uploads, SentAgainPairsAreWrittenInKeyOrder) {
  s.sent_again() = {{"b-refused", "b-new"}, {"a-refused", "a-new"}};
  h.act([](Workspace& w) { w.save_sent_again(); });
  std::ifstream in(h.data.path() / "sent_again.json");
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), R"({"a-refused":"a-new","b-refused":"b-new"})");
}

TEST_F(Uploads, ForgettingAnUploadDeletesOnlyItsOwnFilesOfTheDataFolder) {
  const auto& dir = h.data.path();
  const std::string id = kDel;
  for (const auto* name : {".sqlite", ".status.json", ".lock", ".journal.sqlite"}) {
    testing::write_file(dir / (id + name), "x");
  }
  // The saved session that lets the upload be taken up before it is forgotten.
  session::test::write_saved_session(Workspace::session_base_path(dir, id));
  testing::write_file(dir / ("other-" + id + ".sqlite"), "kept");
  testing::write_file(dir / "last-session", id);
  // A folder named like the upload's files is removed as an entry, never
  // walked into; a link named so is removed itself, not what it points at.
  testing::TempDir outside;
  testing::write_file(outside.path() / "keep.txt", "kept");
  std::filesystem::create_directory_symlink(outside.path(), dir / (id + ".link"));
  s.uploads().push_back(UploadEntry{h.workspace->fresh_draft_session(), id, {}, std::nullopt});
  s.screen() = ScreenState::with_id(ScreenState::Kind::Delivery, id);

  h.act([&](Workspace& w) { w.forget_upload(id); });

  EXPECT_TRUE(s.uploads().empty());
  EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::List));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    left.push_back(entry.path().filename().string());
  }
  std::ranges::sort(left);
  EXPECT_EQ(left, std::vector<std::string>{"other-" + id + ".sqlite"});
  EXPECT_TRUE(std::filesystem::exists(outside.path() / "keep.txt"));
}

// ---- account

TEST_F(Uploads, NamesAreJoinedWithSingleSpacesAndCountedAfterwards) {
  struct Case {
    const char* name;
    std::string typed;
    bool sent;
  } cases[] = {
      {"120 accented letters", repeat("\xc3\xa9", 120), true},
      {"121 letters", repeat("a", 121), false},
      {"spaces around and between, 118 letters", "  " + repeat("a", 59) + "  \t " + repeat("b", 59) + " ",
       true},
      {"spaces only", " \u3000 ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.account_state() = {};
    EXPECT_EQ(jobs_started_by([&](Workspace& w) { w.account_rename(c.typed); }), c.sent ? 1u : 0u);
    EXPECT_EQ(s.account_state().account_notice,
              c.sent ? std::nullopt
                     : std::optional(Notice{NoticeTone::error, en("error.name_too_long")}));
    h.jobs->join();
  }
}

service::Me account(std::vector<service::Organization> organizations) {
  service::Me me;
  me.account.email = "a@b.c";
  me.organizations = std::move(organizations);
  return me;
}

TEST_F(Uploads, TheLoadedAccountChoosesTheOrganisationShown) {
  const service::Organization personal{"p", "Me", "personal", "admin"};
  const service::Organization shared{"s", "Team", "shared", "member"};
  const service::Organization other{"o", "Other", "shared", "admin"};
  struct Case {
    const char* name;
    std::optional<std::string> selected_before;
    std::vector<service::Organization> organizations;
    std::optional<std::string> selected_after;
  } cases[] = {
      {"the first shared one", std::nullopt, {personal, shared, other}, "s"},
      {"without shared ones, the first", std::nullopt, {personal}, "p"},
      {"a choice still there stays", "o", {personal, shared, other}, "o"},
      {"none at all", "o", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.account_state().selected_organization = c.selected_before;
    h.act([&](Workspace& w) { w.apply_account(account(c.organizations), 0); });
    EXPECT_EQ(s.account_state().selected_organization, c.selected_after);
  }
}

TEST_F(Uploads, TheAccountScreenShowsTheAccountStateHeldHere) {
  const service::Organization member_of{"s", "Team", "shared", "member"};
  h.act([](Workspace& w) { w.open_account(); });
  h.settle();
  s.account_state().me = account({member_of});
  s.account_state().selected_organization = "s";
  h.act([](Workspace& w) { w.account_leave_organization(); });
  const view::View shown = h.act([](Workspace& w) { return w.build_view(); });
  EXPECT_EQ(shown.screen, view::Screen::account);
  const auto* card = std::get_if<view::AccountView>(&shown.card);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->selected, std::optional<std::string>("s"));
  EXPECT_TRUE(card->can_leave);
  EXPECT_TRUE(card->busy);  // the leave is in flight
  EXPECT_EQ(card->device, h.state().client().device());
}

TEST_F(Uploads, AdministratorActionsNeedTheAdministratorRoleButLeavingDoesNot) {
  const service::Organization member_of{"s", "Team", "shared", "member"};
  s.account_state().me = account({member_of});
  s.account_state().selected_organization = "s";
  EXPECT_EQ(jobs_started_by([](Workspace& w) {
              w.account_invite_member("x@y.z", "admin");
              w.account_change_role("acc", "admin");
              w.account_remove_member("acc");
              w.account_revoke_invitation("inv");
              w.account_rename_organization("New");
            }),
            0u);
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.account_leave_organization(); }), 1u);
  EXPECT_EQ(s.account_state().account_requests, 1u);
  // Busy: the next change waits.
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.account_create_organization("Org"); }), 0u);
}

TEST_F(Uploads, MovingADeliveryToItsOwnOrganisationDoesNothing) {
  s.account_state().me = account({{"org-1", "One", "shared", "admin"}, {"org-2", "Two", "shared", "admin"}});
  service::Delivery d;
  d.id = kDel;
  d.organization = {"org-1", "One"};
  s.upload_deliveries() = {d};
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.account_move_delivery(kDel, "org-1"); }), 0u);
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.account_move_delivery(kDel, "org-9"); }), 0u);
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.account_move_delivery(kDel, "org-2"); }), 1u);
}

TEST_F(Uploads, OpeningTheAccountToCreateChangesTheCounterEachTime) {
  h.act([](Workspace& w) { w.open_account_to_create(); });
  const auto first = s.account_state().create_counter;
  h.act([](Workspace& w) { w.open_account_to_create(); });
  EXPECT_NE(s.account_state().create_counter, first);
  s.account_state().create_counter = UINT32_MAX;
  h.act([](Workspace& w) { w.open_account_to_create(); });
  EXPECT_EQ(s.account_state().create_counter, 1u);
  EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::Account));
}

}  // namespace
}  // namespace orvanta::workspace
