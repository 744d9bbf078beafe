// The list's poster fetches and the shown screen's logo, for
// bench/artwork.sh:
//
//   serve          writes sound JPEG posters of 3 to 4 MiB (big pictures
//                  within the image limits), serves them from a loopback
//                  HTTP server as BASE<n>.jpg, a small poster that it
//                  answers only after five seconds as ROOT/slow/<n>.jpg and
//                  a small logo at once as ROOT/logo.jpg (BASE is
//                  ROOT/posters/), prints BASE and runs until standard
//                  input closes
//   fetch BASE N   fetches BASE0.jpg to BASE<N-1>.jpg all at once, each on
//                  a thread of its own through the list's poster fetch
//                  (fetch_thumbnail, as the workspace's list artwork job
//                  does), waits until every one has arrived, and prints the
//                  posters fetched, those that came with a thumbnail, the
//                  seconds taken and the process's peak resident memory
//   logo ROOT N    asks for ROOT/slow/0.jpg to ROOT/slow/<N-1>.jpg through
//                  the list's poster fetch, each on a thread of its own,
//                  then, half a second later, for ROOT/logo.jpg through the
//                  shown screen's fetch (fetch_artwork, as the upload
//                  session's artwork job does), and prints the seconds the
//                  logo took, without waiting for the posters
#include <httplib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "desktop/core/src/service/artwork.h"
#include "desktop/core/src/service/image_codec.h"

namespace {

using namespace orvanta;

// The pictures repeat under the addresses.
constexpr int kPictures = 4;
// Requests answered at once: more than any run makes, the slow answers of
// the runs before included.
constexpr int kServed = 600;
constexpr auto kSlowAnswer = std::chrono::seconds(5);
constexpr std::uint64_t kSmallest = 3ull << 20;

int usage() {
  std::cerr << "usage: orvanta_bench_artwork serve | fetch BASE N | logo ROOT N\n";
  return 2;
}

// A poster of 2,400 x 3,600 pixels: broad bands of colour under fine grain,
// so that the JPEG comes out between 3 and 4 MiB.
std::string poster(int seed) {
  service::RgbImage image;
  image.width = 2400;
  image.height = 3600;
  image.pixels.resize(std::size_t{image.width} * image.height * 3);
  std::mt19937 random(static_cast<std::uint32_t>(seed) + 1);
  std::uniform_int_distribution<int> grain(-24, 24);
  std::size_t at = 0;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const int base[3] = {static_cast<int>((x / 7 + y / 11 + seed * 40) % 256),
                           static_cast<int>((y / 5 + seed * 70) % 256),
                           static_cast<int>((x / 3 + 2 * y / 13) % 256)};
      for (int c : base) {
        image.pixels[at++] = static_cast<char>(std::clamp(c + grain(random), 0, 255));
      }
    }
  }
  // The highest quality whose file is within the limit.
  for (int quality = 95; quality >= 30; quality -= 5) {
    auto jpeg = service::encode_jpeg(image, quality);
    if (jpeg && jpeg->size() <= service::kMaxArtworkBytes) return *jpeg;
  }
  return {};
}

int serve() {
  std::vector<std::string> pictures;
  for (int i = 0; i < kPictures; ++i) {
    pictures.push_back(poster(i));
    if (pictures.back().size() < kSmallest || !service::image_data_url(pictures.back())) {
      std::cerr << "poster " << i << " is not a sound picture of 3 to 4 MiB ("
                << pictures.back().size() << " bytes)\n";
      return 1;
    }
    std::cerr << "poster " << i << ": " << pictures.back().size() << " bytes\n";
  }
  // A small picture: the slow host's poster and the quick host's logo.
  service::RgbImage small;
  small.width = 320;
  small.height = 480;
  small.pixels.assign(std::size_t{small.width} * small.height * 3, '\x60');
  const std::string small_jpeg = service::encode_jpeg(small, 80).value_or("");
  httplib::Server server;
  // Every poster asked for at once is answered at once.
  server.new_task_queue = [] { return new httplib::ThreadPool(kServed); };
  server.Get(
      R"(/posters/(\d+)\.jpg)", [&](const httplib::Request& request, httplib::Response& response) {
        const int n = std::stoi(request.matches[1]);
        response.set_content(pictures[static_cast<std::size_t>(n % kPictures)], "image/jpeg");
      });
  server.Get(R"(/slow/\d+\.jpg)", [&](const httplib::Request&, httplib::Response& response) {
    std::this_thread::sleep_for(kSlowAnswer);
    response.set_content(small_jpeg, "image/jpeg");
  });
  server.Get("/logo.jpg", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(small_jpeg, "image/jpeg");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "no port to listen on\n";
    return 1;
  }
  std::cout << "http://127.0.0.1:" << port << "/posters/" << std::endl;
  std::thread listener([&] { server.listen_after_bind(); });
  // Runs until the script closes standard input.
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  server.stop();
  listener.join();
  return 0;
}

int fetch(const std::string& base, int count) {
  if (count <= 0) return usage();
  std::vector<std::string> addresses;
  for (int n = 0; n < count; ++n) addresses.push_back(base + std::to_string(n) + ".jpg");

  std::mutex mutex;
  std::condition_variable arrived;
  int done = 0;
  int with_thumbnail = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const auto& address : addresses) {
    // As the list artwork job: a detached thread per poster.
    std::thread([&, address] {
      const bool thumbnail = service::fetch_thumbnail(address, true).has_value();
      std::lock_guard lock(mutex);
      ++done;
      with_thumbnail += thumbnail ? 1 : 0;
      arrived.notify_all();
    }).detach();
  }
  std::unique_lock lock(mutex);
  arrived.wait(lock, [&] { return done == count; });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("posters=%d\nthumbnails=%d\nseconds=%.2f\npeak_rss_kib=%ld\n", count, with_thumbnail,
              seconds, usage.ru_maxrss);
  return 0;
}

int logo(const std::string& root, int pending) {
  if (pending < 0) return usage();
  for (int n = 0; n < pending; ++n) {
    std::thread([address = root + "slow/" + std::to_string(n) + ".jpg"] {
      (void)service::fetch_thumbnail(address, true);
    }).detach();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto start = std::chrono::steady_clock::now();
  const bool arrived = service::fetch_artwork(root + "logo.jpg", true).has_value();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("pending=%d\nlogo=%d\nlogo_seconds=%.2f\n", pending, arrived ? 1 : 0, seconds);
  std::fflush(stdout);
  // The posters still on their way are of no interest.
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" && argc == 2) return serve();
  if (mode == "fetch" && argc == 4) return fetch(argv[2], std::atoi(argv[3]));
  if (mode == "logo" && argc == 4) return logo(argv[2], std::atoi(argv[3]));
  return usage();
}
