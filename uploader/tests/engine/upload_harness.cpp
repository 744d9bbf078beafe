#include "uploader/tests/engine/upload_harness.h"

#include <sqlite3.h>

#include "base/src/check.h"
#include "uploader/src/engine/service.h"

namespace orvanta::engine::test {
namespace fs = std::filesystem;
using orvanta::testing::DcpPackage;
using orvanta::testing::DeliverySetup;
using orvanta::testing::Endpoint;
using orvanta::testing::ReferenceService;

DcpPackage multi_part_dcp() {
  DcpPackage dcp = orvanta::testing::sample_dcp();
  dcp.add_sized("reel1.mxf", 11 * kMiB, 'a');
  dcp.add_sized("reel2.mxf", 5 * kMiB, 'b');
  return dcp;
}

std::string first_value(const fs::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
  std::string value;
  if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr) {
    value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return value;
}

UploadHarness::UploadHarness(DeliverySetup setup, DcpPackage dcp) : dcp_(std::move(dcp)) {
  auto started = ReferenceService::start();
  ORVANTA_CHECK(started.has_value());
  service_ = std::move(*started);
  auto created = service_->create_delivery(setup);
  ORVANTA_CHECK(created.has_value());
  delivery_ = *created;

  folder_ = dir_ / "DCP Film";
  state_ = dir_ / "state/upload.sqlite";
  dcp_.write(folder_);

  auto grant = request_delivery_grant(service_->central_url(), setup.access_token,
                                      delivery_.invitation_id, true);
  ORVANTA_CHECK(grant.has_value());
  options_.folder = folder_;
  options_.state = state_;
  options_.client = "Orvanta Test 1.0";
  options_.central_url = service_->central_url();
  options_.invitation_id = delivery_.invitation_id;
  options_.grant = *grant;
  options_.allow_http = true;
  options_.local_validation = true;
}

base::Result<void> UploadHarness::run(std::function<void(const TransferEvent&)> on_event) {
  events_.clear();
  out_.clear();
  err_.clear();
  RunEnvironment environment{
      .clock = &clock_,
      .sleeper = &clock_,
      .console = Console{.out = [this](std::string_view line) { out_.emplace_back(line); },
                         .err = [this](std::string_view line) { err_.emplace_back(line); }}};
  return run_upload(
      options_, pause_,
      [&](TransferEvent event) {
        if (on_event) on_event(event);
        events_.push_back(std::move(event));
      },
      environment);
}

std::vector<std::string> UploadHarness::kinds() const {
  std::vector<std::string> kinds;
  for (const auto& event : events_) {
    std::string kind = kind_of(event);
    if (kinds.empty() || kinds.back() != kind) kinds.push_back(std::move(kind));
  }
  return kinds;
}

bool UploadHarness::printed(const std::string& line) const {
  for (const auto& l : out_) {
    if (l == line) return true;
  }
  for (const auto& l : err_) {
    if (l == line) return true;
  }
  return false;
}

std::vector<std::string> UploadHarness::journal_codes() const {
  std::vector<std::string> codes;
  for (const auto& row : service_->journal_rows(delivery_.delivery_id)) codes.push_back(row.code);
  return codes;
}

std::size_t UploadHarness::stored_puts() const {
  std::size_t count = 0;
  for (const auto& request : service_->requests_to(Endpoint::put_part)) {
    if (request.status == 200 && !request.faulted) ++count;
  }
  return count;
}

::testing::AssertionResult UploadHarness::assembled_matches_source() const {
  return assembled_matches(folder_);
}

::testing::AssertionResult UploadHarness::assembled_matches(const fs::path& folder) const {
  const auto inventory = orvanta::testing::inventory_of(folder);
  for (const auto& path : inventory.files) {
    auto assembled = service_->assembled_file(delivery_.delivery_id, path);
    if (!assembled) return ::testing::AssertionFailure() << path << " was not assembled";
    if (orvanta::testing::read_file(*assembled) !=
        orvanta::testing::read_file(inventory.locations.at(path))) {
      return ::testing::AssertionFailure() << path << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace orvanta::engine::test

namespace orvanta::engine::test {

std::string kind_of(const TransferEvent& event) {
  static constexpr const char* kNames[] = {
      "SourceCheckStarted", "SourceCheckPassed",   "SourceCheckSkipped", "SourceHashProgress",
      "ScanProgress",       "InventoryReady",      "FactsReady",         "InventoryIgnored",
      "InventoryInCloud",   "SourceCloudDownload", "UploadProgress",     "ValidationFailed",
      "PartRefused",        "ArrivalCheckStarted", "DeliveryReceived",   "TransferPaused",
      "NetworkWaiting",     "NetworkRestored"};
  return kNames[event.kind()];
}

}  // namespace orvanta::engine::test
