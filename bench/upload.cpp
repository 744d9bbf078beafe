// The program behind bench/upload.sh:
//
//   make-dcp <folder> <bytes>          writes a DCP of at least <bytes> bytes
//   serve <folder> <part> <work> <env> starts the loopback reference service with
//                                      two deliveries of <part>-byte parts, writes
//                                      what the other steps need to <env>
//                                      (shell variables) and the second delivery's
//                                      file list to <env>.files, then serves until
//                                      standard input closes
//   upload <env> <folder> <state>      uploads <folder> to the first delivery with
//                                      the source check off and prints the time of
//                                      its part phase and its peak resident memory
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "base/src/json.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/reference_service.h"
#include "uploader/src/engine/records.h"
#include "uploader/src/engine/service.h"
#include "uploader/src/engine/upload/run_upload.h"

namespace {

namespace fs = std::filesystem;
using namespace orvanta;

int make_dcp(const fs::path& folder, std::uint64_t bytes) {
  testing::DcpPackage dcp = testing::sample_dcp();
  constexpr std::uint64_t kReel = 512 * testing::kMiB;
  for (std::uint64_t written = 0, n = 1; written < bytes; written += kReel, ++n) {
    dcp.add_sized("reel" + std::to_string(n) + ".mxf", kReel, static_cast<char>('a' + n));
  }
  dcp.write(folder);
  return 0;
}

std::map<std::string, std::string> read_env(const fs::path& file) {
  std::map<std::string, std::string> values;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
    values[line.substr(0, equals)] = value;
  }
  return values;
}

// Every regular file under `folder`, as manifest entries.
std::vector<engine::ManifestEntry> folder_entries(const fs::path& folder) {
  const auto inventory = testing::inventory_of(folder);
  std::vector<engine::ManifestEntry> entries;
  for (const auto& [path, size] : inventory.sizes) entries.push_back({path, size});
  return entries;
}

// Posts the manifest of `entries` to the delivery and returns the receiver's
// file list.
base::Result<engine::ReceiverDelivery> post_manifest(
    const testing::ReferenceService& service, const testing::DeliveryHandle& delivery,
    const std::vector<engine::ManifestEntry>& entries) {
  base::JsonWriter body;
  body.begin_object().key("client").string("reference pipeline").key("files");
  engine::write_manifest_entries(body, entries);
  body.key("local_validation").boolean(false).key("verification_level").unsigned_integer(2);
  body.end_object();
  const std::string text = body.take();
  auto client = engine::build_http_client(true);
  if (!client) return base::fail(std::move(client.error()));
  base::HttpRequest request = base::json_request(
      "POST", service.receiver_url() + "/v1/deliveries/" + delivery.delivery_id + "/manifest",
      text);
  request.headers.push_back({"Authorization", "Bearer " + delivery.upload_token});
  return engine::send_for_json(*client, request, engine::decode_delivery);
}

int serve(const fs::path& folder, std::uint64_t part_size, const fs::path& work,
          const fs::path& env_file) {
  auto started = testing::ReferenceService::start({.work_folder = work});
  if (!started) {
    std::cerr << started.error().full_text() << "\n";
    return 1;
  }
  testing::ReferenceService& service = **started;
  testing::DeliverySetup ours;
  ours.invitation_id = "bench-upload";
  ours.part_size = part_size;
  testing::DeliverySetup reference = ours;
  reference.invitation_id = "bench-reference";
  // The single stream: every byte of the folder as one file sent in one part.
  const std::vector<engine::ManifestEntry> entries = folder_entries(folder);
  std::uint64_t total = 0;
  for (const auto& entry : entries) total += entry.size;
  testing::DeliverySetup stream_setup = ours;
  stream_setup.invitation_id = "bench-stream";
  stream_setup.part_size = std::max<std::uint64_t>(total, 1);
  auto upload = service.create_delivery(ours);
  auto pipeline = service.create_delivery(reference);
  auto stream = service.create_delivery(stream_setup);
  if (!upload || !pipeline || !stream) {
    std::cerr << "cannot create the deliveries\n";
    return 1;
  }
  auto manifest = post_manifest(service, *pipeline, entries);
  auto stream_manifest = post_manifest(service, *stream, {{"stream.bin", total}});
  if (!manifest || !stream_manifest) {
    std::cerr << (manifest ? stream_manifest.error() : manifest.error()).full_text() << "\n";
    return 1;
  }
  {
    std::ofstream files(env_file.string() + ".files");
    for (const auto& file : manifest->files) {
      files << file.id << ' ' << file.size << ' ' << file.part_size << ' ' << file.path << '\n';
    }
    std::ofstream env(env_file);
    env << "CENTRAL_URL='" << service.central_url() << "'\n"
        << "RECEIVER_URL='" << service.receiver_url() << "'\n"
        << "ACCESS_TOKEN='" << ours.access_token << "'\n"
        << "UPLOAD_INVITATION='" << upload->invitation_id << "'\n"
        << "PIPELINE_DELIVERY='" << pipeline->delivery_id << "'\n"
        << "PIPELINE_TOKEN='" << pipeline->upload_token << "'\n"
        << "STREAM_DELIVERY='" << stream->delivery_id << "'\n"
        << "STREAM_TOKEN='" << stream->upload_token << "'\n"
        << "STREAM_FILE='" << stream_manifest->files.at(0).id << "'\n";
  }
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

int upload(const fs::path& env_file, const fs::path& folder, const fs::path& state) {
  auto env = read_env(env_file);
  auto grant = engine::request_delivery_grant(env["CENTRAL_URL"], env["ACCESS_TOKEN"],
                                              env["UPLOAD_INVITATION"], true);
  if (!grant) {
    std::cerr << grant.error().full_text() << "\n";
    return 1;
  }
  engine::UploadOptions options;
  options.folder = folder;
  options.state = state;
  options.client = "Orvanta bench";
  options.central_url = env["CENTRAL_URL"];
  options.invitation_id = env["UPLOAD_INVITATION"];
  options.grant = *grant;
  options.allow_http = true;
  options.local_validation = false;

  using Clock = std::chrono::steady_clock;
  Clock::time_point first, last;
  std::uint64_t sent = 0;
  engine::RunEnvironment environment;
  environment.console = engine::Console{.out = [](std::string_view) {},
                                        .err = [](std::string_view line) { std::cerr << line; }};
  const std::atomic<bool> pause{false};
  auto result = engine::run_upload(
      options, pause,
      [&](engine::TransferEvent event) {
        if (event.get<engine::TransferEvent::InventoryReady>()) first = Clock::now();
        if (const auto* p = event.get<engine::TransferEvent::UploadProgress>()) {
          last = Clock::now();
          sent = p->sent_bytes;
        }
      },
      environment);
  if (!result) {
    std::cerr << result.error().full_text() << "\n";
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("upload_seconds=%.3f\nupload_bytes=%llu\nupload_peak_rss_kib=%ld\n",
              std::chrono::duration<double>(last - first).count(),
              static_cast<unsigned long long>(sent), usage.ru_maxrss);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make-dcp" && argc == 4) return make_dcp(argv[2], std::stoull(argv[3]));
  if (mode == "serve" && argc == 6) return serve(argv[2], std::stoull(argv[3]), argv[4], argv[5]);
  if (mode == "upload" && argc == 5) return upload(argv[2], argv[3], argv[4]);
  std::cerr << "usage: see the comment at the top of upload_bench.cpp\n";
  return 2;
}
