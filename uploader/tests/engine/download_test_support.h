// A shared DCP served by the loopback reference service, and a download of
// it into a temporary folder with injected time, range size and free space.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/src/clock.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/reference_service.h"
#include "testing/src/temp_dir.h"
#include "uploader/src/engine/download/run.h"

namespace orvanta::engine::download_test {

// Small ranges so that one file of the share spans three of them.
inline constexpr std::uint64_t kRange = 256 * 1024;
inline constexpr std::uint64_t kBigSize = 700 * 1024;
inline constexpr const char* kBig = "reel/big.mxf";

class ShareFixture {
 public:
  // Writes the sample DCP with a three-range file into "source" and serves it.
  explicit ShareFixture(testing::ShareSetup setup = {});

  testing::ReferenceService& service() { return *service_; }
  const std::filesystem::path& source() const { return source_; }
  const std::filesystem::path& destination() const { return options_.dcp_folder; }
  DownloadOptions& options() { return options_; }
  DownloadTuning& tuning() { return tuning_; }
  base::ManualClock& clock() { return clock_; }
  std::atomic<bool>& pause() { return pause_; }
  const std::vector<testing::ShareFileInfo>& files() const { return files_; }
  std::string file_id(const std::string& path) const;
  // The end of the storage address of a listed file, for faults.
  std::string storage_path(const std::string& path) const { return "/" + file_id(path); }

  // Runs the download; the events land in `events()`, and `on_event` (when
  // set) sees each one first.
  base::Result<void> run();
  std::vector<DownloadRunEvent>& events() { return events_; }
  std::function<void(const DownloadRunEvent&)> on_event;

  // Every file of the destination equals the source's, and nothing else is there.
  void expect_identical_copy() const;
  // The codes of the journal rows that the receiver got for the last session.
  std::vector<std::string> journal_codes() const;
  // The Range headers of the storage GETs of one path, in order.
  std::vector<std::string> ranges_of(const std::string& path) const;
  // Overwrites a source file with other bytes of the same size.
  void corrupt_source(const std::string& path) const;
  void restore_source(const std::string& path) const;

 private:
  testing::TempDir dir_;
  std::filesystem::path source_;
  std::unique_ptr<testing::ReferenceService> service_;
  std::vector<testing::ShareFileInfo> files_;
  std::map<std::string, std::string> originals_;
  DownloadOptions options_;
  base::ManualClock clock_;
  DownloadTuning tuning_;
  std::atomic<bool> pause_{false};
  std::vector<DownloadRunEvent> events_;
};

// The kinds of `events` by name ("Progress", "FileDownloaded", ...), with
// repeated Progress and Verifying events folded into one.
std::vector<std::string> event_names(const std::vector<DownloadRunEvent>& events);

}  // namespace orvanta::engine::download_test
