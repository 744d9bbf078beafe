#include "download_test_support.h"

#include <gtest/gtest.h>

#include "base/src/check.h"

namespace orvanta::engine::download_test {
namespace fs = std::filesystem;

ShareFixture::ShareFixture(testing::ShareSetup setup) : source_(dir_ / "source") {
  testing::DcpPackage dcp = testing::sample_dcp();
  dcp.add_sized(kBig, kBigSize, 'b');
  dcp.write(source_);
  for (const auto& path : testing::inventory_of(source_).files) {
    originals_[path] = testing::read_file(source_ / path);
  }
  auto started = testing::ReferenceService::start();
  ORVANTA_CHECK(started.has_value());
  service_ = std::move(*started);
  setup.dcp_folder = source_;
  auto share = service_->create_share(setup);
  ORVANTA_CHECK(share.has_value());
  files_ = *share;

  options_.central_url = service_->central_url() + "/";
  options_.access_token = setup.access_token;
  options_.download_id = setup.download_id;
  options_.dcp_folder = dir_ / "Downloads" / "Fixture";
  options_.state_path = dir_ / "state" / "share.download.sqlite";
  options_.allow_http = true;
  tuning_.range_size = kRange;
  tuning_.free_space = [](const fs::path&) -> base::Result<std::uint64_t> { return 1ull << 40; };
  tuning_.environment.clock = &clock_;
  tuning_.environment.sleeper = &clock_;
}

std::string ShareFixture::file_id(const std::string& path) const {
  for (const auto& f : files_) {
    if (f.path == path) return f.file_id;
  }
  ORVANTA_CHECK(false);
  return {};
}

base::Result<void> ShareFixture::run() {
  return run_download(
      options_, pause_,
      [this](DownloadRunEvent e) {
        if (on_event) on_event(e);
        events_.push_back(std::move(e));
      },
      tuning_);
}

void ShareFixture::expect_identical_copy() const {
  const auto copy = testing::inventory_of(destination());
  std::vector<std::string> expected;
  for (const auto& [path, bytes] : originals_) expected.push_back(path);
  EXPECT_EQ(copy.files, expected);
  for (const auto& [path, bytes] : originals_) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(testing::read_file(destination() / path) == bytes);
  }
}

std::vector<std::string> ShareFixture::journal_codes() const {
  std::vector<std::string> codes;
  const auto sessions = service_->download_sessions(options_.download_id);
  if (sessions.empty()) return codes;
  for (const auto& row : service_->journal_rows(sessions.back())) codes.push_back(row.code);
  return codes;
}

std::vector<std::string> ShareFixture::ranges_of(const std::string& path) const {
  std::vector<std::string> ranges;
  const std::string suffix = storage_path(path);
  for (const auto& request : service_->requests_to(testing::Endpoint::get_file)) {
    if (!request.path.ends_with(suffix)) continue;
    ranges.push_back(request.header("Range").value_or(""));
  }
  return ranges;
}

void ShareFixture::corrupt_source(const std::string& path) const {
  std::string bytes = originals_.at(path);
  for (char& c : bytes) c = static_cast<char>(c ^ 0x55);
  testing::write_file(source_ / path, bytes);
}

void ShareFixture::restore_source(const std::string& path) const {
  testing::write_file(source_ / path, originals_.at(path));
}

std::vector<std::string> event_names(const std::vector<DownloadRunEvent>& events) {
  static constexpr const char* kNames[] = {
      "Waiting",   "Progress",     "FileDownloaded", "ChecksumRetry",   "Verifying",
      "Completed", "Paused",       "NetworkWaiting", "NetworkRestored", "Revoked",
      "Expired",   "ImportFailed", "NotEnoughSpace"};
  std::vector<std::string> names;
  for (const auto& e : events) {
    std::string name = kNames[e.index()];
    if ((name == "Progress" || name == "Verifying") && !names.empty() && names.back() == name) {
      continue;
    }
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace orvanta::engine::download_test
