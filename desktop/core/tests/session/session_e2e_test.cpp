// Sessions driving the real engine against the loopback reference service:
// an upload opened, started, paused, resumed and received; downloads
// prepared, revoked and listed again, and killed in the middle of a file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "base/src/check.h"
#include "desktop/core/src/session/download_session.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/state/saved_download.h"
#include "desktop/core/src/state/session_files.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/view/session_inputs.h"
#include "desktop/core/src/view/upload_view.h"
#include "desktop/core/tests/session/session_test_support.h"
#include "desktop/core/tests/text/text_test_support.h"
#include "platform/src/secret_store.h"
#include "testing/src/child_process.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/reference_service.h"
#include "testing/src/temp_dir.h"
#include "testing/src/wait_until.h"
#include "uploader/src/engine/download/session.h"
#include "uploader/src/engine/service.h"

namespace orvanta::session {
namespace {

namespace fs = std::filesystem;
using state::UploadStatus;
using test::kDownloadId;
using test::kUploadId;
using testing::Endpoint;
using testing::Fault;
using testing::kMiB;

std::unique_ptr<testing::ReferenceService> start_service() {
  auto started = testing::ReferenceService::start();
  ORVANTA_CHECK(started.has_value());
  return std::move(*started);
}

std::optional<state::SavedStatus> status_file(const fs::path& data) {
  auto read = state::read_saved_status(data / (std::string(kUploadId) + ".sqlite"));
  return read && *read ? **read : std::optional<state::SavedStatus>();
}

// Whether the service assembled every file of the DCP in `folder`, each
// byte for byte, for `delivery_id`.
::testing::AssertionResult assembled_as(const testing::ReferenceService& service,
                                        const std::string& delivery_id, const fs::path& folder) {
  const testing::Inventory inventory = testing::inventory_of(folder);
  for (const auto& path : inventory.files) {
    auto assembled = service.assembled_file(delivery_id, path);
    if (!assembled) return ::testing::AssertionFailure() << path << " was not assembled";
    if (testing::read_file(*assembled) != testing::read_file(inventory.locations.at(path))) {
      return ::testing::AssertionFailure() << path << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

// What a person reads of an upload's card: its kind, the transfer card's
// title and whether it shows progress, the folder card's choice, its button
// and its notice.
struct CardSeen {
  std::string card;
  std::string title;
  bool progress = false;
  bool choose = false;
  std::string button;  // the transfer card's when it can be pressed; the folder card's start
  bool enabled = false;
  std::string notice;
  bool operator==(const CardSeen&) const = default;
};

void PrintTo(const CardSeen& seen, std::ostream* out) {
  *out << "{" << seen.card << ", \"" << seen.title << "\", progress " << seen.progress
       << (seen.choose ? ", choose" : "") << ", \"" << seen.button << "\" "
       << (seen.enabled ? "enabled" : "greyed") << ", \"" << seen.notice << "\"}";
}

CardSeen card_seen(const UploadSession& session) {
  const view::Card card = view::upload_card(text::Language::en, view::upload_state(session, {}));
  if (const auto* transfer = std::get_if<view::TransferView>(&card)) {
    return CardSeen{"transfer",
                    transfer->title,
                    transfer->percent.value_or(0) > 0,
                    false,
                    transfer->can_resume ? transfer->resume_label : "",
                    transfer->can_resume,
                    transfer->notice.value_or(view::Notice{}).text};
  }
  if (const auto* folder = std::get_if<view::FolderCard>(&card)) {
    return CardSeen{"folder",
                    "",
                    false,
                    folder->can_choose,
                    folder->start_label,
                    folder->can_start,
                    folder->status.value_or(view::Notice{}).text};
  }
  return CardSeen{"other", "", false, false, "", false, ""};
}

// An upload session of a delivery of the reference service, with its data
// folder and what wakes it; open() opens it with a fresh grant.
struct OpenedUpload {
  OpenedUpload(testing::ReferenceService& at, testing::DeliverySetup made_with, fs::path folder)
      : service(at),
        setup(std::move(made_with)),
        data((fs::create_directories(folder), std::move(folder))),
        session(data, test::test_config(service.central_url()), wakes.callback(), busy, nullptr) {}

  ::testing::AssertionResult open() {
    auto grant =
        engine::request_delivery_grant(service.central_url(), setup.access_token, kUploadId, true);
    if (!grant) return ::testing::AssertionFailure() << grant.error().full_text();
    session.open(kUploadId, *grant);
    if (!until([&] { return !session.fields().job_running; })) {
      return ::testing::AssertionFailure() << "the session did not open";
    }
    return ::testing::AssertionSuccess();
  }
  bool until(const std::function<bool()>& done) {
    return wakes.until([&] { session.drain_messages(); }, done);
  }
  std::string notice() const { return session.fields().notice.value_or(view::Notice{}).text; }

  testing::ReferenceService& service;
  testing::DeliverySetup setup;
  fs::path data;
  test::Wakes wakes;
  std::shared_ptr<state::BusyGuard> busy = std::make_shared<state::BusyGuard>();
  UploadSession session;
};

TEST(UploadSessionEndToEnd, OpenChooseStartPauseResumeReceive) {
  text::testing::ScopedLanguage language(text::Language::en);
  testing::TempDir dir;
  auto service = start_service();
  testing::DeliverySetup setup;
  setup.invitation_id = kUploadId;
  setup.company.name = "Cinema Lumière";
  setup.context.film = "The Film";
  auto delivery = service->create_delivery(setup);
  ASSERT_TRUE(delivery);
  testing::DcpPackage dcp = testing::sample_dcp();
  dcp.add_sized("reel1.mxf", 11 * kMiB, 'a');
  dcp.write(dir / "DCP");
  OpenedUpload upload(*service, setup, dir / "data");
  ASSERT_TRUE(upload.open());
  UploadSession& session = upload.session;
  const fs::path& data = upload.data;
  auto until = [&](const std::function<bool()>& done) { return upload.until(done); };
  ASSERT_TRUE(session.session_record()) << (session.fields().notice ? session.fields().notice->text : "");
  EXPECT_EQ(session.fields().phase, UploadPhase::ready);
  EXPECT_FALSE(session.options()->grant);
  ASSERT_TRUE(status_file(data));
  EXPECT_EQ(status_file(data)->status, UploadStatus::not_started);
  EXPECT_EQ(status_file(data)->film, "The Film");
  EXPECT_EQ(status_file(data)->recipient, "Cinema Lumière");

  session.folder_chosen(dir / "DCP");
  // The second part waits at the storage until the pause has been asked.
  service->add_fault(Endpoint::put_part, Fault::stall(std::chrono::seconds(60)).on_path("/2"));
  session.start();
  ASSERT_TRUE(testing::wait_until([&] {
    session.drain_messages();
    return service->stalled_requests() == 1;
  })) << "the second part never reached the storage";
  ASSERT_TRUE(until([&] { return session.fields().completed_bytes > 0; }));
  EXPECT_EQ(session.upload_status(), UploadStatus::running);
  EXPECT_EQ(status_file(data)->status, UploadStatus::running);
  session.pause();
  service->end_stalls();
  ASSERT_TRUE(until([&] { return !session.fields().job_running; }));
  EXPECT_EQ(session.fields().phase, UploadPhase::paused);
  EXPECT_EQ(session.fields().status_text, text::current_text("progress.paused"));
  EXPECT_FALSE(session.fields().notice);
  EXPECT_EQ(status_file(data)->status, UploadStatus::paused);
  EXPECT_GT(status_file(data)->completed_bytes, 0u);
  EXPECT_LT(status_file(data)->completed_bytes, status_file(data)->total_bytes);
  EXPECT_EQ(upload.busy->holders(), 0u);

  session.start();
  ASSERT_TRUE(until([&] { return !session.fields().job_running; }));
  EXPECT_EQ(session.fields().phase, UploadPhase::received)
      << (session.fields().notice ? session.fields().notice->text : session.fields().status_text);
  EXPECT_EQ(session.upload_status(), UploadStatus::received);
  EXPECT_EQ(status_file(data)->status, UploadStatus::received);
  EXPECT_EQ(status_file(data)->completed_bytes, status_file(data)->total_bytes);
  EXPECT_EQ(service->delivery_state(delivery->delivery_id), "received");

  // After a restart the upload comes back as it was left.
  session.release_lock();
  UploadSession again(data, test::test_config(service->central_url()), upload.wakes.callback(),
                      upload.busy, nullptr);
  ASSERT_EQ(again.restore(kUploadId), RestoreResult::restored);
  EXPECT_EQ(again.fields().phase, UploadPhase::received);
  EXPECT_EQ(again.upload_status(), UploadStatus::received);
}

// A delivery of the reference service and the sample DCP, with one large
// reel, on a disk of its own; upload sessions of that delivery in one data
// folder; and the start that leaves the upload begun, a part stored, paused.
class BegunUploadEndToEnd : public ::testing::Test {
 protected:
  BegunUploadEndToEnd() : language_(text::Language::en), service_(start_service()) {
    testing::DeliverySetup setup;
    setup.invitation_id = kUploadId;
    auto delivery = service_->create_delivery(setup);
    ORVANTA_CHECK(delivery.has_value());
    delivery_id_ = delivery->delivery_id;
    access_token_ = setup.access_token;
    dcp_.add_sized("reel1.mxf", 11 * kMiB, 'a');
    dcp_.write(disk_);
    began_from_ = fs::canonical(disk_).string();
    fs::create_directories(data_);
  }

  std::unique_ptr<UploadSession> make() {
    return std::make_unique<UploadSession>(data_, test::test_config(service_->central_url()),
                                           wakes_.callback(), busy_, nullptr);
  }
  bool until(const std::function<bool()>& done) {
    return wakes_.until([&] { session_->drain_messages(); }, done);
  }
  std::string notice() const { return session_->fields().notice.value_or(view::Notice{}).text; }

  // Opens the delivery, chooses the disk's DCP and sends until the storage
  // refuses a part once; pauses while the engine waits to try again.
  void begin() {
    auto grant =
        engine::request_delivery_grant(service_->central_url(), access_token_, kUploadId, true);
    ASSERT_TRUE(grant);
    session_ = make();
    session_->open(kUploadId, *grant);
    ASSERT_TRUE(until([&] { return !session_->fields().job_running; }));
    session_->folder_chosen(disk_);
    service_->add_fault(Endpoint::put_part, Fault::answer(403).on_path("/2"));
    session_->start();
    ASSERT_TRUE(until([&] { return session_->fields().storage_refusal.has_value(); })) << notice();
    session_->pause();
    ASSERT_TRUE(until([&] { return !session_->fields().job_running; }));
    ASSERT_TRUE(session_->fields().started);
    ASSERT_GT(session_->fields().completed_bytes, 0u);
  }

  text::testing::ScopedLanguage language_;
  testing::TempDir dir_;
  std::unique_ptr<testing::ReferenceService> service_;
  std::string delivery_id_;
  std::string access_token_;
  testing::DcpPackage dcp_ = testing::sample_dcp();
  const fs::path disk_ = dir_ / "Disk" / "DCP";
  std::string began_from_;
  const fs::path data_ = dir_ / "data";
  const fs::path base_ = data_ / (std::string(kUploadId) + ".sqlite");
  test::Wakes wakes_;
  std::shared_ptr<state::BusyGuard> busy_ = std::make_shared<state::BusyGuard>();
  std::unique_ptr<UploadSession> session_;
};

// The disk of a begun upload goes away, and the same DCP is offered from
// another place (a disk mounted under another name): the copy is refused,
// naming the folder the upload began from, also after a restart; with that
// folder back in its place the upload resumes, and every part is sent once.
TEST_F(BegunUploadEndToEnd, ALostFolderIsWaitedForAndNeverSwappedForACopy) {
  const std::string waiting =
      text::current_text("folder.missing_begun", {{"path", disk_.string()}});
  const std::string refused = text::current_text("folder.begun_from", {{"path", began_from_}});
  const fs::path copy = dir_ / "Other" / "DCP";
  // Away from its place, the folder is not there; the copy is.
  auto lose_disk_and_offer_the_copy = [&] {
    session_->start();
    ASSERT_TRUE(until([&] { return !session_->fields().job_running; }));
    EXPECT_EQ(notice(), waiting);
    EXPECT_TRUE(session_->fields().folder_lost);
    session_->folder_chosen(copy);
    EXPECT_EQ(notice(), refused);
    EXPECT_TRUE(session_->fields().folder_lost);
    EXPECT_EQ(session_->options()->folder, disk_);
    EXPECT_EQ(state::read_session_folder(base_), disk_);
  };

  ASSERT_NO_FATAL_FAILURE(begin());
  fs::rename(dir_ / "Disk", dir_ / "Away");
  fs::create_directories(copy.parent_path());
  fs::copy(dir_ / "Away" / "DCP", copy, fs::copy_options::recursive);
  lose_disk_and_offer_the_copy();

  // A restart while the disk is still away.
  session_->release_lock();
  session_ = make();
  ASSERT_EQ(session_->restore(kUploadId), RestoreResult::restored);
  lose_disk_and_offer_the_copy();

  fs::rename(dir_ / "Away", dir_ / "Disk");
  session_->start();
  ASSERT_TRUE(until([&] { return !session_->fields().job_running; }));
  EXPECT_EQ(session_->upload_status(), UploadStatus::received) << notice();
  EXPECT_EQ(service_->delivery_state(delivery_id_), "received");
  std::multiset<std::string> stored;
  for (const auto& request : service_->requests_to(Endpoint::put_part)) {
    if (request.status / 100 == 2) stored.insert(request.path);
  }
  EXPECT_FALSE(stored.empty());
  for (const std::string& part : stored) EXPECT_EQ(stored.count(part), 1u) << part;
}

// A reference service with one delivery of kUploadId, and two DCPs that its
// manifests tell apart, each on a disk of its own: `first`, whose reel has
// `first_reel` bytes, and `other`, whose reel has 2 MiB.
struct TwoDcps {
  TwoDcps(std::optional<std::uint64_t> max_dcp_bytes, std::uint64_t first_reel) {
    setup.invitation_id = kUploadId;
    setup.max_dcp_bytes = max_dcp_bytes;
    auto delivery = service->create_delivery(setup);
    ORVANTA_CHECK(delivery.has_value());
    delivery_id = delivery->delivery_id;
    testing::DcpPackage big = testing::sample_dcp();
    big.add_sized("reel1.mxf", first_reel, 'a');
    big.write(first);
    testing::DcpPackage small = testing::sample_dcp();
    small.add_sized("reel1.mxf", 2 * kMiB, 'b');
    small.write(other);
  }

  testing::TempDir dir;
  std::unique_ptr<testing::ReferenceService> service = start_service();
  testing::DeliverySetup setup;
  std::string delivery_id;
  const fs::path first = dir / "Disk" / "DCP";
  const fs::path other = dir / "Other" / "DCP";
};

// A folder chosen after the first one's manifest was sent. When the service
// refused the DCP as too large on reading the manifest (a limit only the
// service knows), it stores nothing: the refused card offers another folder,
// and the one chosen is sent to the end. When the service took the manifest
// but its answer was lost, the upload is begun: another folder is refused at
// once, naming the first, and the first is sent to the end.
TEST(UploadSessionEndToEnd, AFolderChosenAfterTheManifestIsTakenOnlyWhenTheServiceRefusedIt) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> max_dcp_bytes;
    std::optional<Fault> manifest_fault;
    bool refused;  // the service refused the first folder's manifest
  };
  const Case cases[] = {
      {"refused as too large", 8 * kMiB, std::nullopt, true},
      {"taken, its answer lost", std::nullopt, Fault::cut_answer(10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text::testing::ScopedLanguage language(text::Language::en);
    TwoDcps dcps(c.max_dcp_bytes, 11 * kMiB);
    auto& service = dcps.service;
    if (c.manifest_fault) service->add_fault(Endpoint::manifest, *c.manifest_fault);
    const fs::path& first = dcps.first;
    const fs::path& chosen = dcps.other;
    OpenedUpload upload(*service, dcps.setup, dcps.dir / "data");
    ASSERT_TRUE(upload.open());
    UploadSession& session = upload.session;
    auto until = [&](const std::function<bool()>& done) { return upload.until(done); };
    auto notice = [&] { return upload.notice(); };
    ASSERT_FALSE(session.size_limit());

    session.folder_chosen(first);
    session.start();
    ASSERT_TRUE(until([&] { return !session.fields().job_running; }));
    EXPECT_EQ(service->requests_to(Endpoint::manifest).size(), 1u);
    EXPECT_FALSE(session.fields().started);
    fs::path sent = chosen;
    if (c.refused) {
      EXPECT_TRUE(session.fields().refused_before_upload) << session.fields().status_text;
      EXPECT_EQ(session.upload_status(), UploadStatus::refused);
      EXPECT_EQ(service->delivery_state(dcps.delivery_id), "created");
      const view::Card card =
          view::upload_card(text::Language::en, view::upload_state(session, {}));
      const auto* refused = std::get_if<view::RefusedCard>(&card);
      ASSERT_NE(refused, nullptr);
      EXPECT_TRUE(refused->can_choose);

      session.folder_chosen(chosen);
      EXPECT_EQ(notice(), "");
      EXPECT_EQ(session.options()->folder, chosen);
      EXPECT_FALSE(session.fields().refused_before_upload);
    } else {
      EXPECT_NE(session.upload_status(), UploadStatus::received);
      EXPECT_EQ(service->delivery_state(dcps.delivery_id), "uploading");

      session.folder_chosen(chosen);
      const std::string refused =
          text::current_text("folder.begun_from", {{"path", fs::canonical(first).string()}});
      EXPECT_EQ(card_seen(session),
                (CardSeen{"folder", "", false, true, "Check and send", true, refused}));
      EXPECT_EQ(session.options()->folder, first);
      sent = first;
    }
    session.start();
    ASSERT_TRUE(until([&] { return !session.fields().job_running; }));
    EXPECT_EQ(session.upload_status(), UploadStatus::received) << notice();
    EXPECT_EQ(service->delivery_state(dcps.delivery_id), "received");
    EXPECT_TRUE(assembled_as(*service, dcps.delivery_id, sent));
  }
}

// The service took the first folder's manifest but its answer was lost, so
// the window never saw the upload start; the same manifest, sent again, was
// refused once. Another folder chosen then meets the first one's manifest at
// the service, which answers with a conflict: nothing of the other folder
// was taken, so the first folder can be chosen again, also after a restart,
// and it is sent to the end.
TEST(UploadSessionEndToEnd, AFolderWhoseManifestMeetsAnotherHeldLeavesTheChoiceOpen) {
  struct Case {
    const char* name;
    Fault refused_once;
    bool restart;  // the program restarts after the conflict
  };
  const Case cases[] = {
      {"refused once as no manifest", Fault::answer(400, "invalid_manifest"), false},
      {"refused once as too large, a restart after the conflict",
       Fault::answer(422, "dcp_too_large_for_kind"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text::testing::ScopedLanguage language(text::Language::en);
    TwoDcps dcps(std::nullopt, 3 * kMiB);
    auto& service = dcps.service;
    const fs::path& first = dcps.first;
    const fs::path& other = dcps.other;
    OpenedUpload upload(*service, dcps.setup, dcps.dir / "data");
    ASSERT_TRUE(upload.open());
    std::unique_ptr<UploadSession> restarted;
    UploadSession* session = &upload.session;
    const auto run = [&] {
      session->start();
      return upload.wakes.until([&] { session->drain_messages(); },
                                [&] { return !session->fields().job_running; });
    };
    const auto notice = [&] { return session->fields().notice.value_or(view::Notice{}).text; };

    session->folder_chosen(first);
    service->add_fault(Endpoint::manifest, Fault::cut_answer(10));
    ASSERT_TRUE(run());
    ASSERT_EQ(service->delivery_state(dcps.delivery_id), "uploading");
    service->add_fault(Endpoint::manifest, c.refused_once);
    ASSERT_TRUE(run());
    session->folder_chosen(other);
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(session->options()->folder, other);
    ASSERT_TRUE(run());
    EXPECT_EQ(service->requests_to(Endpoint::manifest).size(), 3u);
    EXPECT_EQ(service->requests_to(Endpoint::manifest).back().status, 409);
    EXPECT_FALSE(session->fields().started);
    EXPECT_TRUE(card_seen(*session).choose) << notice();

    if (c.restart) {
      session->release_lock();
      restarted =
          std::make_unique<UploadSession>(upload.data, test::test_config(service->central_url()),
                                          upload.wakes.callback(), upload.busy, nullptr);
      ASSERT_EQ(restarted->restore(kUploadId), RestoreResult::restored);
      session = restarted.get();
    }
    session->folder_chosen(first);
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(session->options()->folder, first);
    ASSERT_TRUE(run());
    EXPECT_EQ(session->upload_status(), UploadStatus::received) << notice();
    EXPECT_EQ(service->delivery_state(dcps.delivery_id), "received");
    EXPECT_TRUE(assembled_as(*service, dcps.delivery_id, first));
  }
}

// What a begun upload's card says when its folder is not where it began:
// with its saved choice known, the transfer card with its progress, its
// button and what keeps it from going on; with its saved choice lost (or
// leading elsewhere), the folder card, whose choice takes back only the
// folder the upload began from. Once that folder is back, the upload ends.
TEST_F(BegunUploadEndToEnd, ABegunUploadsCardSaysWhereItsFolderIs) {
  const fs::path elsewhere = dir_ / "Other" / "DCP";
  dcp_.write(elsewhere);
  ASSERT_NO_FATAL_FAILURE(begin());
  session_.reset();
  const fs::path begun = dir_ / "begun";
  fs::copy(data_, begun, fs::copy_options::recursive);

  enum class Saved { kept, lost, through_link };
  enum class Place { missing, back, link_elsewhere };
  enum class Act { start, choose_the_first_folder };
  struct Case {
    const char* name;
    Saved saved;
    Place place;
    Act act;
    CardSeen expected;
  };
  const std::string missing =
      text::current_text("folder.missing_begun", {{"path", disk_.string()}});
  const std::string refused = text::current_text("folder.begun_from", {{"path", began_from_}});
  // clang-format off
  const Case cases[] = {
      {"kept, missing", Saved::kept, Place::missing, Act::start,
       {"transfer", "Transfer paused", true, false, "Resume", true, missing}},
      {"kept, its path a link elsewhere", Saved::kept, Place::link_elsewhere, Act::start,
       {"transfer", "Transfer interrupted", true, false, "Retry", true, refused}},
      {"lost, the first folder chosen while missing", Saved::lost, Place::missing,
       Act::choose_the_first_folder, {"folder", "", false, true, "Check and send", false, missing}},
      {"lost, the first path chosen while a link elsewhere", Saved::lost, Place::link_elsewhere,
       Act::choose_the_first_folder, {"folder", "", false, true, "Check and send", false, refused}},
      {"lost, the first folder chosen back", Saved::lost, Place::back, Act::choose_the_first_folder,
       {"folder", "", false, false, "Resume", true, ""}},
      {"a link chosen, now leading elsewhere", Saved::through_link, Place::back, Act::start,
       {"folder", "", false, true, "Check and send", false, refused}},
      // Last: it sends the rest.
      {"kept, back", Saved::kept, Place::back, Act::start,
       {"transfer", "Transfer complete", true, false, "", false, ""}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data_);
    fs::copy(begun, data_, fs::copy_options::recursive);
    if (c.saved == Saved::lost) {
      ASSERT_TRUE(state::write_session_folder(base_, ""));
    }
    if (c.saved == Saved::through_link) {
      fs::create_directory_symlink(elsewhere, dir_ / "Link");
      ASSERT_TRUE(state::write_session_folder(base_, (dir_ / "Link").string()));
    }
    if (c.place != Place::back) fs::rename(dir_ / "Disk", dir_ / "Away");
    if (c.place == Place::link_elsewhere) {
      fs::create_directories(dir_ / "Disk");
      fs::create_directory_symlink(elsewhere, disk_);
    }

    session_ = make();
    ASSERT_EQ(session_->restore(kUploadId), RestoreResult::restored);
    if (c.act == Act::start) {
      session_->start();
      ASSERT_TRUE(until([&] { return !session_->fields().job_running; }));
    } else {
      session_->folder_chosen(disk_);
    }
    EXPECT_EQ(card_seen(*session_), c.expected) << notice();
    session_.reset();

    fs::remove(dir_ / "Link");
    if (c.place != Place::back) {
      fs::remove_all(dir_ / "Disk");
      fs::rename(dir_ / "Away", dir_ / "Disk");
    }
  }
  EXPECT_EQ(service_->delivery_state(delivery_id_), "received");
}

// A share of the sample DCP with one file larger than the others, served by
// the reference service, and a download session of it.
class DownloadEndToEnd : public ::testing::Test {
 protected:
  DownloadEndToEnd() : language_(text::Language::en), service_(start_service()) {
    testing::DcpPackage dcp = testing::sample_dcp();
    dcp.add_sized("reel/big.mxf", 700 * 1024, 'b');
    dcp.write(dir_ / "source" / "Fixture_FTR");
    testing::ShareSetup setup;
    setup.download_id = kDownloadId;
    setup.dcp_folder = dir_ / "source" / "Fixture_FTR";
    auto files = service_->create_share(setup);
    ORVANTA_CHECK(files.has_value());
    files_ = *files;
    fs::create_directories(data());
    fs::create_directories(dir_ / "Downloads");
  }

  fs::path data() const { return dir_ / "data"; }
  fs::path downloads() const { return dir_ / "Downloads"; }

  std::unique_ptr<DownloadSession> make() {
    auto client = std::make_shared<service::ServiceClient>(
        data(), service_->central_url(), "test", std::make_shared<platform::MemorySecretStore>(),
        true);
    auto s = std::make_unique<DownloadSession>(kDownloadId, data(), client);
    s->set_handles(busy_, wakes_.callback());
    s->set_token_source([]() -> service::ServiceResult<std::string> { return "access-token"; });
    return s;
  }

  // What the workspace's prepare job does, then the destination.
  void prepare(DownloadSession& s) {
    engine::DownloadOptions options;
    options.central_url = service_->central_url();
    options.access_token = "access-token";
    options.download_id = kDownloadId;
    options.state_path = s.database_path();
    options.allow_http = true;
    auto opened = engine::open_download_session(options);
    ASSERT_TRUE(opened) << opened.error().full_text();
    auto outcome = s.prepare_download_folder(downloads(), *opened);
    ASSERT_TRUE(std::holds_alternative<DestinationOutcome>(outcome));
  }

  void run(DownloadSession& s) {
    s.start();
    ASSERT_TRUE(s.busy());
    ASSERT_TRUE(wakes_.until([&] { s.drain_events(); }, [&] { return !s.busy(); }));
  }

  void expect_identical_copy() const {
    const fs::path source = dir_ / "source" / "Fixture_FTR";
    const auto copy = testing::inventory_of(downloads() / "Fixture_FTR");
    EXPECT_EQ(copy.files, testing::inventory_of(source).files);
    for (const auto& path : copy.files) {
      EXPECT_TRUE(testing::read_file(source / path) ==
                  testing::read_file(downloads() / "Fixture_FTR" / path))
          << path;
    }
  }

  std::string file_id(const std::string& path) const {
    for (const auto& f : files_) {
      if (f.path == path) return f.file_id;
    }
    ORVANTA_CHECK(false);
    return {};
  }

  text::testing::ScopedLanguage language_;
  testing::TempDir dir_;
  std::unique_ptr<testing::ReferenceService> service_;
  std::vector<testing::ShareFileInfo> files_;
  test::Wakes wakes_;
  std::shared_ptr<state::BusyGuard> busy_ = std::make_shared<state::BusyGuard>();
};

TEST_F(DownloadEndToEnd, PreparedDownloadCompletes) {
  auto s = make();
  prepare(*s);
  EXPECT_EQ(s->destination(), downloads() / "Fixture_FTR");
  EXPECT_EQ(s->files().size(), files_.size());
  run(*s);
  EXPECT_EQ(s->state(), DownloadState::completed) << s->error_text().value_or("");
  EXPECT_EQ(s->bytes(), s->total_bytes());
  expect_identical_copy();
  auto record = state::read_saved_download(s->database_path());
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((*record)->status, state::DownloadStatus::completed);
  fs::path session_file = s->database_path();
  session_file.replace_extension("session.json");
  EXPECT_FALSE(fs::exists(session_file));
  EXPECT_TRUE(fs::exists(s->database_path())) << "the state database stays";
}

TEST_F(DownloadEndToEnd, RevokedThenListedAgainResumesFromTheKeptDatabase) {
  auto s = make();
  prepare(*s);
  // The big file's address is refused as revoked once: by then the other
  // files are done.
  service_->add_fault(
      Endpoint::file_url,
      Fault::answer(410, "download_revoked").on_path("/" + file_id("reel/big.mxf") + "/"));
  run(*s);
  ASSERT_EQ(s->state(), DownloadState::revoked) << s->error_text().value_or("");
  fs::path session_file = s->database_path();
  session_file.replace_extension("session.json");
  EXPECT_FALSE(fs::exists(session_file));
  std::set<std::string> fetched_before;
  for (const auto& request : service_->requests_to(Endpoint::get_file)) {
    fetched_before.insert(request.path);
  }
  ASSERT_FALSE(fetched_before.empty());

  service_->clear_requests();
  s->set_remote_state("pending");
  EXPECT_EQ(s->state(), DownloadState::paused);
  run(*s);
  EXPECT_EQ(s->state(), DownloadState::completed) << s->error_text().value_or("");
  expect_identical_copy();
  // What the first run received stayed done in the database: not fetched again.
  for (const auto& request : service_->requests_to(Endpoint::get_file)) {
    EXPECT_FALSE(fetched_before.contains(request.path)) << request.path;
  }
  EXPECT_EQ(service_->download_sessions(kDownloadId).size(), 2u);
}

constexpr const char* kChildVariable = "ORVANTA_SESSION_DOWNLOAD_CHILD";

// The child's side: prepares and runs the download of its parent's share
// until it is killed.
TEST(DownloadSessionChild, RunsUntilKilled) {
  const char* central = std::getenv(kChildVariable);
  if (central == nullptr) GTEST_SKIP() << "runs only when started by DownloadEndToEnd";
  const fs::path root = std::getenv("ORVANTA_SESSION_DOWNLOAD_ROOT");
  auto client = std::make_shared<service::ServiceClient>(
      root / "data", central, "test", std::make_shared<platform::MemorySecretStore>(), true);
  DownloadSession s(kDownloadId, root / "data", client);
  s.set_token_source([]() -> service::ServiceResult<std::string> { return "access-token"; });
  engine::DownloadOptions options;
  options.central_url = central;
  options.access_token = "access-token";
  options.download_id = kDownloadId;
  options.state_path = s.database_path();
  options.allow_http = true;
  auto opened = engine::open_download_session(options);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(std::holds_alternative<DestinationOutcome>(
      s.prepare_download_folder(root / "Downloads", *opened)));
  s.start();
  while (true) {
    s.drain_events();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST_F(DownloadEndToEnd, KilledInTheMiddleAndRestored) {
  // The big file's body stops after 16 KiB and hangs until the child is gone.
  service_->add_fault(
      Endpoint::get_file,
      Fault::stall(std::chrono::seconds(60), 16 * 1024).on_path("/" + file_id("reel/big.mxf")));
  const pid_t child =
      testing::start_test_child("DownloadSessionChild.RunsUntilKilled",
                                {std::string(kChildVariable) + "=" + service_->central_url(),
                                 "ORVANTA_SESSION_DOWNLOAD_ROOT=" + dir_.path().string()});
  ASSERT_GT(child, 0);

  const fs::path database = data() / (std::string(kDownloadId) + ".download.sqlite");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool hanging = false;
  while (!hanging && std::chrono::steady_clock::now() < deadline) {
    for (const auto& r : service_->requests_to(Endpoint::get_file)) {
      if (r.path.ends_with("/" + file_id("reel/big.mxf"))) hanging = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(hanging) << "the child never reached the big file";
  auto saved = state::read_saved_download(database);
  ASSERT_TRUE(saved && *saved);
  EXPECT_EQ((*saved)->status, state::DownloadStatus::running);

  service_->clear_faults();
  auto s = make();
  EXPECT_EQ(s->state(), DownloadState::paused) << "a run cut short comes back paused";
  EXPECT_EQ(s->destination(), downloads() / "Fixture_FTR");
  run(*s);
  EXPECT_EQ(s->state(), DownloadState::completed) << s->error_text().value_or("");
  expect_identical_copy();
}

}  // namespace
}  // namespace orvanta::session
