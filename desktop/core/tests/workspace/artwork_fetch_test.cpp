// The images the workspace fetches, over real loopback HTTP: a long list's
// posters within a fixed number of descriptors and threads, and the shown
// upload's images ahead of everything else.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/core/src/service/artwork_queue.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/tests/service/held_image_host.h"
#include "desktop/core/tests/service/image_fixture.h"
#include "desktop/core/tests/workspace/saved_uploads.h"
#include "desktop/core/tests/workspace/workspace_harness.h"
#include "testing/src/process_counts.h"

namespace orvanta::workspace {
namespace {

using service::test::eventually;
using service::test::HeldImageHost;

// The n-th lowercase UUID of a test.
std::string nth_id(std::size_t n) {
  std::string digits = std::to_string(n);
  return "a0000000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

std::string poster_image() {
  return service::test::jpeg_file(320, 480, service::test::JpegKind::colour);
}

service::Delivery incoming_delivery(std::size_t n, std::string poster_url) {
  service::Delivery delivery;
  delivery.id = nth_id(n);
  delivery.direction = service::Direction::download;
  delivery.state = "received";
  delivery.organization = {"org-1", "Org"};
  delivery.poster_url = std::move(poster_url);
  return delivery;
}

// One more than the highest descriptor open now: what a descriptor limit is
// counted against.
int descriptor_numbers_in_use() {
  int highest = -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const std::string name = entry.path().filename().string();
    int fd = -1;
    std::from_chars(name.data(), name.data() + name.size(), fd);
    highest = std::max(highest, fd);
  }
  return highest + 1;
}

// Asks for the posters of kPosters incoming deliveries at once, with room
// for only kRoom descriptors beyond those open at the start, and ticks
// until every thumbnail has arrived. The exit status tells whether every
// one did, with at most kMostDescriptors descriptors and kMostThreads
// threads more than at the start at any moment, and no other open failing
// meanwhile.
int posters_under_a_low_limit() {
  constexpr std::size_t kPosters = 300;
  constexpr int kRoom = 64;
  constexpr int kMostDescriptors = 32;
  constexpr int kMostThreads = 12;
  HeldImageHost host(poster_image(), HeldImageHost::Hold::answer);
  WorkspaceHarness h{{.system_language = text::Language::en}};
  h.start();
  h.settle();
  std::vector<service::Delivery> incoming;
  for (std::size_t n = 0; n < kPosters; ++n)
    incoming.push_back(incoming_delivery(n, host.quick(n)));
  h.state().incoming_deliveries() = std::move(incoming);

  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  const rlimit usual = limit;
  limit.rlim_cur = static_cast<rlim_t>(descriptor_numbers_in_use() + kRoom);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  testing::CountPeaks peaks;
  h.act([](Workspace& w) { w.fetch_artwork(); });
  const auto arrived = [&] {
    return h.act([](Workspace& w) {
      std::size_t count = 0;
      for (const auto& delivery : WorkspaceTestAccess(w).incoming_deliveries()) {
        count += w.reception_poster(delivery.id) ? 1 : 0;
      }
      return count;
    });
  };
  const bool all_arrived = eventually(
      [&] {
        h.act([](Workspace& w) { w.tick(); });
        return arrived() == kPosters;
      },
      std::chrono::seconds(60));
  peaks.stop();
  ::setrlimit(RLIMIT_NOFILE, &usual);

  const int descriptors = peaks.peak_descriptors() - peaks.descriptors_at_start();
  const int threads = peaks.peak_threads() - peaks.threads_at_start();
  std::fprintf(
      stderr,
      "%zu of %zu posters arrived; at most %d descriptors and %d threads more; %d opens failed\n",
      arrived(), kPosters, descriptors, threads, peaks.failed_opens());
  (void)eventually([&] {
    const auto& queue = *h.state().artwork_queue();
    return queue.waiting() == 0 && queue.workers() == 0;
  });
  return all_arrived && descriptors <= kMostDescriptors && threads <= kMostThreads &&
                 peaks.failed_opens() == 0
             ? 0
             : 1;
}

TEST(ArtworkFetchLimits, HundredsOfPostersUnderALowDescriptorLimitAllArrive) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(posters_under_a_low_limit()), ::testing::ExitedWithCode(0), "");
}

// Sixteen images of uploads not shown, whose bodies trickle, and the lists'
// posters from a host that does not answer: the logo of the upload shown
// comes at once all the same, asked for before the upload was shown.
TEST(ArtworkFetchLanes, TheShownLogoComesWhileTheListsPostersAndHiddenUploadsImagesHang) {
  HeldImageHost trickling(poster_image(), HeldImageHost::Hold::rest_of_body);
  HeldImageHost silent(poster_image(), HeldImageHost::Hold::answer);
  WorkspaceHarness h{{.system_language = text::Language::en}};
  constexpr std::size_t kHidden = 8;
  for (std::size_t n = 0; n < kHidden; ++n) {
    save_upload(h.data.path(), {nth_id(n), state::UploadStatus::paused, "", true, 5, {}},
                {std::nullopt, [&](engine::SavedSession& session) {
                   session.context.poster_url = trickling.address(2 * n);
                   session.context.distributor_logo_url = trickling.address(2 * n + 1);
                 }});
  }
  const std::string shown_id = nth_id(kHidden);
  save_upload(h.data.path(), {shown_id, state::UploadStatus::paused, "", true, 5, {}});
  ASSERT_TRUE(h.secrets->set("refresh_token", "t"));
  h.start();
  h.settle();
  ASSERT_TRUE(eventually([&] { return trickling.held() >= service::kArtworkWorkers.background; }))
      << trickling.held() << " held";

  service::Delivery upload;
  upload.id = shown_id;
  upload.state = "pending";
  upload.organization = {"org-1", "Org"};
  upload.partner.logo_url = trickling.quick(0);
  std::vector<service::Delivery> listed{upload};
  for (std::size_t n = 0; n < 24; ++n) {
    listed.push_back(incoming_delivery(100 + n, silent.address(n)));
  }
  h.act([&](Workspace& w) {
    w.apply_message(DeliveriesLoaded{std::move(listed)});
    w.open_transfer(shown_id);
  });
  const auto logo = [&] {
    return h.act([&](Workspace& w) {
      w.tick();
      return w.upload_by_id(shown_id)->session->fields().logo.has_value();
    });
  };
  EXPECT_TRUE(eventually(logo)) << trickling.held() << " images trickle";
  EXPECT_TRUE(h.act([](Workspace& w) { return w.artwork().logo.has_value(); }));

  trickling.let_go();
  silent.let_go();
  EXPECT_TRUE(eventually([&] {
    h.act([](Workspace& w) { w.tick(); });
    const auto& queue = *h.state().artwork_queue();
    return queue.waiting() == 0 && queue.workers() == 0;
  }));
}

}  // namespace
}  // namespace orvanta::workspace
