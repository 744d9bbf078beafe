// What a session reaches outside itself through a replaceable call: the
// engine's runs, the artwork fetch and the queue it runs from, the clocks. The product keeps the
// defaults; table tests replace them, and the end-to-end tests keep the real
// engine against the loopback reference service.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/failure.h"
#include "desktop/core/src/service/artwork_queue.h"
#include "desktop/core/src/session/session_support.h"
#include "uploader/src/engine/download/events.h"
#include "uploader/src/engine/download/records.h"
#include "uploader/src/engine/events.h"
#include "uploader/src/engine/upload/session_resolution.h"
#include "uploader/src/engine/upload/upload_options.h"

namespace orvanta::session {

// Each call runs on a job's thread and must be safe to call from several
// threads at once.
struct EngineCalls {
  std::function<base::Result<engine::DeliveryOverview>(const engine::UploadOptions&)>
      fetch_delivery_state;
  std::function<base::Result<void>(const engine::UploadOptions&, const std::atomic<bool>& pause,
                                   const engine::TransferCallback&)>
      run_upload;
  std::function<base::Result<void>(const engine::DownloadOptions&,
                                   const std::atomic<bool>& pause, engine::DownloadCallback)>
      run_download;

  // The engine's own functions.
  static EngineCalls real();
};

// An image address and the plain-http permission -> its data URL, or none.
using ArtworkFetcher = std::function<std::optional<std::string>(std::string_view, bool)>;

struct SessionEnvironment {
  EngineCalls engine = EngineCalls::real();
  ArtworkFetcher fetch_artwork;  // empty: service::fetch_artwork
  // Where the image fetches wait for a worker, shared with the lists'
  // posters; null: a queue of the session's own, made at its first request.
  std::shared_ptr<service::ArtworkQueue> artwork_queue;
  // The time-outs of the image fetches, the lists' posters' too.
  service::FetchTimes artwork_times;
  SessionClocks clocks;
};

}  // namespace orvanta::session
