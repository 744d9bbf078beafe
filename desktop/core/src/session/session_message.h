// What the jobs of an upload session send back to it: one SessionMessage per
// outcome, on the session's own bounded channel (16 messages), applied by the
// workspace's tick in arrival order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/src/channel.h"
#include "desktop/core/src/session/session_support.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/updater/src/update_checker.h"
#include "uploader/src/engine/events.h"
#include "uploader/src/engine/upload/session_resolution.h"

namespace orvanta::session {

inline constexpr std::size_t kSessionChannelCapacity = 16;

using text::ConnectFailure;

// The session record of an opened upload: the company and business context of
// the engine's saved session, and the delivery's state on the storage.
using SessionSummary = engine::DeliveryOverview;
using RemoteDeliveryState = engine::RemoteDeliveryState;

// The open job's answer: the session record, or why the delivery could not
// be reached.
using OpenResult = std::variant<ConnectFailure, SessionSummary>;

// The images of a delivery, by kind number.
enum class ArtworkKind : std::uint8_t { logo = 0, poster = 1, distributor_logo = 2 };

struct ArtworkResult {
  std::string data_url;
  std::optional<std::string> thumbnail;  // the poster's only
  std::uint64_t generation = 0;          // the request generation it answers
  ArtworkKind kind = ArtworkKind::logo;
};

// The update check's answer: an offer, none (the running version is the
// latest), or the failure.
using UpdateCheckResult =
    std::expected<std::optional<updater::UpdateOffer>, updater::UpdateCheckError>;

struct SessionMessage {
  struct Opened {
    std::unique_ptr<OpenResult> result;  // never null
  };
  struct Progress {
    engine::TransferEvent event;
  };
  struct WorkerStopped {
    bool clean = false;  // the engine returned without error
  };
  struct AuthorizationUnavailable {};
  // The run stopped on a file of the upload's saved state that is there but
  // cannot be read (it is left as it is).
  struct StateUnreadable {};
  // The run's DCP folder was not there: before the run (nothing was sent),
  // or after a run that failed (a disk unplugged while it ran).
  struct FolderMissing {
    bool after_run = false;
  };
  // The run failed from a folder that the upload's saved state refuses: the
  // one it began from (`bound`) is now elsewhere than the run's folder.
  // `same_place`: the run's folder names that one (now a link elsewhere), so
  // no other choice can help.
  struct FolderRefused {
    std::string bound;
    bool same_place = false;
  };
  struct UpdateChecked {
    UpdateCheckResult result;
  };
  struct Artwork {
    ArtworkResult result;
  };

  using Value = std::variant<Opened, Progress, WorkerStopped, AuthorizationUnavailable,
                             StateUnreadable, FolderMissing, FolderRefused, UpdateChecked, Artwork>;
  Value value;
};

using SessionSender = base::ChannelSender<SessionMessage>;
using SessionReceiver = base::ChannelReceiver<SessionMessage>;

inline bool send_session_message(const SessionSender& sender, const WakeCallback& wake,
                                 SessionMessage message) {
  return send_and_wake(sender, wake, std::move(message));
}

// The Artwork message of a fetched image; the poster also gets its thumbnail
// (none when it cannot be made).
SessionMessage artwork_message(std::string data_url, std::uint64_t generation, ArtworkKind kind);

}  // namespace orvanta::session
