// The receiver's download session: opened through a delivery grant, or
// taken up from the session file saved beside the state database.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/src/clock.h"
#include "base/src/failure.h"
#include "base/src/http_client.h"
#include "base/src/json.h"
#include "uploader/src/engine/download/events.h"
#include "uploader/src/engine/download/records.h"
#include "uploader/src/engine/retry.h"
#include "uploader/src/engine/state_files.h"

namespace orvanta::engine {

// What every request of a download needs. Without a policy each request is
// made once and a network failure ends it; with one, network failures are
// waited out and the retry loop's notices reach `events` as
// NetworkWaiting / NetworkRestored.
struct NetworkContext {
  std::optional<RetryPolicy> policy;
  base::HttpClient& client;
  const std::atomic<bool>& pause;
  std::function<void(DownloadRunEvent)> events;
  base::Sleeper& sleeper;
};

// Prepares a download before it starts: opens (or takes up) the session and
// returns what the desktop shows. Makes each request once, reports no
// events, and leaves the session file for `run_download`.
base::Result<DownloadDetails> open_download_session(const DownloadOptions& options);

// Takes up the saved session when the receiver still accepts it (a 401 on
// its view opens a new one), else opens a new session through a grant and
// saves it (0600 file; the token is never printed or journaled). A damaged
// session file is set aside under a new name and replaced the same way.
base::Result<ReceiverSession> open_or_resume_download_session(const NetworkContext& net,
                                                              const DownloadOptions& options);

// Runs `attempt` once, or through the retry loop when the context has a
// policy; the loop's notices reach `net.events` as download events.
template <class Attempt>
std::invoke_result_t<Attempt&> through_network_waits(const NetworkContext& net, Attempt&& attempt) {
  if (!net.policy) return attempt();
  const PauseCheck pause = pause_check_for(net.pause);
  const RetryObserver notice = [&net](const RetryNotice& n) {
    if (!net.events) return;
    net.events(notice_event<DownloadRunEvent, download_events::NetworkWaiting,
                            download_events::NetworkRestored>(n));
  };
  return retry_on_network(NetworkWaits{*net.policy, pause, notice, net.sleeper}, attempt);
}

base::Result<SessionView> fetch_session_view(const NetworkContext& net,
                                             const ReceiverSession& session);

// The signed storage address of one file. The address is a secret.
base::Result<SignedUrl> request_file_url(const NetworkContext& net, const ReceiverSession& session,
                                         const std::string& file_id);

// POST {receiver}/v1/download-sessions/{id}{suffix} with an empty object.
base::Result<base::JsonValue> post_to_session(const NetworkContext& net,
                                              const ReceiverSession& session,
                                              const std::string& suffix);

}  // namespace orvanta::engine
