// A share received by a workspace signed in at the loopback reference
// service: listed, opened, its folder chosen and prepared for real, the DCP
// downloaded by the real engine into a folder of its own name, byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "desktop/core/src/session/download_session.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/workspace/service_sign_in.h"
#include "testing/src/dcp_fixture.h"

namespace orvanta::workspace {
namespace {

namespace fs = std::filesystem;
using session::DownloadState;

constexpr const char* kShare = "5e1d2c3b-4a59-4687-9a0b-1c2d3e4f5a6b";

class DownloadAgainstTheService : public SignedInAtTheService {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SignedInAtTheService::SetUp());
    testing::DcpPackage dcp = testing::sample_dcp();
    dcp.add_sized("reel/big.mxf", 700 * 1024, 'b');
    dcp.write(source());
    testing::ShareSetup share;
    share.download_id = kShare;
    share.dcp_folder = source();
    ASSERT_TRUE(service->create_share(share));
    testing::CentralDeliverySetup listed;
    listed.id = kShare;
    listed.organization_id = service->personal_organization(kAlice);
    listed.direction = "download";
    listed.state = "ready";
    listed.film = "The Film";
    listed.sender = "Sam";
    service->add_central_delivery(listed);
    h->act([](Workspace& w) { w.refresh(); });
    h->settle();
    fs::create_directories(downloads());
  }

  fs::path source() const { return dir.path() / "source" / "Fixture_FTR"; }
  fs::path downloads() const { return dir.path() / "Téléchargements reçus"; }
  session::DownloadSession& download() { return *h->workspace->download_by_id(kShare)->session; }

  // Applies the download's events until its run has ended.
  bool run_ended() {
    for (int i = 0; i < 3000; ++i) {
      const bool busy = h->act([&](Workspace&) {
        download().drain_events();
        return download().busy();
      });
      if (!busy) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  testing::TempDir dir;
};

TEST_F(DownloadAgainstTheService, AShareIsDownloadedIntoAFolderOfItsNameAndCanBeShown) {
  h->act([](Workspace& w) { w.open_download(kShare); });
  EXPECT_EQ(download().title(), "The Film");
  EXPECT_EQ(download().sender(), "Sam");

  h->act([&](Workspace& w) { w.download_folder_chosen(downloads()); });
  h->settle();
  const fs::path target = downloads() / "Fixture_FTR";
  ASSERT_FALSE(h->workspace->download_problem())
      << session::download_error_text(*h->workspace->download_problem());
  ASSERT_EQ(download().destination(), target);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(download().file_count(), testing::inventory_of(source()).files.size());
  EXPECT_FALSE(h->act([](Workspace& w) { return w.download_folder(kShare); }))
      << "nothing to show before the download completed";

  h->act([](Workspace& w) { w.start_download(); });
  ASSERT_TRUE(run_ended());
  ASSERT_EQ(download().state(), DownloadState::completed) << download().error_text().value_or("");

  const auto copy = testing::inventory_of(target);
  EXPECT_EQ(copy.files, testing::inventory_of(source()).files);
  for (const auto& path : copy.files) {
    EXPECT_TRUE(testing::read_file(source() / path) == testing::read_file(target / path)) << path;
  }
  EXPECT_EQ(h->act([](Workspace& w) { return w.download_folder(kShare); }), target);
  EXPECT_TRUE(h->act([](Workspace& w) {
    const auto view = w.build_view();
    const auto* card = std::get_if<view::DownloadView>(&view.card);
    return card != nullptr && card->can_reveal;
  }));
}

TEST_F(DownloadAgainstTheService, ARevokedShareIsMarkedUnavailableWithoutAProblem) {
  service->revoke_share(kShare);
  h->act([&](Workspace& w) {
    w.open_download(kShare);
    w.download_folder_chosen(downloads());
  });
  h->settle();
  EXPECT_FALSE(h->workspace->download_problem());
  EXPECT_TRUE(download().state() == DownloadState::revoked ||
              download().state() == DownloadState::expired);
  EXPECT_FALSE(fs::exists(downloads() / "Fixture_FTR"));
}

}  // namespace
}  // namespace orvanta::workspace
