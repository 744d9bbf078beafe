// The images the workspace fetches, over real loopback HTTP: a long list's
// posters within a fixed number of descriptors and threads, the shown
// upload's images ahead of everything else, and a host that does not answer
// holding back only its own addresses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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
      // Three hundred fetches and thumbnails take over a minute in a
      // sanitized build on a busy machine.
      std::chrono::seconds(300));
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
  // Every background worker, the host being alone.
  ASSERT_TRUE(eventually([&] { return trickling.held() == service::kArtworkWorkers.background; }))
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

// A loopback port that nothing accepts from: a connection to it lies in its
// listener's queue, its request unread, until the fetch's time-out; once
// `backlog` connections and one more lie there, a connect to it hangs.
class UnansweringHost {
 public:
  explicit UnansweringHost(int backlog) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    at_.sin_family = AF_INET;
    at_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at_;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at_), size) == 0 &&
        ::listen(listener_, backlog) == 0 &&
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at_), &size) == 0) {
      port_ = ntohs(at_.sin_port);
    }
  }
  ~UnansweringHost() { ::close(listener_); }
  UnansweringHost(const UnansweringHost&) = delete;
  UnansweringHost& operator=(const UnansweringHost&) = delete;

  std::string address(std::size_t n) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/posters/" + std::to_string(n);
  }

 protected:
  sockaddr_in at_{};
  int port_ = 0;

 private:
  int listener_ = -1;
};

// A loopback port that never takes a connection: its listener's queue is
// full, so that a connect to it hangs until the connect time-out.
class HangingConnectHost : public UnansweringHost {
 public:
  HangingConnectHost() : UnansweringHost(0) {
    if (port_ == 0) return;
    // Connections the queue takes, until one that it no longer takes.
    for (int n = 0; n < 8; ++n) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      fillers_.push_back(fd);
      (void)::connect(fd, reinterpret_cast<sockaddr*>(&at_), sizeof at_);
      pollfd connected{fd, POLLOUT, 0};
      if (::poll(&connected, 1, 200) == 0) break;
    }
  }
  ~HangingConnectHost() {
    for (const int fd : fillers_) ::close(fd);
  }
  HangingConnectHost(const HangingConnectHost&) = delete;
  HangingConnectHost& operator=(const HangingConnectHost&) = delete;

 private:
  std::vector<int> fillers_;
};

// The posters of `addresses` now recorded (with or without image), and those
// of them recorded with one.
struct Recorded {
  std::size_t answered = 0;
  std::size_t with_image = 0;
};
Recorded recorded(Workspace& w, const std::vector<std::string>& addresses) {
  WorkspaceTestAccess s(w);
  Recorded counts;
  for (const auto& address : addresses) {
    const auto cached = s.artwork_cache().find(address);
    if (cached == s.artwork_cache().end() || s.artwork_asked().contains(address)) continue;
    ++counts.answered;
    counts.with_image += cached->second ? 1 : 0;
  }
  return counts;
}

// Addresses of posters: how many, and the n-th.
struct Addresses {
  std::size_t count = 0;
  std::function<std::string(std::size_t)> nth;
};

// Lists the posters of `first` and then those of `then` as the incoming
// deliveries, and gives the addresses of each.
std::pair<std::vector<std::string>, std::vector<std::string>> list_posters(WorkspaceHarness& h,
                                                                           const Addresses& first,
                                                                           const Addresses& then) {
  std::vector<service::Delivery> incoming;
  std::pair<std::vector<std::string>, std::vector<std::string>> listed;
  for (const auto& [addresses, into] :
       {std::pair{&first, &listed.first}, std::pair{&then, &listed.second}}) {
    for (std::size_t n = 0; n < addresses->count; ++n) {
      into->push_back(addresses->nth(n));
      incoming.push_back(incoming_delivery(incoming.size(), into->back()));
    }
  }
  h.state().incoming_deliveries() = std::move(incoming);
  return listed;
}

HarnessOptions with_times(service::FetchTimes times) {
  HarnessOptions options{.system_language = text::Language::en};
  options.session_environment.artwork_times = times;
  return options;
}

// Lists kStuck posters at `stuck` (hosts that do not answer) before kSound
// quick ones of `sound`, fetches them within `times`, and expects the sound
// ones all to arrive with image while some of the stuck ones still wait
// their turn in the queue (they are not held back until the stuck ones have
// all been tried), and none of the stuck ones with image.
constexpr std::size_t kStuck = 40;
constexpr std::size_t kSound = 20;
void expect_sound_posters_before_the_stuck_ones(
    const service::FetchTimes& times, const std::function<std::string(std::size_t)>& stuck,
    const HeldImageHost& sound) {
  WorkspaceHarness h(with_times(times));
  h.start();
  h.settle();
  const auto [stuck_addresses, sound_addresses] =
      list_posters(h, {kStuck, stuck}, {kSound, [&](std::size_t n) { return sound.quick(n); }});
  h.act([](Workspace& w) { w.fetch_artwork(); });
  const auto tick = [&](const std::vector<std::string>& addresses) {
    return h.act([&](Workspace& w) {
      w.tick();
      return recorded(w, addresses);
    });
  };
  // The stuck posters that had not begun when the last sound one arrived.
  std::size_t stuck_waiting = 0;
  EXPECT_TRUE(eventually([&] {
    if (tick(sound_addresses).with_image < kSound) return false;
    stuck_waiting = h.state().artwork_queue()->waiting();
    return true;
  })) << tick(sound_addresses).with_image << " of " << kSound << " sound posters";
  EXPECT_GT(stuck_waiting, 0u) << "the sound posters waited for every stuck one to be tried";
  EXPECT_EQ(tick(stuck_addresses).with_image, 0u);
}

// Forty posters at a host that does not answer, listed before twenty of a
// sound host: the sound ones all arrive while most of the forty still wait
// (forty fetches four at a time take ten time-outs of the stuck host), and
// none of the forty comes with an image.
TEST(ArtworkFetchHosts, AHostThatDoesNotAnswerHoldsBackOnlyItsOwnPosters) {
  HeldImageHost sound(poster_image(), HeldImageHost::Hold::answer);
  HeldImageHost silent(poster_image(), HeldImageHost::Hold::answer);
  HangingConnectHost hanging;
  struct Case {
    const char* name;
    service::FetchTimes times;
    std::function<std::string(std::size_t)> address;
  };
  // The time-out that ends a fetch of the stuck host.
  constexpr std::chrono::seconds kEnds{5};
  const Case cases[] = {
      {"accepts and never answers",
       {.connect = std::chrono::seconds(60), .whole = kEnds},
       [&](std::size_t n) { return silent.address(n); }},
      {"its connect hangs",
       {.connect = kEnds, .whole = std::chrono::seconds(60)},
       [&](std::size_t n) { return hanging.address(n); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_sound_posters_before_the_stuck_ones(c.times, c.address, sound);
  }
}

// Forty posters over four or eight hosts that never answer, listed before
// twenty of a sound host, with a time-out of one second: each host that
// does not answer takes a worker once, while not yet known; then they share
// one while the sound host's posters wait, which all arrive while most of
// the forty still wait, not once the forty have all been tried (ten
// time-outs, four at a time).
TEST(ArtworkFetchHosts, HostsThatDoNotAnswerHoldBackAnotherHostsPostersOnlyUntilFoundOut) {
  HeldImageHost sound(poster_image(), HeldImageHost::Hold::answer);
  constexpr std::chrono::seconds kTimeOut{1};
  for (const std::size_t count : {std::size_t{4}, std::size_t{8}}) {
    SCOPED_TRACE(std::to_string(count) + " hosts that do not answer");
    std::vector<std::unique_ptr<UnansweringHost>> silent;
    for (std::size_t n = 0; n < count; ++n)
      silent.push_back(std::make_unique<UnansweringHost>(128));
    expect_sound_posters_before_the_stuck_ones(
        {.connect = std::chrono::seconds(60), .whole = kTimeOut},
        [&](std::size_t n) { return silent[n % count]->address(n); }, sound);
  }
}

// Posters of one host that holds its answer to the first few addresses and
// answers the twenty after them at once: the host, alone, runs a fetch on
// every background worker; the twenty arrive while the first few are held,
// as long as a worker is left for them, and the first few arrive once let
// go.
TEST(ArtworkFetchHosts, AHostThatHoldsSomeAddressesAnswersTheRest) {
  constexpr std::size_t kQuick = 20;
  constexpr std::size_t kWorkers = service::kArtworkWorkers.background;
  for (const std::size_t held : {std::size_t{1}, std::size_t{2}, kWorkers - 1, kWorkers}) {
    SCOPED_TRACE(std::to_string(held) + " held");
    HeldImageHost host(poster_image(), HeldImageHost::Hold::answer);
    WorkspaceHarness h(
        with_times({.connect = std::chrono::seconds(60), .whole = std::chrono::seconds(60)}));
    h.start();
    h.settle();
    const auto [late, quick] =
        list_posters(h, {held, [&](std::size_t n) { return host.address(n); }},
                     {kQuick, [&](std::size_t n) { return host.quick(n); }});
    h.act([](Workspace& w) { w.fetch_artwork(); });
    const auto with_image = [&](const std::vector<std::string>& addresses) {
      return h.act([&](Workspace& w) {
        w.tick();
        return recorded(w, addresses).with_image;
      });
    };

    EXPECT_TRUE(eventually([&] { return host.held() == held; })) << host.held() << " held";
    if (held < kWorkers) {
      EXPECT_TRUE(eventually([&] { return with_image(quick) == kQuick; }))
          << with_image(quick) << " of " << kQuick << " quick posters";
    }
    host.let_go();
    EXPECT_TRUE(eventually([&] { return with_image(quick) + with_image(late) == kQuick + held; }))
        << with_image(quick) << " quick and " << with_image(late) << " held posters";
  }
}

// Posters waiting for a host that does not answer when the person signs
// out: none of them is fetched afterwards, and each leaves the cache, so that
// a later list that names it asks for it again.
TEST(ArtworkFetchHosts, ASignOutDropsTheEndedSignInsWaitingPosters) {
  constexpr std::size_t kPosters = 12;
  HeldImageHost silent(poster_image(), HeldImageHost::Hold::answer);
  WorkspaceHarness h(
      with_times({.connect = std::chrono::seconds(5), .whole = std::chrono::seconds(60)}));
  ASSERT_TRUE(h.secrets->set("refresh_token", "t"));
  h.start();
  h.settle();
  std::vector<service::Delivery> incoming;
  std::vector<std::string> addresses;
  for (std::size_t n = 0; n < kPosters; ++n) {
    addresses.push_back(silent.address(n));
    incoming.push_back(incoming_delivery(n, addresses.back()));
  }
  h.state().incoming_deliveries() = incoming;
  h.act([](Workspace& w) { w.fetch_artwork(); });
  // The host alone: on every background worker.
  ASSERT_TRUE(eventually([&] { return silent.held() == service::kArtworkWorkers.background; }));
  const std::size_t begun = silent.held();

  h.act([](Workspace& w) { w.sign_out(); });
  EXPECT_EQ(h.state().artwork_queue()->waiting(), 0u);
  const std::size_t left = h.act([&](Workspace& w) {
    std::size_t count = 0;
    for (const auto& address : addresses)
      count += WorkspaceTestAccess(w).artwork_cache().contains(address) ? 1 : 0;
    return count;
  });
  EXPECT_EQ(left, 0u) << "addresses without answer stay in the cache";

  // The running fetches answer for the ended sign-in; the next list names
  // the same posters, and those not fetched are asked for again.
  silent.let_go();
  h.state().incoming_deliveries() = incoming;
  h.act([](Workspace& w) { w.fetch_artwork(); });
  EXPECT_TRUE(eventually([&] {
    return h.act([&](Workspace& w) {
      w.tick();
      return recorded(w, addresses).with_image == kPosters;
    });
  }));
  EXPECT_LE(silent.asked(), 1 + kPosters + begun);
}

// Upload A is shown while its three images hang, and the lists' posters
// and A's earlier images hang at the same host on every list worker that
// may take them; upload B is shown next: its logo comes at once, without
// waiting for A's images to end.
TEST(ArtworkFetchLanes, TheNextScreensLogoComesWhileTheScreenLeftHasItsImagesHang) {
  HeldImageHost silent(poster_image(), HeldImageHost::Hold::answer);
  WorkspaceHarness h(
      with_times({.connect = std::chrono::seconds(5), .whole = std::chrono::seconds(60)}));
  const std::string a = nth_id(0);
  const std::string b = nth_id(1);
  save_upload(h.data.path(), {a, state::UploadStatus::paused, "", true, 5, {}},
              {std::nullopt, [&](engine::SavedSession& session) {
                 session.context.poster_url = silent.address(0);
                 session.context.distributor_logo_url = silent.address(1);
               }});
  save_upload(h.data.path(), {b, state::UploadStatus::paused, "", true, 5, {}});
  ASSERT_TRUE(h.secrets->set("refresh_token", "t"));
  h.start();
  h.settle();

  std::vector<service::Delivery> incoming;
  for (std::size_t n = 0; n < 24; ++n) {
    incoming.push_back(incoming_delivery(100 + n, silent.address(100 + n)));
  }
  h.state().incoming_deliveries() = incoming;
  h.act([](Workspace& w) { w.fetch_artwork(); });
  // Every worker that may take them holds one, and others wait.
  const auto& queue = *h.state().artwork_queue();
  ASSERT_TRUE(eventually([&] { return silent.held() == queue.workers() && queue.waiting() > 0; }))
      << silent.held() << " held";
  const std::size_t held = silent.held();

  std::vector<service::Delivery> listed = incoming;
  for (const auto& [id, logo] : {std::pair{a, silent.address(2)}, std::pair{b, silent.quick(0)}}) {
    service::Delivery upload;
    upload.id = id;
    upload.state = "pending";
    upload.organization = {"org-1", "Org"};
    upload.partner.logo_url = logo;
    listed.push_back(std::move(upload));
  }
  h.act([&](Workspace& w) {
    w.open_transfer(a);
    w.tick();
    w.apply_message(DeliveriesLoaded{std::move(listed)});
    w.tick();
  });
  // A's three images hold the screen's workers.
  ASSERT_TRUE(eventually([&] { return silent.held() >= held + 3; })) << silent.held() << " held";

  h.act([&](Workspace& w) {
    w.open_transfer(b);
    w.tick();
  });
  EXPECT_TRUE(eventually([&] {
    return h.act([&](Workspace& w) {
      w.tick();
      return w.upload_by_id(b)->session->fields().logo.has_value();
    });
  })) << silent.held()
      << " held";
  silent.let_go();
}

}  // namespace
}  // namespace orvanta::workspace
