// Uploads made through the workspace against the loopback reference service,
// every request real: a new upload from its form to its arrival, a DCP the
// recipient refused sent again, and an upload abandoned before it began.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/view/view.h"
#include "desktop/core/tests/workspace/scripted_engine.h"
#include "desktop/core/tests/workspace/service_sign_in.h"
#include "desktop/core/tests/workspace/workspace_harness.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/reference_service.h"
#include "testing/src/temp_dir.h"
#include "uploader/src/engine/state_files.h"

namespace orvanta::workspace {
namespace {

namespace fs = std::filesystem;
using state::UploadStatus;

class UploadFlow : public SignedInAtTheService {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SignedInAtTheService::SetUp());
    testing::AuthorizationSetup authorization;
    authorization.organization_id = service->personal_organization(kAlice);
    authorization_id = service->add_authorization(authorization);
  }

  // Ticks, as the publisher would on each wake-up, until `done` holds.
  bool until(const std::function<bool()>& done) { return tick_until(*h, done); }

  // A small good package; `wrong_hash` makes its packing list disagree with
  // one of its files, which only the recipient's arrival check sees when
  // the source check is off.
  fs::path package(const std::string& name, bool wrong_hash = false) {
    testing::DcpPackage dcp = testing::sample_dcp();
    auto& reel = dcp.add_sized("reel1.mxf", 64 * 1024, 'a');
    if (wrong_hash) reel.declared_hash = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    dcp.write(dir / name);
    return dir / name;
  }

  void refreshed() {
    h->act([](Workspace& w) { w.refresh(); });
    h->settle();
  }

  // The form of the authorisation filled and started.
  void start_new_upload(const fs::path& folder, bool source_check = true) {
    refreshed();
    h->act([&](Workspace& w) {
      w.new_upload(authorization_id);
      w.source_folder_chosen(folder);
      w.set_source_check(source_check);
      w.save_note("For the first week");
      w.start();
    });
    auto s = h->state();
    ASSERT_TRUE(s.creating_delivery());
  }

  // The one upload held here other than `except`, once there is one.
  const UploadEntry* upload_other_than(const std::string& except = {}) {
    for (const auto& entry : h->workspace->uploads()) {
      if (entry.delivery_id != except) return &entry;
    }
    return nullptr;
  }

  static std::optional<UploadStatus> status(const UploadEntry* entry) {
    if (entry == nullptr || !entry->session) return std::nullopt;
    return entry->session->upload_status();
  }

  testing::TempDir dir;
  std::string authorization_id;
};

TEST_F(UploadFlow, ANewUploadGoesFromItsFormToItsArrival) {
  start_new_upload(package("Film_FTR"));
  ASSERT_TRUE(until([&] { return status(upload_other_than()) == UploadStatus::received; }))
      << (upload_other_than() && upload_other_than()->session->fields().notice
              ? upload_other_than()->session->fields().notice->text
              : "no upload");
  const auto* entry = upload_other_than();
  auto s = h->state();
  EXPECT_EQ(s.screen(), ScreenState::with_id(ScreenState::Kind::Delivery, entry->delivery_id));
  EXPECT_TRUE(s.upload_drafts().empty());
  EXPECT_FALSE(s.pending_start());
  // The start of a listed delivery read its grant again first.
  EXPECT_EQ(service->requests_to(testing::Endpoint::grant).size(), 2u);
  const auto* delivery = h->workspace->upload_delivery_by_id(entry->delivery_id);
  ASSERT_NE(delivery, nullptr);
  EXPECT_EQ(delivery->sender_note, std::optional<std::string>("For the first week"));
  // Received: nothing to send again, nothing to abandon.
  EXPECT_FALSE(h->workspace->upload_resend_state(entry->delivery_id));
  EXPECT_FALSE(h->workspace->can_abandon(entry->delivery_id));
}

// A typed folder that does not exist (or a disk unplugged): the upload says
// which folder is missing, sends nothing, and takes another folder choice.
TEST_F(UploadFlow, AFolderThatIsNotThereIsNamedAndAnotherOneMayBeChosen) {
  const fs::path missing = dir / "Unplugged" / "Film_FTR";
  start_new_upload(missing);
  ASSERT_TRUE(until([&] {
    const auto* entry = upload_other_than();
    return entry != nullptr && !entry->session->busy() && entry->session->fields().notice;
  }));
  auto& upload = *upload_other_than()->session;
  const Notice missing_notice{
      NoticeTone::error,
      text::translate(text::Language::en, "folder.missing", {{"path", missing.string()}})};
  EXPECT_EQ(upload.fields().notice, missing_notice);
  EXPECT_TRUE(upload.fields().folder_lost);
  EXPECT_EQ(upload.upload_status(), UploadStatus::not_started);
  EXPECT_TRUE(service->requests_to(testing::Endpoint::manifest).empty());
  const auto view = h->act([](Workspace& w) { return w.build_view(); });
  const auto* card = std::get_if<view::FolderCard>(&view.card);
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->can_choose);
  EXPECT_EQ(card->status, missing_notice);

  // Another folder, and the upload goes out.
  const fs::path found = package("Found_FTR");
  h->act([&](Workspace& w) {
    upload.folder_chosen(found);
    w.start();
  });
  ASSERT_TRUE(until([&] { return upload.upload_status() == UploadStatus::received; }))
      << (upload.fields().notice ? upload.fields().notice->text : "no notice");
}

TEST_F(UploadFlow, ADcpRefusedAtArrivalIsSentAgainAsANewDeliveryAndArrives) {
  start_new_upload(package("Broken_FTR", true), false);
  ASSERT_TRUE(until([&] {
    return status(upload_other_than()) == UploadStatus::refused &&
           !upload_other_than()->session->fields().job_running;
  }));
  const auto& f = upload_other_than()->session->fields();
  EXPECT_EQ(f.arrival_step, session::StepState::failed) << f.status_text;
  const std::string refused = upload_other_than()->delivery_id;
  ASSERT_TRUE(h->workspace->upload_resend_state(refused));

  // The same folder, mended, goes out again under the same authorisation.
  package("Broken_FTR");
  h->act([](Workspace& w) { w.back_to_list(); });
  h->settle();
  h->act([&](Workspace& w) { w.send_again(refused); });
  auto s = h->state();
  ASSERT_TRUE(s.creating_delivery());
  ASSERT_TRUE(until([&] { return status(upload_other_than(refused)) == UploadStatus::received; }))
      << (upload_other_than(refused) && upload_other_than(refused)->session->fields().notice
              ? upload_other_than(refused)->session->fields().notice->text
              : "no second upload");
  const std::string sent = upload_other_than(refused)->delivery_id;
  EXPECT_EQ(s.sent_again(), (std::map<std::string, std::string>{{refused, sent}}));
  EXPECT_EQ(s.screen(), ScreenState::with_id(ScreenState::Kind::Delivery, sent));
  EXPECT_FALSE(h->workspace->upload_resend_state(refused));
}

TEST_F(UploadFlow, AnUploadAbandonedBeforeItBeganLeavesNoFiles) {
  // Created and opened, never started: the folder is chosen on its screen.
  refreshed();
  h->act([&](Workspace& w) { w.validate_note_title(authorization_id, "", ""); });
  ASSERT_TRUE(until([&] { return upload_other_than() != nullptr; }));
  const std::string id = upload_other_than()->delivery_id;
  ASSERT_TRUE(until([&] { return h->workspace->can_abandon(id); }));

  h->act([&](Workspace& w) { w.abandon_upload(id, false); });
  auto s = h->state();
  EXPECT_EQ(s.confirm_abandon(), std::optional<std::string>(id));
  h->act([&](Workspace& w) { w.abandon_upload(id, true); });
  ASSERT_TRUE(until([&] { return h->workspace->uploads().empty(); }));
  EXPECT_EQ(
      s.list_notice(),
      (Notice{NoticeTone::info, text::translate(text::Language::en, "authorization.abandoned")}));
  for (const auto& entry : fs::directory_iterator(h->data.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(id)) << entry.path();
  }
}

}  // namespace
}  // namespace orvanta::workspace
