// Starting, pausing, sending again and abandoning uploads held here, over a
// signed-in workspace whose service cannot be reached and whose sessions run
// a scripted engine. Uploads are made the way the program finds them: their
// files in the data folder, taken up by the session.
#include <gtest/gtest.h>

#include <filesystem>

#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/state/saved_status.h"
#include "desktop/core/src/state/session_files.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/view/build_view.h"
#include "desktop/core/tests/session/session_test_support.h"
#include "desktop/core/tests/workspace/workspace_harness.h"
#include "testing/src/temp_dir.h"
#include "uploader/src/engine/state_files.h"

namespace orvanta::workspace {
namespace {

namespace fs = std::filesystem;
using service::ServiceError;
using state::UploadStatus;
using Kind = ServiceError::Kind;

constexpr const char* kAuth = "11111111-0000-4000-8000-00000000000a";
constexpr const char* kDel = "22222222-0000-4000-8000-00000000000b";
constexpr const char* kOther = "33333333-0000-4000-8000-00000000000c";

std::string en(std::string_view key) { return text::translate(text::Language::en, key); }

// A delivery id of its own for each case of a table.
std::string nth_id(int n) {
  constexpr std::string_view hex = "0123456789abcdef";
  std::string id = "44444444-0000-4000-8000-0000000000";
  id += hex[(n / 16) % 16];
  id += hex[n % 16];
  return id;
}

service::Authorization authorization(std::uint32_t remaining, std::uint32_t in_progress,
                                     std::string state = "active") {
  service::Authorization a;
  a.id = kAuth;
  a.state = std::move(state);
  a.remaining = remaining;
  a.in_progress = in_progress;
  return a;
}

service::Delivery delivery_of(std::string id, std::optional<std::string> authorization_id) {
  service::Delivery d;
  d.id = std::move(id);
  d.state = "pending";
  d.authorization_id = std::move(authorization_id);
  d.dcp_kind = service::DcpKind::short_;
  return d;
}

session::SessionEnvironment scripted_engine() {
  session::SessionEnvironment env;
  env.engine.fetch_delivery_state = [](const engine::UploadOptions&) {
    return base::Result<engine::DeliveryOverview>(engine::DeliveryOverview{});
  };
  // Runs end at once; a session counts as running until its end is drained,
  // which these tests never do.
  env.engine.run_upload = [](const engine::UploadOptions&, const std::atomic<bool>&,
                             const engine::TransferCallback&) { return base::Result<void>(); };
  env.fetch_artwork = [](std::string_view, bool) { return std::optional<std::string>(); };
  return env;
}

// How an upload was left in the data folder.
struct Left {
  UploadStatus status = UploadStatus::paused;
  bool before_upload = false;  // refused before sending (too large)
  bool folder = true;
};

class Sending : public ::testing::Test {
 protected:
  void SetUp() override { h.settle(); }

  static Workspace& started_signed_in(WorkspaceHarness& harness) {
    EXPECT_TRUE(harness.secrets->set("refresh_token", "t"));
    harness.start();
    return *harness.workspace;
  }

  fs::path dcp() const { return h.data.path().parent_path() / "DCP"; }

  // An upload of delivery `id` left as `left`, taken up from its files.
  session::UploadSession& held(const std::string& id, Left left = {}) {
    const auto base = Workspace::session_base_path(h.data.path(), id);
    session::test::write_saved_session(base);
    if (left.folder) {
      fs::create_directories(dcp());
      EXPECT_TRUE(state::write_session_folder(base, dcp().string()));
    }
    state::SavedStatus status;
    status.status = left.status;
    status.before_upload = left.before_upload;
    if (left.status == UploadStatus::refused) status.refusal = "Refused";
    if (left.status != UploadStatus::not_started) {
      EXPECT_TRUE(state::write_session_started(base));
    }
    EXPECT_TRUE(state::write_saved_status(base, status));
    s.uploads().push_back(
        UploadEntry{h.workspace->fresh_draft_session(), id, status, std::nullopt});
    EXPECT_TRUE(h.act([&](Workspace& w) { return w.reopen_upload_session(id); }));
    return *s.uploads().back().session;
  }

  void show(const std::string& id) {
    s.screen() = ScreenState::with_id(ScreenState::Kind::Delivery, id);
  }

  std::size_t jobs_started_by(const std::function<void(Workspace&)>& action) {
    const auto before = h.jobs->started();
    h.act(action);
    return h.jobs->started() - before;
  }

  // A refused upload of kDel with its folder, its delivery listed under
  // an authorisation that takes another upload.
  session::UploadSession& refused_at_arrival() {
    auto delivery = delivery_of(kDel, kAuth);
    delivery.sender_note = "Note";
    delivery.title = "Title";
    s.upload_deliveries() = {delivery};
    s.authorizations() = {authorization(3, 1)};
    s.authorizations_loaded() = true;
    return held(kDel, {.status = UploadStatus::refused});
  }

  WorkspaceHarness h{
      {.system_language = text::Language::en, .session_environment = scripted_engine()}};
  WorkspaceTestAccess s{started_signed_in(h)};
};

TEST_F(Sending, TheDeliveryOfAnAuthorisationIsReadAgainBeforeItsUploadStarts) {
  s.upload_deliveries() = {delivery_of(kDel, kAuth)};
  auto& upload = held(kDel);
  show(kDel);
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.start(); }), 1u);
  EXPECT_EQ(s.reread_before_start(), std::optional<std::string>(kDel));
  EXPECT_FALSE(upload.fields().job_running);
  EXPECT_EQ(upload.size_limit(),
            (text::SizeLimit{40'000'000'000ULL, service::DcpKind::short_, true}));
  // One re-read at a time.
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.start(); }), 0u);
}

TEST_F(Sending, AnUploadThatCannotRunIsNotReadAgain) {
  struct Case {
    const char* name;
    Left left;
  } cases[] = {
      {"no folder", {.folder = false}},
      {"received", {.status = UploadStatus::received}},
      {"refused at arrival", {.status = UploadStatus::refused}},
      {"too large for the delivery", {.status = UploadStatus::refused, .before_upload = true}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto id = nth_id(n++);
    s.upload_deliveries() = {delivery_of(id, kAuth)};
    held(id, c.left);
    show(id);
    EXPECT_EQ(jobs_started_by([](Workspace& w) { w.start(); }), 0u);
    EXPECT_FALSE(s.reread_before_start());
  }
}

TEST_F(Sending, AnInvitationsUploadStartsAtOnceAndWithdrawsAWaitingClose) {
  // Not in the lists: an invitation's delivery, or one the lists do not know.
  auto& upload = held(kDel);
  show(kDel);
  s.close_pending() = true;
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.start(); }), 0u);
  EXPECT_TRUE(upload.fields().job_running);
  EXPECT_FALSE(s.close_pending());
  EXPECT_FALSE(upload.size_limit());
}

TEST_F(Sending, TheReReadDecidesBetweenStartingAndRefusing) {
  struct Case {
    const char* name;
    CallResult<void> result;
    bool runs;
    std::optional<std::string> notice;
  } cases[] = {
      {"granted", {}, true, std::nullopt},
      {"network", std::unexpected(ServiceError::network(engine::NetworkIssue::Offline)), true,
       std::nullopt},
      {"signed out", std::unexpected(ServiceError::of(Kind::Unauthorized)), false, std::nullopt},
      {"authorisation withdrawn", std::unexpected(ServiceError::of(Kind::AuthorizationUnavailable)),
       false, en("error.authorization_unavailable")},
      {"delivery gone", std::unexpected(ServiceError::of(Kind::DeliveryUnavailable)), false,
       en("error.upload_unavailable")},
      {"other", std::unexpected(ServiceError::http("boom", 500)), false,
       text::service_error_text(ServiceError::http("boom", 500))},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto id = nth_id(n++);
    auto& upload = held(id);
    s.reread_before_start() = id;
    s.close_pending() = true;
    h.act([&](Workspace& w) { w.apply_message(DeliveryReread{id, c.result}); });
    EXPECT_FALSE(s.reread_before_start());
    EXPECT_EQ(upload.fields().job_running, c.runs);
    EXPECT_EQ(s.close_pending(), !c.runs);
    EXPECT_EQ(upload.fields().notice,
              c.notice ? std::optional(view::Notice{NoticeTone::error, *c.notice}) : std::nullopt);
  }
}

// While the grant is read again after the start, the screen shows the upload
// as it stands: its folder form, whose start asks for no second re-read. The
// run begins when the re-read comes back; a refused one gives the form its
// reason.
TEST_F(Sending, AStartWaitingForTheReReadShowsTheUploadAsItStands) {
  struct Case {
    const char* name;
    bool source_check;
    std::size_t current_step;  // of the five, once the run has begun
    CallResult<void> result;
    bool runs;
  } cases[] = {
      {"checked, granted", true, 2, {}, true},
      {"unchecked, granted", false, 3, {}, true},
      {"checked, authorisation withdrawn", true, 2,
       std::unexpected(ServiceError::of(Kind::AuthorizationUnavailable)), false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto id = nth_id(n++);
    s.upload_deliveries() = {delivery_of(id, kAuth)};
    auto& upload = held(id, {.status = UploadStatus::not_started});
    h.act([&](Workspace&) { upload.set_source_check(c.source_check); });
    show(id);
    const view::View before = h.act([](Workspace& w) { return w.build_view(); });
    EXPECT_EQ(jobs_started_by([](Workspace& w) { w.start(); }), 1u);
    ASSERT_EQ(s.reread_before_start(), std::optional<std::string>(id));
    ASSERT_FALSE(upload.fields().job_running);

    const view::View waiting = h.act([](Workspace& w) { return w.build_view(); });
    const auto* form = std::get_if<view::FolderCard>(&waiting.card);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->folder, dcp().string());
    EXPECT_EQ(waiting.card, before.card);
    EXPECT_EQ(waiting.steps, before.steps);
    EXPECT_TRUE(waiting.can_go_back);
    EXPECT_EQ(jobs_started_by([](Workspace& w) { w.start(); }), 0u);

    h.act([&](Workspace& w) { w.apply_message(DeliveryReread{id, c.result}); });
    EXPECT_EQ(upload.fields().job_running, c.runs);
    const view::View after = h.act([](Workspace& w) { return w.build_view(); });
    if (c.runs) {
      const auto* running = std::get_if<view::TransferView>(&after.card);
      ASSERT_NE(running, nullptr);
      EXPECT_EQ(running->title, en("transfer.scanning"));
      EXPECT_TRUE(running->can_pause);
      ASSERT_EQ(after.steps.size(), 5u);
      EXPECT_EQ(after.steps[c.current_step].status, view::StepStatus::current);
    } else {
      const auto* refused = std::get_if<view::FolderCard>(&after.card);
      ASSERT_NE(refused, nullptr);
      EXPECT_TRUE(refused->can_start);
      EXPECT_EQ(refused->status, std::optional(view::Notice{NoticeTone::error,
                                                             en("error.authorization_unavailable")}));
    }
  }
}

TEST_F(Sending, AStartMadeBeforeAWaitingCloseBeginsNoRunAndOneMadeAfterWithdrawsIt) {
  const auto later = nth_id(1);
  s.upload_deliveries() = {delivery_of(kDel, kAuth), delivery_of(kOther, kAuth),
                           delivery_of(later, kAuth)};
  auto& other = held(kOther);
  h.act([&](Workspace&) { other.start(); });  // keeps a close waiting

  // Start, then close while the delivery is read again: the upload stays
  // as it was, and the close still waits.
  auto& upload = held(kDel);
  show(kDel);
  h.act([](Workspace& w) { w.start(); });
  ASSERT_EQ(s.reread_before_start(), std::optional<std::string>(kDel));
  EXPECT_FALSE(h.act([](Workspace& w) { return w.request_close(); }));
  h.act([](Workspace& w) { w.apply_message(DeliveryReread{kDel, {}}); });
  EXPECT_FALSE(upload.fields().job_running);
  EXPECT_EQ(upload.upload_status(), UploadStatus::paused);
  EXPECT_FALSE(s.reread_before_start());
  EXPECT_TRUE(s.close_pending());

  // A start asked for once the close waits withdraws it.
  auto& last = held(later);
  show(later);
  h.act([](Workspace& w) { w.start(); });
  h.act([&](Workspace& w) { w.apply_message(DeliveryReread{later, {}}); });
  EXPECT_TRUE(last.fields().job_running);
  EXPECT_FALSE(s.close_pending());
}

TEST_F(Sending, AnUploadWithoutItsRecordMayBeAbandonedOnlyInAStatusThatAllowsIt) {
  struct Case {
    UploadStatus status;
    bool offered;
  } cases[] = {
      {UploadStatus::not_started, true}, {UploadStatus::paused, true},
      {UploadStatus::interrupted, true}, {UploadStatus::running, false},
      {UploadStatus::waiting_network, false}, {UploadStatus::verifying, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(state::upload_status_text(c.status));
    const auto id = nth_id(n++);
    s.upload_deliveries() = {delivery_of(id, kAuth)};
    // Not taken up yet: only its status as read at start-up is known.
    state::SavedStatus status;
    status.status = c.status;
    s.uploads().push_back(
        UploadEntry{h.workspace->fresh_draft_session(), id, status, std::nullopt});
    EXPECT_EQ(h.workspace->can_abandon(id), c.offered);
  }
}

TEST_F(Sending, AReReadOfAnotherDeliveryIsDropped) {
  auto& upload = held(kDel);
  s.reread_before_start() = kOther;
  h.act([](Workspace& w) { w.apply_message(DeliveryReread{kDel, {}}); });
  EXPECT_EQ(s.reread_before_start(), std::optional<std::string>(kOther));
  EXPECT_FALSE(upload.fields().job_running);
}

TEST_F(Sending, PauseAsksTheShownRunningUploadOnce) {
  auto& upload = held(kDel);
  h.act([](Workspace& w) { w.pause(); });  // not shown
  show(kDel);
  h.act([](Workspace& w) { w.pause(); });  // not running
  EXPECT_FALSE(upload.fields().pausing);
  h.act([](Workspace& w) { w.start(); });
  ASSERT_TRUE(upload.fields().job_running);
  h.act([](Workspace& w) { w.pause(); });
  EXPECT_TRUE(upload.fields().pausing);
  // A pausing upload is no longer given up by a start.
  s.close_pending() = true;
  h.act([](Workspace& w) { w.start(); });
  EXPECT_TRUE(s.close_pending());
}

TEST_F(Sending, TheSourceCheckSwitch) {
  s.authorizations() = {authorization(3, 0)};
  s.authorizations_loaded() = true;
  h.act([](Workspace& w) { w.new_upload(kAuth); });
  h.act([](Workspace& w) { w.set_source_check(false); });
  EXPECT_FALSE(s.upload_drafts().at(kAuth).source_check);
  s.creating_delivery() = true;
  h.act([](Workspace& w) { w.set_source_check(true); });
  EXPECT_FALSE(s.upload_drafts().at(kAuth).source_check);

  auto& fresh = held(kDel, {.status = UploadStatus::not_started});
  auto& begun = held(kOther, {.status = UploadStatus::paused});
  show(kDel);
  h.act([](Workspace& w) { w.set_source_check(false); });
  EXPECT_FALSE(fresh.source_check());
  show(kOther);
  h.act([](Workspace& w) { w.set_source_check(false); });
  EXPECT_TRUE(begun.source_check());
}

TEST_F(Sending, TheShownSessionIsTheShownUploadsElseTheDraft) {
  auto& upload = held(kDel);
  EXPECT_EQ(&h.workspace->shown_session(), s.draft().get());
  show(kDel);
  EXPECT_EQ(&h.workspace->shown_session(), &upload);
}

TEST_F(Sending, WhetherARefusedUploadMayBeSentAgain) {
  struct Case {
    const char* name;
    std::function<void(WorkspaceTestAccess&)> change;
    bool allowed;
  } cases[] = {
      {"as refused", [](auto&) {}, true},
      {"authorisation full", [](auto& a) { a.authorizations()[0].in_progress = 3; }, false},
      {"authorisation ended", [](auto& a) { a.authorizations()[0].state = "expired"; }, false},
      {"authorisation unknown", [](auto& a) { a.authorizations().clear(); }, false},
      {"a creation under way", [](auto& a) { a.creating_delivery() = true; }, false},
      {"an opening under way", [](auto& a) { a.opening_delivery() = kOther; }, false},
      {"a start waiting", [](auto& a) { a.pending_start() = PendingStart{}; }, false},
      {"its new delivery waits, even with the authorisation full",
       [](auto& a) {
         a.sent_again()[kDel] = kOther;
         a.upload_deliveries().push_back(delivery_of(kOther, kAuth));
         a.authorizations()[0].in_progress = 3;
       },
       true},
      {"its new delivery is not listed", [](auto& a) { a.sent_again()[kDel] = kOther; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.uploads().clear();
    s.sent_again().clear();
    s.creating_delivery() = false;
    s.opening_delivery().reset();
    s.pending_start().reset();
    refused_at_arrival();
    c.change(s);
    EXPECT_EQ(h.workspace->upload_resend_state(kDel), c.allowed);
  }
}

TEST_F(Sending, TheRowAndTheRefusedCardOfferToSendAgainWhileItIsAllowed) {
  refused_at_arrival();
  show(kDel);
  const auto offered = [&] {
    const auto cards = h.act([](Workspace& w) { return w.transfer_cards(); });
    EXPECT_EQ(cards.size(), 1u);
    const view::View v = h.act([](Workspace& w) { return w.build_view(); });
    const auto* refused = std::get_if<view::RefusedCard>(&v.card);
    EXPECT_NE(refused, nullptr);
    return std::pair{cards.empty() ? std::nullopt : cards[0].card.send_again,
                     refused != nullptr && refused->can_send_again};
  };
  const std::string caption = text::translate(text::Language::en, "refused.send_again");
  EXPECT_EQ(offered(), std::pair(std::optional(caption), true));
  s.authorizations()[0].in_progress = 3;
  EXPECT_EQ(offered(), std::pair(std::optional<std::string>(), false));
}

TEST_F(Sending, OnlyAnUploadRefusedAtArrivalWithItsFolderMayBeSentAgain) {
  s.upload_deliveries() = {delivery_of(kDel, kAuth), delivery_of(kOther, kAuth)};
  s.authorizations() = {authorization(3, 0)};
  held(kDel, {.status = UploadStatus::refused, .before_upload = true});
  held(kOther, {.status = UploadStatus::refused, .folder = false});
  EXPECT_FALSE(h.workspace->upload_resend_state(kDel));
  EXPECT_FALSE(h.workspace->upload_resend_state(kOther));
  EXPECT_FALSE(h.workspace->upload_resend_state(kAuth));  // no upload at all
}

TEST_F(Sending, SendingAgainCreatesADeliveryWithTheRefusedOnesNoteAndTitle) {
  auto& upload = refused_at_arrival();
  upload.set_source_check(false);
  s.list_notice() = Notice{NoticeTone::info, "old"};
  EXPECT_EQ(
      jobs_started_by([](Workspace& w) { w.send_again(" 22222222-0000-4000-8000-00000000000B "); }),
      1u);
  EXPECT_TRUE(s.creating_delivery());
  EXPECT_FALSE(s.list_notice());
  ASSERT_TRUE(s.pending_start());
  EXPECT_EQ(s.pending_start()->folder, dcp());
  EXPECT_FALSE(s.pending_start()->source_check);
  EXPECT_EQ(s.pending_start()->sent_again_of, std::optional<std::string>(kDel));
  EXPECT_FALSE(s.pending_start()->authorization_id);
  // A second press finds the creation under way.
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.send_again(kDel); }), 0u);

  service::Delivery created = delivery_of("33333333-0000-4000-8000-00000000000C", kAuth);
  h.act([&](Workspace& w) { w.apply_message(UploadCreated{created}); });
  EXPECT_EQ(s.sent_again(), (std::map<std::string, std::string>{{kDel, kOther}}));
  EXPECT_EQ(s.pending_start()->delivery_id, std::optional<std::string>(kOther));
  EXPECT_EQ(s.opening_delivery(), std::optional<std::string>(kOther));
}

TEST_F(Sending, SendingAgainOpensTheDeliveryMadeEarlierForIt) {
  refused_at_arrival();
  s.sent_again()[kDel] = kOther;
  s.upload_deliveries().push_back(delivery_of(kOther, kAuth));
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.send_again(kDel); }), 1u);
  EXPECT_FALSE(s.creating_delivery());
  EXPECT_EQ(s.opening_delivery(), std::optional<std::string>(kOther));
  EXPECT_EQ(s.requested_delivery(), std::optional<std::string>(kOther));
  ASSERT_TRUE(s.pending_start());
  EXPECT_EQ(s.pending_start()->delivery_id, std::optional<std::string>(kOther));
  EXPECT_EQ(s.pending_start()->sent_again_of, std::optional<std::string>(kDel));
}

TEST_F(Sending, ARefusedSendAgainShowsItsReasonOnTheList) {
  refused_at_arrival();
  s.upload_deliveries()[0].title = std::string(201, 't');
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.send_again(kDel); }), 0u);
  EXPECT_FALSE(s.pending_start());
  EXPECT_FALSE(s.upload_notice());
  EXPECT_EQ(s.list_notice(), (Notice{NoticeTone::error, en("error.title_too_long")}));
}

TEST_F(Sending, IdsOfTheWrongFormAreIgnored) {
  refused_at_arrival();
  s.screen() = ScreenState::of(ScreenState::Kind::List);
  const char* ids[] = {"",
                       "   ",
                       "not-an-id",
                       "22222222-0000-4000-8000-00000000000b0",
                       "22222222_0000_4000_8000_00000000000b",
                       "../22222222-0000-4000-8000-0000000"};
  const std::function<void(Workspace&, const std::string&)> actions[] = {
      [](Workspace& w, const std::string& id) { w.send_again(id); },
      [](Workspace& w, const std::string& id) { w.abandon_upload(id, true); },
      [](Workspace& w, const std::string& id) { w.open_delivery(id); },
      [](Workspace& w, const std::string& id) { w.new_upload(id); },
  };
  for (const char* id : ids) {
    for (const auto& action : actions) {
      SCOPED_TRACE(id);
      EXPECT_EQ(jobs_started_by([&](Workspace& w) { action(w, id); }), 0u);
      EXPECT_FALSE(s.pending_start());
      EXPECT_FALSE(s.confirm_abandon());
      EXPECT_FALSE(s.creating_delivery());
      EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::List));
    }
  }
}

TEST_F(Sending, TextsOfTheDeliveryScreenThatAreNotSent) {
  s.upload_deliveries() = {delivery_of(kDel, kAuth), delivery_of(kOther, kAuth)};
  s.upload_deliveries()[0].sender_note = "Same";
  held(kDel, {.status = UploadStatus::not_started});
  held(kOther, {.status = UploadStatus::paused});
  struct Case {
    const char* name;
    const char* id;
    std::function<void(Workspace&)> action;
  } cases[] = {
      {"a note of 1001 letters", kDel, [](Workspace& w) { w.save_note(std::string(1001, 'n')); }},
      {"the same note with spaces", kDel, [](Workspace& w) { w.save_note("  Same\n"); }},
      {"an empty title where there is none", kDel, [](Workspace& w) { w.save_title("  "); }},
      {"a title of 201 letters", kDel, [](Workspace& w) { w.save_title(std::string(201, 't')); }},
      {"a title once the upload began", kOther, [](Workspace& w) { w.save_title("New"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    show(c.id);
    EXPECT_EQ(jobs_started_by(c.action), 0u);
  }
  show(kDel);
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.save_title(std::string(200, 't')); }), 1u);
}

TEST_F(Sending, OpeningWaitsForAnIdleDraft) {
  s.draft()->open(kOther, std::nullopt);  // its end is never drained
  ASSERT_TRUE(s.draft()->fields().job_running);
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.open_delivery(kDel); }), 0u);
  EXPECT_EQ(s.list_notice(), (Notice{NoticeTone::info, en("list.opening")}));
  EXPECT_FALSE(s.opening_delivery());

  // A delivery made meanwhile waits in the queue.
  s.creating_delivery() = true;
  h.act([](Workspace& w) { w.apply_message(UploadCreated{delivery_of(kDel, kAuth)}); });
  EXPECT_EQ(s.queued_delivery(), std::optional<std::string>(kDel));
  EXPECT_FALSE(s.opening_delivery());
}

TEST_F(Sending, AbandoningPausesARunningUploadAndForgetsAnIdleOne) {
  s.upload_deliveries() = {delivery_of(kDel, kAuth), delivery_of(kOther, kAuth)};
  auto& running = held(kDel);
  held(kOther);
  running.start();
  ASSERT_TRUE(running.fields().job_running);

  h.act([](Workspace& w) { w.apply_message(Abandoned{kDel, {}}); });
  EXPECT_TRUE(running.fields().pausing);
  ASSERT_EQ(s.uploads().size(), 2u);
  EXPECT_TRUE(
      fs::exists(engine::session_file_path(Workspace::session_base_path(h.data.path(), kDel))));
  // Pausing, it cannot be abandoned again.
  s.upload_deliveries()[0].state = "pending";
  EXPECT_FALSE(h.workspace->can_abandon(kDel));

  h.act([](Workspace& w) { w.apply_message(Abandoned{kOther, {}}); });
  ASSERT_EQ(s.uploads().size(), 1u);
  EXPECT_EQ(s.uploads()[0].delivery_id, kDel);
  for (const auto& entry : fs::directory_iterator(h.data.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(kOther)) << entry.path();
  }
}

TEST_F(Sending, AnUploadHeldByAnotherCopyIsNeitherShownNorForgotten) {
  s.upload_deliveries() = {delivery_of(kDel, kAuth)};
  const auto base = Workspace::session_base_path(h.data.path(), kDel);
  session::test::write_saved_session(base);
  session::test::LockHolder other(base);
  s.uploads().push_back(UploadEntry{h.workspace->fresh_draft_session(), kDel, {}, std::nullopt});

  h.act([](Workspace& w) { w.open_transfer(kDel); });
  EXPECT_EQ(s.screen(), ScreenState::of(ScreenState::Kind::List));
  EXPECT_EQ(s.list_notice(), (Notice{NoticeTone::warning, en("list.held_elsewhere")}));

  h.act([](Workspace& w) { w.forget_upload(kDel); });
  EXPECT_EQ(s.uploads().size(), 1u);
  EXPECT_TRUE(fs::exists(engine::session_file_path(base)));
  EXPECT_EQ(s.list_notice(), (Notice{NoticeTone::warning, en("list.held_elsewhere")}));
}

TEST_F(Sending, AnUploadRestoredLaterIsShown) {
  s.upload_deliveries() = {delivery_of(kDel, kAuth)};
  const auto base = Workspace::session_base_path(h.data.path(), kDel);
  session::test::write_saved_session(base);
  s.uploads().push_back(UploadEntry{h.workspace->fresh_draft_session(), kDel, {}, std::nullopt});
  h.act([](Workspace& w) { w.open_transfer(kDel); });
  EXPECT_EQ(s.screen(), ScreenState::with_id(ScreenState::Kind::Delivery, kDel));
  EXPECT_TRUE(s.uploads()[0].session->session_record());
}

}  // namespace
}  // namespace orvanta::workspace
