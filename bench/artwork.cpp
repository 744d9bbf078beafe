// The list's poster fetches and the upload sessions' images, for
// bench/artwork.sh. The program's images are asked for as the workspace and
// the upload sessions ask for them (see Asking below).
//
//   serve           writes sound JPEG posters of 3 to 4 MiB (big pictures
//                   within the image limits), serves them from a loopback
//                   HTTP server as BASE<n>.jpg, a small poster that it
//                   answers only after five seconds as ROOT/slow/<n>.jpg,
//                   one that it answers after 200 ms as ROOT/wait/<n>.jpg,
//                   one that it never answers as ROOT/never/<n>.jpg, a
//                   small image whose body trickles (its first bytes at
//                   once, the rest after ten seconds) as
//                   ROOT/trickle/<n>.jpg and a small logo at once as
//                   ROOT/logo.jpg (BASE is ROOT/posters/); it also accepts
//                   connections on a port of their own and never answers
//                   them, and serves the posters and the waiting poster
//                   from three more ports, as three more hosts, and accepts
//                   and never answers on three more ports again. Prints
//                   BASE, the address of the port that never answers, the
//                   ROOTs of the three more hosts on one line, and the
//                   addresses of the four ports that never answer,
//                   comma-separated, and runs until standard input closes.
//   fetch BASES N [S [NEVER]]
//                   asks for N posters all at once through the list's poster
//                   fetch, the n-th as <the (n mod k)-th of the k
//                   comma-separated BASES>n.jpg, or as ROOT/never/n.jpg
//                   when n is one of the comma-separated NEVER (ROOT: that
//                   of the first base), and waits until every one has
//                   ended, or for S seconds at most; prints the posters
//                   asked for, those that never answer, those that arrived
//                   with a thumbnail, those that ended, the seconds taken,
//                   the most fetches that ran at once, and the peaks of the
//                   process's resident memory, open descriptors and threads
//                   (with their counts before the posters were asked for),
//                   and how many times a file could not be opened meanwhile
//                   (one try per sample, every 2 ms)
//   logo ROOT N H   asks for ROOT/slow/0.jpg to ROOT/slow/<N-1>.jpg through
//                   the list's poster fetch and for H images of upload
//                   sessions not shown from ROOT/trickle/, then, half a second
//                   later, for ROOT/logo.jpg as the shown session's logo, and
//                   prints the seconds the logo took, without waiting for the
//                   rest
//   behind BASE SILENTS N S
//                   asks for N posters at hosts that never answer through
//                   the list's poster fetch, the n-th as <the (n mod k)-th
//                   of the k comma-separated SILENTS>n.jpg, then, two
//                   seconds later, for BASE0.jpg to BASE19.jpg, and waits
//                   until all have ended, or for S seconds at most; prints
//                   how many of the 20 sound posters arrived and when the
//                   last did, and how many of the N ended and when the last
//                   did (S when they did not all end)
//   refusing N K GAP S
//                   serves small posters from a loopback host of its own
//                   that, after its K-th request, refuses connections for
//                   GAP milliseconds and then listens again on the same
//                   port; asks for N of them at once through the list's
//                   poster fetch and waits until all have ended, or for S
//                   seconds at most; prints how many arrived with image,
//                   how many ended and when the last did, and how many
//                   requests the host got once it listened again
//   signout BASE SILENT N S
//                   asks for SILENT0.jpg to SILENT<N-1>.jpg as the posters
//                   of one sign-in, signs out two seconds later (the
//                   sign-in's posters not yet fetched are no longer wanted),
//                   then asks for BASE0.jpg to BASE19.jpg as the next
//                   sign-in's posters; prints how many of these arrived and
//                   when the last did (S at most), and how many of the first
//                   sign-in's fetches began after the sign-out
//   switch ROOT SILENT
//                   asks for 24 list posters at SILENT, then half a second
//                   later shows upload A, whose logo, poster and
//                   distributor's logo are at SILENT too; two seconds later shows upload B instead
//                   and asks for ROOT/logo.jpg as its logo; prints the seconds B's logo took
#include <httplib.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "desktop/core/src/service/artwork.h"
#include "desktop/core/src/service/artwork_queue.h"
#include "desktop/core/src/service/image_codec.h"
#include "testing/src/process_counts.h"

namespace {

using namespace orvanta;

// The pictures repeat under the addresses.
constexpr int kPictures = 4;
// Requests answered at once: more than any run makes, the slow answers of
// the runs before included.
constexpr int kServed = 600;
constexpr auto kSlowAnswer = std::chrono::seconds(5);
constexpr auto kWaitedAnswer = std::chrono::milliseconds(200);
// The hosts of the posters spread over several: the first and three more.
constexpr int kMoreHosts = 3;
constexpr auto kTrickle = std::chrono::seconds(10);
constexpr std::size_t kFirstBytes = 512;
constexpr std::uint64_t kSmallest = 3ull << 20;

int usage() {
  std::cerr << "usage: orvanta_bench_artwork serve | fetch BASES N [SECONDS [NEVER]] |"
               " logo ROOT N H |"
               " behind BASE SILENTS N S | refusing N K GAP S | signout BASE SILENT N S |"
               " switch ROOT SILENT\n";
  return 2;
}

// How the program asks for images: the workspace queues a list's posters
// on its artwork queue, and an upload session queues its images on the same
// queue, flagged with whether the session is the one shown.
class Asking {
 public:
  using Flag = std::shared_ptr<std::atomic<bool>>;
  // `done` is called with whether the poster came with its thumbnail; the
  // poster is fetched only while `wanted` says so (empty: always), and
  // `begins` is called as its fetch begins.
  void list_poster(
      std::string address, std::function<void(bool)> done, std::function<bool()> wanted = {},
      std::function<void()> begins = [] {}) {
    service::ArtworkQueue::Job job;
    job.host = service::artwork_host(address);
    job.wanted = std::move(wanted);
    job.run = [address = std::move(address), done = std::move(done), begins = std::move(begins)] {
      begins();
      service::HostAnswer answer = service::HostAnswer::answered;
      done(service::fetch_thumbnail(address, true, {}, &answer).has_value());
      return answer;
    };
    queue_.submit(std::move(job));
  }
  // `done` is called with whether the image came.
  void session_image(std::string address, Flag shown, std::function<void(bool)> done) {
    service::ArtworkQueue::Job job;
    job.host = service::artwork_host(address);
    job.shown = shown;
    job.run = [address = std::move(address), done = std::move(done), shown] {
      const service::LaneOf lane = [shown] { return service::lane_of(shown); };
      service::HostAnswer answer = service::HostAnswer::answered;
      done(service::fetch_artwork(address, true, lane, {}, &answer).has_value());
      return answer;
    };
    queue_.submit(std::move(job));
  }
  // A sign-out: the posters no longer wanted are dropped.
  void signed_out() { queue_.drop_unwanted(); }
  // The shown screen changed.
  void shown_changed() { queue_.reconsider(); }

 private:
  service::ArtworkQueue queue_{service::kArtworkWorkers};
};

Asking::Flag flag(bool shown) { return std::make_shared<std::atomic<bool>>(shown); }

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

// Accepts connections and keeps them open without ever reading or answering
// them, until it is stopped.
class SilentHost {
 public:
  SilentHost() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 4096) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    accepting_ = std::thread([this] {
      while (true) {
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) {
          if (stopped_) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          continue;
        }
        held_.push_back(connection);
      }
    });
  }
  ~SilentHost() {
    stopped_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    if (accepting_.joinable()) accepting_.join();
    for (const int connection : held_) ::close(connection);
    if (listener_ >= 0) ::close(listener_);
  }
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopped_ = false;
  std::vector<int> held_;
  std::thread accepting_;
};

// A small picture of 320 x 480 pixels.
std::string small_picture() {
  service::RgbImage small;
  small.width = 320;
  small.height = 480;
  small.pixels.assign(std::size_t{small.width} * small.height * 3, '\x60');
  return service::encode_jpeg(small, 80).value_or("");
}

int serve() {
  // The server holds a connection for every request of the runs: as many
  // descriptors as it may have.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
  }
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
  // The slow host's poster, the trickling image and the quick host's logo.
  const std::string small_jpeg = small_picture();
  // The never answered posters wait until the server stops.
  std::mutex stopping_mutex;
  std::condition_variable stopping_changed;
  bool stopping = false;
  // The posters and the poster answered after 200 ms, as every host serves
  // them.
  const auto serve_posters = [&](httplib::Server& server) {
    server.Get(R"(/posters/(\d+)\.jpg)", [&](const httplib::Request& request,
                                             httplib::Response& response) {
      const int n = std::stoi(request.matches[1]);
      response.set_content(pictures[static_cast<std::size_t>(n % kPictures)], "image/jpeg");
    });
    server.Get(R"(/wait/\d+\.jpg)", [&](const httplib::Request&, httplib::Response& response) {
      std::this_thread::sleep_for(kWaitedAnswer);
      response.set_content(small_jpeg, "image/jpeg");
    });
  };
  httplib::Server server;
  // Every poster asked for at once is answered at once.
  server.new_task_queue = [] { return new httplib::ThreadPool(kServed); };
  serve_posters(server);
  server.Get(R"(/slow/\d+\.jpg)", [&](const httplib::Request&, httplib::Response& response) {
    std::this_thread::sleep_for(kSlowAnswer);
    response.set_content(small_jpeg, "image/jpeg");
  });
  server.Get(R"(/never/\d+\.jpg)", [&](const httplib::Request&, httplib::Response& response) {
    std::unique_lock lock(stopping_mutex);
    stopping_changed.wait(lock, [&] { return stopping; });
    response.status = 503;
  });
  server.Get(R"(/trickle/\d+\.jpg)", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(small_jpeg.size(), "image/jpeg",
                                  [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    if (offset == 0)
                                      return sink.write(small_jpeg.data(), kFirstBytes);
                                    std::this_thread::sleep_for(kTrickle);
                                    return sink.write(small_jpeg.data() + offset,
                                                      small_jpeg.size() - offset);
                                  });
  });
  server.Get("/logo.jpg", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(small_jpeg, "image/jpeg");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::vector<std::unique_ptr<httplib::Server>> more(kMoreHosts);
  std::vector<int> more_ports;
  for (auto& host : more) {
    host = std::make_unique<httplib::Server>();
    host->new_task_queue = [] { return new httplib::ThreadPool(kServed / 4); };
    serve_posters(*host);
    more_ports.push_back(host->bind_to_any_port("127.0.0.1"));
  }
  SilentHost silent;
  std::vector<std::unique_ptr<SilentHost>> more_silent;
  for (int n = 0; n < kMoreHosts; ++n) more_silent.push_back(std::make_unique<SilentHost>());
  if (port <= 0 || silent.port() <= 0 ||
      std::ranges::any_of(more_ports, [](int p) { return p <= 0; }) ||
      std::ranges::any_of(more_silent, [](const auto& host) { return host->port() <= 0; })) {
    std::cerr << "no port to listen on\n";
    return 1;
  }
  std::cout << "http://127.0.0.1:" << port << "/posters/\n"
            << "http://127.0.0.1:" << silent.port() << "/posters/\n";
  for (const int more_port : more_ports) std::cout << "http://127.0.0.1:" << more_port << "/ ";
  std::cout << "\nhttp://127.0.0.1:" << silent.port() << "/posters/";
  for (const auto& host : more_silent) {
    std::cout << ",http://127.0.0.1:" << host->port() << "/posters/";
  }
  std::cout << std::endl;
  std::vector<std::thread> listeners;
  listeners.emplace_back([&] { server.listen_after_bind(); });
  for (auto& host : more) listeners.emplace_back([&host] { host->listen_after_bind(); });
  // Runs until the script closes standard input.
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  {
    std::lock_guard lock(stopping_mutex);
    stopping = true;
  }
  stopping_changed.notify_all();
  server.stop();
  for (auto& host : more) host->stop();
  for (auto& listener : listeners) listener.join();
  return 0;
}

// The comma-separated parts of `text`.
std::vector<std::string> parts(const std::string& text) {
  std::vector<std::string> found;
  std::size_t at = 0;
  while (at <= text.size() && !text.empty()) {
    const std::size_t end = std::min(text.find(',', at), text.size());
    found.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return found;
}

int fetch(const std::string& bases_text, int count, int seconds_at_most,
          const std::string& never_text) {
  const std::vector<std::string> bases = parts(bases_text);
  std::set<int> never;
  for (const std::string& n : parts(never_text)) never.insert(std::atoi(n.c_str()));
  if (count <= 0 || seconds_at_most <= 0 || bases.empty()) return usage();
  // ROOT/never/ of the first base, ROOT/<folder>/.
  const std::string& first = bases.front();
  const std::string never_base =
      first.substr(0, first.find_last_of('/', first.size() - 2) + 1) + "never/";
  testing::CountPeaks peaks;
  Asking asking;
  std::mutex mutex;
  std::condition_variable arrived;
  int done = 0;
  int with_thumbnail = 0;
  int running = 0;
  int most_running = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < count; ++n) {
    const std::string& base =
        never.contains(n) ? never_base : bases[static_cast<std::size_t>(n) % bases.size()];
    asking.list_poster(
        base + std::to_string(n) + ".jpg",
        [&](bool thumbnail) {
          std::lock_guard lock(mutex);
          ++done;
          --running;
          with_thumbnail += thumbnail ? 1 : 0;
          arrived.notify_all();
        },
        {},
        [&] {
          std::lock_guard lock(mutex);
          most_running = std::max(most_running, ++running);
        });
  }
  std::unique_lock lock(mutex);
  arrived.wait_until(lock, start + std::chrono::seconds(seconds_at_most),
                     [&] { return done == count; });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("posters=%d\nnever=%zu\nthumbnails=%d\nended=%d\nseconds=%.2f\nmost_at_once=%d\n",
              count, never.size(), with_thumbnail, done, seconds, most_running);
  lock.unlock();
  peaks.stop();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "peak_rss_kib=%ld\nfds_at_start=%d\npeak_fds=%d\nthreads_at_start=%d\npeak_threads=%d\n"
      "failed_opens=%d\n",
      usage.ru_maxrss, peaks.descriptors_at_start(), peaks.peak_descriptors(),
      peaks.threads_at_start(), peaks.peak_threads(), peaks.failed_opens());
  std::fflush(stdout);
  // Fetches still on their way (from a host that never answers) are of no
  // interest.
  std::_Exit(0);
}

// The shown session's logo, asked for now: whether it came, and when.
struct ShownLogo {
  bool arrived = false;
  double seconds = 0;
};
ShownLogo show_logo(Asking& asking, const std::string& root, const Asking::Flag& shown) {
  std::mutex mutex;
  std::condition_variable ended;
  std::optional<bool> arrived;
  const auto start = std::chrono::steady_clock::now();
  asking.session_image(root + "logo.jpg", shown, [&](bool image) {
    std::lock_guard lock(mutex);
    arrived = image;
    ended.notify_all();
  });
  std::unique_lock lock(mutex);
  ended.wait(lock, [&] { return arrived.has_value(); });
  return {*arrived,
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

int logo(const std::string& root, int pending, int hidden) {
  if (pending < 0 || hidden < 0) return usage();
  Asking asking;
  for (int n = 0; n < hidden; ++n) {
    asking.session_image(root + "trickle/" + std::to_string(n) + ".jpg", flag(false), [](bool) {});
  }
  for (int n = 0; n < pending; ++n) {
    asking.list_poster(root + "slow/" + std::to_string(n) + ".jpg", [](bool) {});
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const ShownLogo shown = show_logo(asking, root, flag(true));
  std::printf("pending=%d\nhidden=%d\nlogo=%d\nlogo_seconds=%.2f\n", pending, hidden,
              shown.arrived ? 1 : 0, shown.seconds);
  std::fflush(stdout);
  // The images still on their way are of no interest.
  std::_Exit(0);
}

// Counts the ends of a batch of fetches and when the last came.
class Batch {
 public:
  explicit Batch(int count) : count_(count) {}
  std::function<void(bool)> done() {
    return [this](bool image) {
      std::lock_guard lock(mutex_);
      ++ended_;
      arrived_ += image ? 1 : 0;
      last_ = std::chrono::steady_clock::now();
      changed_.notify_all();
    };
  }
  // Waits until all have ended or `until`.
  void wait(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, until, [&] { return ended_ == count_; });
  }
  // The batch's figures: arrived, ended, and the seconds from `start` to
  // the last end (to `bound` when not all ended).
  void print(const char* name, std::chrono::steady_clock::time_point start, double bound) {
    std::lock_guard lock(mutex_);
    const double seconds =
        ended_ == count_ ? std::chrono::duration<double>(last_ - start).count() : bound;
    std::printf("%s_arrived=%d\n%s_ended=%d\n%s_seconds=%.2f\n", name, arrived_, name, ended_, name,
                seconds);
  }

 private:
  const int count_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int ended_ = 0;
  int arrived_ = 0;
  std::chrono::steady_clock::time_point last_;
};

constexpr int kSoundPosters = 20;

int behind(const std::string& base, const std::string& silents_text, int count,
           int seconds_at_most) {
  const std::vector<std::string> silents = parts(silents_text);
  if (count <= 0 || seconds_at_most <= 0 || silents.empty()) return usage();
  Asking asking;
  Batch stuck(count);
  Batch sound(kSoundPosters);
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < count; ++n) {
    const std::string& silent = silents[static_cast<std::size_t>(n) % silents.size()];
    asking.list_poster(silent + std::to_string(n) + ".jpg", stuck.done());
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const auto asked = std::chrono::steady_clock::now();
  for (int n = 0; n < kSoundPosters; ++n) {
    asking.list_poster(base + std::to_string(n) + ".jpg", sound.done());
  }
  const auto until = start + std::chrono::seconds(seconds_at_most);
  sound.wait(until);
  stuck.wait(until);
  sound.print("sound", asked, std::chrono::duration<double>(until - asked).count());
  stuck.print("stuck", start, seconds_at_most);
  std::fflush(stdout);
  std::_Exit(0);
}

// A host of small posters that, after its `after`-th request, stops
// listening for `gap` (a connection to it is refused meanwhile) and then
// listens again on the same port, as a host being restarted.
class RefusingHost {
 public:
  RefusingHost(std::string image, int after, std::chrono::milliseconds gap)
      : image_(std::move(image)), after_(after), gap_(gap) {
    server_ = make_server();
    port_ = server_->bind_to_any_port("127.0.0.1");
    listener_ = std::thread([this] { server_->listen_after_bind(); });
    restarting_ = std::thread([this] { restart(); });
  }
  ~RefusingHost() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    restarting_.join();
    server_->stop();
    listener_.join();
  }
  RefusingHost(const RefusingHost&) = delete;
  RefusingHost& operator=(const RefusingHost&) = delete;

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/posters/"; }
  // The requests it got once it listened again.
  int asked_after_gap() const { return asked_after_; }

 private:
  std::unique_ptr<httplib::Server> make_server() {
    auto server = std::make_unique<httplib::Server>();
    server->new_task_queue = [] { return new httplib::ThreadPool(64); };
    server->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
      std::lock_guard lock(mutex_);
      if (++asked_ == after_) changed_.notify_all();
      if (listening_again_) ++asked_after_;
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server->Get(R"(/posters/\d+\.jpg)", [this](const httplib::Request&, httplib::Response& answer) {
      answer.set_content(image_, "image/jpeg");
    });
    return server;
  }
  void restart() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return closing_ || asked_ >= after_; });
    if (closing_) return;
    lock.unlock();
    server_->stop();
    listener_.join();
    std::this_thread::sleep_for(gap_);
    server_ = make_server();
    if (!server_->bind_to_port("127.0.0.1", port_))
      std::cerr << "the port could not be had again\n";
    lock.lock();
    listening_again_ = true;
    lock.unlock();
    listener_ = std::thread([this] { server_->listen_after_bind(); });
  }

  const std::string image_;
  const int after_;
  const std::chrono::milliseconds gap_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread listener_;
  std::thread restarting_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int asked_ = 0;
  bool listening_again_ = false;
  std::atomic<int> asked_after_ = 0;
  bool closing_ = false;
};

int refusing(int count, int after, int gap_ms, int seconds_at_most) {
  if (count <= 0 || after <= 0 || gap_ms < 0 || seconds_at_most <= 0) return usage();
  RefusingHost host(small_picture(), after, std::chrono::milliseconds(gap_ms));
  if (host.port() <= 0) {
    std::cerr << "no port to listen on\n";
    return 1;
  }
  Asking asking;
  Batch posters(count);
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < count; ++n) {
    asking.list_poster(host.base() + std::to_string(n) + ".jpg", posters.done());
  }
  posters.wait(start + std::chrono::seconds(seconds_at_most));
  posters.print("posters", start, seconds_at_most);
  std::printf("asked_after_gap=%d\n", host.asked_after_gap());
  std::fflush(stdout);
  std::_Exit(0);
}

int signout(const std::string& base, const std::string& silent, int count, int seconds_at_most) {
  if (count <= 0 || seconds_at_most <= 0) return usage();
  Asking asking;
  auto signed_in = flag(true);
  auto begun_after = std::make_shared<std::atomic<int>>(0);
  for (int n = 0; n < count; ++n) {
    asking.list_poster(
        silent + std::to_string(n) + ".jpg", [](bool) {}, [signed_in] { return signed_in->load(); },
        [signed_in, begun_after] {
          if (!signed_in->load()) ++*begun_after;
        });
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  signed_in->store(false);
  asking.signed_out();
  Batch next(kSoundPosters);
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < kSoundPosters; ++n)
    asking.list_poster(base + std::to_string(n) + ".jpg", next.done());
  next.wait(start + std::chrono::seconds(seconds_at_most));
  next.print("next", start, seconds_at_most);
  std::printf("ended_sign_in_begun_after=%d\n", begun_after->load());
  std::fflush(stdout);
  std::_Exit(0);
}

int switch_screen(const std::string& root, const std::string& silent) {
  Asking asking;
  // The list's posters first, so that the list's workers hold them when
  // A's images are asked for.
  for (int n = 0; n < 24; ++n) asking.list_poster(silent + std::to_string(n) + ".jpg", [](bool) {});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto a = flag(true);
  for (int n = 0; n < 3; ++n) {
    asking.session_image(silent + "a" + std::to_string(n) + ".jpg", a, [](bool) {});
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  a->store(false);
  const auto b = flag(true);
  asking.shown_changed();
  const ShownLogo shown = show_logo(asking, root, b);
  std::printf("logo=%d\nlogo_seconds=%.2f\n", shown.arrived ? 1 : 0, shown.seconds);
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" && argc == 2) return serve();
  if (mode == "fetch" && argc >= 4 && argc <= 6) {
    return fetch(argv[2], std::atoi(argv[3]), argc >= 5 ? std::atoi(argv[4]) : 3600,
                 argc == 6 ? argv[5] : "");
  }
  if (mode == "logo" && argc == 5) return logo(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (mode == "behind" && argc == 6) {
    return behind(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  }
  if (mode == "refusing" && argc == 6) {
    return refusing(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  }
  if (mode == "signout" && argc == 6) {
    return signout(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  }
  if (mode == "switch" && argc == 4) return switch_screen(argv[2], argv[3]);
  return usage();
}
