// The download of one shared DCP into a folder, in passes against the
// receiver's view of the share, until it is complete, paused, revoked,
// expired or failed.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/src/clock.h"
#include "base/src/failure.h"
#include "uploader/src/engine/download/events.h"
#include "uploader/src/engine/download/records.h"
#include "uploader/src/engine/run_environment.h"

namespace orvanta::engine {

// The range of one storage request: 64 MiB.
inline constexpr std::uint64_t kDownloadRangeSize = 64ull << 20;

using FreeSpaceQuery = std::function<base::Result<std::uint64_t>(const std::filesystem::path&)>;

// What tests replace; the product keeps the defaults.
struct DownloadTuning {
  std::uint64_t range_size = kDownloadRangeSize;
  FreeSpaceQuery free_space;  // empty: the volume's free space
  RunEnvironment environment;
};

// Receives the share into `options.dcp_folder`. Success when the download
// is complete, paused (`Paused` was given), revoked or expired (`Revoked`,
// `Expired`); otherwise the failure, journaled as "download.error" once the
// journal is open. Blocks; events reach `callback` on this thread. `pause`
// is the only value shared with other threads.
base::Result<void> run_download(const DownloadOptions& options, const std::atomic<bool>& pause,
                                DownloadCallback callback, const DownloadTuning& tuning = {});

// Turns a pause, a revocation or an expiry into its event and success.
base::Result<void> finish_download(base::Result<void> result, const DownloadCallback& callback);

}  // namespace orvanta::engine
