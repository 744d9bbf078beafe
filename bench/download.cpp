// The download benchmark's programs, one per step of bench/download.sh:
//
//   make-share FOLDER GIB       writes a DCP of about GIB GiB into FOLDER
//   serve FOLDER                serves FOLDER as the share "download-1" from
//                               the loopback reference service; prints the
//                               central service's address, then runs until
//                               standard input closes
//   download CENTRAL DEST STATE runs the engine's download of the share into
//                               DEST; prints seconds, bytes and peak memory
//   addresses CENTRAL STATE OUT writes "address size path" per file of the
//                               share into OUT (mode 0600), for the reference
//                               pipeline; the addresses are secrets and never
//                               go to the console
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "base/src/clock.h"
#include "platform/src/atomic_file.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/reference_service.h"
#include "uploader/src/engine/download/run.h"
#include "uploader/src/engine/download/session.h"
#include "uploader/src/engine/service.h"

namespace {

namespace fs = std::filesystem;
using namespace orvanta;

constexpr const char* kDownloadId = "download-1";
constexpr const char* kAccessToken = "access-token";

int usage() {
  std::cerr << "usage: orvanta_bench_download make-share FOLDER GIB | serve FOLDER |"
               " download CENTRAL DEST STATE | addresses CENTRAL STATE OUT\n";
  return 2;
}

int make_share(const fs::path& folder, std::uint64_t gib) {
  testing::DcpPackage dcp = testing::sample_dcp();
  // Reels of 512 MiB plus a little, so that the last range of each is short.
  const std::uint64_t reel = (512ull << 20) + 12345;
  const std::uint64_t reels = (gib << 30) / reel + 1;
  for (std::uint64_t i = 1; i <= reels; ++i) {
    dcp.add_sized("reel_" + std::to_string(i) + ".mxf", reel, static_cast<char>('a' + i % 26));
  }
  dcp.write(folder);
  return 0;
}

int serve(const fs::path& folder) {
  auto service = testing::ReferenceService::start();
  if (!service) {
    std::cerr << service.error().full_text() << "\n";
    return 1;
  }
  testing::ShareSetup setup;
  setup.download_id = kDownloadId;
  setup.access_token = kAccessToken;
  setup.dcp_folder = folder;
  if (auto share = (*service)->create_share(setup); !share) {
    std::cerr << share.error().full_text() << "\n";
    return 1;
  }
  std::cout << (*service)->central_url() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

engine::DownloadOptions options_for(const std::string& central, const fs::path& dest,
                                    const fs::path& state) {
  engine::DownloadOptions options;
  options.central_url = central;
  options.access_token = kAccessToken;
  options.download_id = kDownloadId;
  options.dcp_folder = dest;
  options.state_path = state;
  options.allow_http = true;  // loopback only
  return options;
}

int download(const std::string& central, const fs::path& dest, const fs::path& state) {
  std::atomic<bool> pause{false};
  std::uint64_t total = 0;
  bool completed = false;
  const auto start = std::chrono::steady_clock::now();
  auto result = engine::run_download(
      options_for(central, dest, state), pause, [&](engine::DownloadRunEvent event) {
        if (auto* p = std::get_if<engine::download_events::Progress>(&event)) {
          total = p->total_bytes;
        }
        if (std::holds_alternative<engine::download_events::Completed>(event)) {
          completed = true;
        }
      });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!result || !completed) {
    std::cerr << "download failed: " << (result ? "not completed" : result.error().full_text())
              << "\n";
    return 1;
  }
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("seconds=%.3f\nbytes=%llu\npeak_rss_kib=%ld\n", seconds,
              static_cast<unsigned long long>(total), usage.ru_maxrss);
  return 0;
}

int addresses(const std::string& central, const fs::path& state, const fs::path& out) {
  auto client = engine::build_http_client(true);
  if (!client) return 1;
  std::atomic<bool> never{false};
  engine::NetworkContext net{std::nullopt, *client, never, [](engine::DownloadRunEvent) {},
                             base::real_sleeper()};
  if (!platform::create_private_folder(state.parent_path())) return 1;
  auto session = engine::open_or_resume_download_session(net, options_for(central, {}, state));
  if (!session) {
    std::cerr << session.error().full_text() << "\n";
    return 1;
  }
  // The addresses are secrets: the file is private from its creation on.
  if (!platform::create_private_file(out)) return 1;
  std::ofstream file(out, std::ios::trunc);
  for (const auto& f : session->view.dcp.files) {
    auto url = engine::request_file_url(net, *session, f.file_id);
    if (!url) {
      std::cerr << url.error().full_text() << "\n";
      return 1;
    }
    file << url->url << ' ' << f.size << ' ' << f.path << '\n';
  }
  return file.good() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "make-share" && argc == 4) return make_share(argv[2], std::stoull(argv[3]));
  if (command == "serve" && argc == 3) return serve(argv[2]);
  if (command == "download" && argc == 5) return download(argv[2], argv[3], argv[4]);
  if (command == "addresses" && argc == 5) return addresses(argv[2], argv[3], argv[4]);
  return usage();
}
