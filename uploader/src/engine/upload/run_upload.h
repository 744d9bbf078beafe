// The operation that sends one DCP: checks the source folder and the state
// path, resolves the receiver session, opens the upload state database and
// the transfer journal, runs the upload routine with every event journaled
// before it reaches the caller, and turns a pause into a successful end.
#pragma once

#include <atomic>
#include <functional>

#include "base/src/clock.h"
#include "base/src/failure.h"
#include "uploader/src/engine/events.h"
#include "uploader/src/engine/journal.h"
#include "uploader/src/engine/run_environment.h"
#include "uploader/src/engine/upload/upload_options.h"

namespace orvanta::engine {

// Sends the DCP of `options.folder` to its delivery. Blocking; runs on the
// caller's thread, which also receives every event through `callback`, in
// order, each after its journal row. `pause` is the caller's flag, read
// without a lock between requests and while waiting.
//
// Success means the delivery was completed and confirmed by the receiver,
// or the run was paused (then the last event is TransferPaused, given to
// the callback after the journal and the state database were closed).
// Otherwise the failure that ended the run; the desktop side tells them apart
// by kind and by http_error_detail.
base::Result<void> run_upload(const UploadOptions& options, const std::atomic<bool>& pause,
                              const TransferCallback& callback,
                              const RunEnvironment& environment = {});

}  // namespace orvanta::engine
