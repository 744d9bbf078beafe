// A DCP, a loopback reference service with one delivery, and what an upload
// run against them reports: the pieces every upload test starts from.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/clock.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/reference_service.h"
#include "testing/src/temp_dir.h"
#include "uploader/src/engine/events.h"
#include "uploader/src/engine/upload/run_upload.h"

namespace orvanta::engine::test {

using orvanta::testing::kMiB;

// The fixture's package plus two reels larger than one 5 MiB part:
// "reel1.mxf" of 11 MiB (3 parts) and "reel2.mxf" of 5 MiB (1 part).
orvanta::testing::DcpPackage multi_part_dcp();

// The first column of the first row of `sql`, run on a connection of its own
// to the database at `path` ("" when there is no row).
std::string first_value(const std::filesystem::path& path, const std::string& sql);

// A short name for an event's kind ("UploadProgress").
std::string kind_of(const TransferEvent& event);

class UploadHarness {
 public:
  explicit UploadHarness(orvanta::testing::DeliverySetup setup = {},
                         orvanta::testing::DcpPackage dcp = multi_part_dcp());

  orvanta::testing::ReferenceService& service() { return *service_; }
  const orvanta::testing::DeliveryHandle& delivery() const { return delivery_; }
  const orvanta::testing::DcpPackage& dcp() const { return dcp_; }
  const std::filesystem::path& folder() const { return folder_; }
  const std::filesystem::path& state() const { return state_; }
  base::ManualClock& clock() { return clock_; }
  std::atomic<bool>& pause() { return pause_; }

  // Central routing with a fresh grant, the source check on, http allowed.
  UploadOptions& options() { return options_; }

  // Runs one upload; events, lines and the outcome are collected (events of
  // earlier runs are cleared first). `on_event` sees each event as it comes.
  base::Result<void> run(std::function<void(const TransferEvent&)> on_event = {});

  const std::vector<TransferEvent>& events() const { return events_; }
  // The kinds of the events, runs of the same kind kept once.
  std::vector<std::string> kinds() const;
  const std::vector<std::string>& out_lines() const { return out_; }
  const std::vector<std::string>& err_lines() const { return err_; }
  // True when some printed line is `line` (with its line feed).
  bool printed(const std::string& line) const;

  // Codes of the journal rows the receiver got for the delivery.
  std::vector<std::string> journal_codes() const;
  // How many part PUTs the storage stored (answered 200 without a scripted
  // fault) since the last clear.
  std::size_t stored_puts() const;

  // True when every file of the package was assembled byte-identical.
  ::testing::AssertionResult assembled_matches_source() const;
  // The same for the package in `folder`.
  ::testing::AssertionResult assembled_matches(const std::filesystem::path& folder) const;

 private:
  orvanta::testing::TempDir dir_;
  std::unique_ptr<orvanta::testing::ReferenceService> service_;
  orvanta::testing::DeliveryHandle delivery_;
  orvanta::testing::DcpPackage dcp_;
  std::filesystem::path folder_;
  std::filesystem::path state_;
  base::ManualClock clock_;
  std::atomic<bool> pause_{false};
  UploadOptions options_;
  std::vector<TransferEvent> events_;
  std::vector<std::string> out_, err_;
};

}  // namespace orvanta::engine::test
