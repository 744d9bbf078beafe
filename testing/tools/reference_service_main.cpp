// Runs the loopback reference service on its own, for benchmarks and manual
// runs:
//
//   orvanta-reference-service [--work FOLDER] [--access-token TOKEN]
//       [--part-size BYTES] [--delivery INVITATION_ID]... [--share DOWNLOAD_ID=FOLDER]...
//       [--host 127.x.y.z] [--central-port PORT] [--seed FILE]
//
// --seed fills the service from a seed document (testing/seed/demo.json);
// its shares' DCPs are written below the work folder. Sign-in codes, which
// the service would mail, are printed on the standard error.
//
// Prints one JSON line with the base addresses, each delivery's ids and
// upload token and each share's files, then serves until it gets SIGINT or
// SIGTERM or its standard input closes. When a port cannot be had, it says
// which on the standard error and ends with status 1.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/src/reference_service.h"
#include "testing/src/seed.h"

namespace {

using orvanta::testing::DeliverySetup;
using orvanta::testing::ReferenceService;
using orvanta::testing::ReferenceServiceOptions;
using orvanta::testing::ShareSetup;

struct Arguments {
  ReferenceServiceOptions options;
  std::string access_token = "access-token";
  std::uint64_t part_size = 5 * orvanta::testing::kMiB;
  std::vector<std::string> invitations;
  std::vector<std::pair<std::string, std::string>> shares;
  std::string seed_file;
};

int usage(const std::string& problem) {
  std::cerr << problem
            << "\nusage: orvanta-reference-service [--work FOLDER] [--access-token TOKEN]"
               " [--part-size BYTES] [--delivery INVITATION_ID]... [--share ID=FOLDER]..."
               " [--host 127.x.y.z] [--central-port PORT] [--seed FILE]\n";
  return 2;
}

bool parse(int argc, char** argv, Arguments& out, std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) {
      problem = "missing value after " + flag;
      return false;
    }
    const std::string value = argv[++i];
    if (flag == "--work") {
      out.options.work_folder = value;
    } else if (flag == "--access-token") {
      out.access_token = value;
    } else if (flag == "--part-size") {
      out.part_size = std::strtoull(value.c_str(), nullptr, 10);
    } else if (flag == "--delivery") {
      out.invitations.push_back(value);
    } else if (flag == "--host") {
      out.options.host = value;
    } else if (flag == "--central-port") {
      const unsigned long port = std::strtoul(value.c_str(), nullptr, 10);
      if (port == 0 || port > 65535) {
        problem = "--central-port needs a port number";
        return false;
      }
      out.options.central_port = static_cast<std::uint16_t>(port);
    } else if (flag == "--seed") {
      out.seed_file = value;
    } else if (flag == "--share" && value.find('=') != std::string::npos) {
      out.shares.emplace_back(value.substr(0, value.find('=')), value.substr(value.find('=') + 1));
    } else {
      problem = "unknown argument " + flag;
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  std::string problem;
  if (!parse(argc, argv, arguments, problem)) return usage(problem);

  // Every thread inherits the blocked signals; the main thread waits for them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  arguments.options.mail = [](const std::string& email, const std::string& code) {
    std::cerr << "Sign-in code for " << email << ": " << code << std::endl;
  };
  auto service = ReferenceService::start(arguments.options);
  if (!service) {
    std::cerr << "orvanta-reference-service: " << service.error().full_text() << "\n";
    return 1;
  }
  nlohmann::json out = {{"central_url", (*service)->central_url()},
                        {"receiver_url", (*service)->receiver_url()},
                        {"storage_url", (*service)->storage_url()},
                        {"deliveries", nlohmann::json::array()},
                        {"shares", nlohmann::json::array()}};
  for (const std::string& invitation : arguments.invitations) {
    DeliverySetup setup;
    setup.invitation_id = invitation;
    setup.access_token = arguments.access_token;
    setup.part_size = arguments.part_size;
    auto handle = (*service)->create_delivery(setup);
    if (!handle) return usage(handle.error().full_text());
    out["deliveries"].push_back({{"invitation_id", handle->invitation_id},
                                 {"delivery_id", handle->delivery_id},
                                 {"upload_token", handle->upload_token}});
  }
  for (const auto& [download_id, folder] : arguments.shares) {
    ShareSetup setup;
    setup.download_id = download_id;
    setup.access_token = arguments.access_token;
    setup.dcp_folder = folder;
    auto files = (*service)->create_share(setup);
    if (!files) return usage(files.error().full_text());
    nlohmann::json listed = nlohmann::json::array();
    for (const auto& file : *files) {
      listed.push_back({{"file_id", file.file_id}, {"path", file.path}, {"size", file.size}});
    }
    out["shares"].push_back({{"download_id", download_id}, {"files", listed}});
  }
  if (!arguments.seed_file.empty()) {
    std::ifstream file(arguments.seed_file, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    if (!file) return usage("cannot read " + arguments.seed_file);
    auto seeded =
        orvanta::testing::apply_seed(**service, text.str(), (*service)->work_folder() / "seed");
    if (!seeded) return usage(seeded.error().full_text());
    for (const auto& handle : seeded->deliveries) {
      out["deliveries"].push_back({{"invitation_id", handle.invitation_id},
                                   {"delivery_id", handle.delivery_id},
                                   {"upload_token", handle.upload_token}});
    }
    for (const auto& share : seeded->shares) {
      out["shares"].push_back({{"download_id", share.id}, {"folder", share.dcp_folder.string()}});
    }
  }
  std::cout << out.dump() << std::endl;

  std::thread([] {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    kill(getpid(), SIGTERM);
  }).detach();
  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  return 0;
}
