// The update check: asks the configured release feed whether a newer version
// exists and turns an acceptable answer into an offer. Nothing is downloaded
// or installed; an offer is only shown.
//
// A release is offered only when all of these hold:
//   - its version is greater than the running one in the full order of
//     semver.h (build metadata included) and has no pre-release part;
//   - its download address is https (scheme compared exactly), has a host,
//     no user name, no password and no fragment;
//   - its signature is not blank.
// A release that is not newer, or is a pre-release, means the running
// version is the latest; any other shortcoming is a failed check.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/src/failure.h"
#include "desktop/core/src/state/busy_guard.h"
#include "desktop/updater/src/release_feed.h"
#include "desktop/updater/src/semver.h"

namespace orvanta::updater {

struct UpdaterSettings {
  std::string endpoint;    // the feed's address; may hold the feed's placeholders
  std::string public_key;  // handed to the feed reader
  Version current_version;
};

struct UpdateOffer {
  std::string version;  // exactly as the feed wrote it
  std::optional<std::string> notes;
  std::uint64_t check = 0;  // the number of the check that found it
  friend bool operator==(const UpdateOffer&, const UpdateOffer&) = default;
};

// Why a check failed. Callers only tell a failure from a success; every
// failure (the feed reader, the request, the document, the version text, the
// download address, the signature, or anything thrown) is `check_failed`.
enum class UpdateCheckError : std::uint8_t { check_failed = 5 };

// One check without the checker's lock: the accepted release, none when the
// running version is the latest, or the failure. `allow_http` lets the feed
// be reached over plain http, towards a loopback host only.
base::Result<std::optional<Release>> check_update(const UpdaterSettings& settings,
                                                  bool allow_http = false);

// The offer of an accepted release found by check number `check`.
UpdateOffer offer_from_release(const Release& release, std::uint64_t check);

// Shared by the workspace and every upload session. `check` blocks for the
// whole request and is called on worker threads only; concurrent checks run
// one after the other.
class UpdateChecker {
 public:
  // `busy` is the workspace's guard of engine jobs, held for the sessions
  // that share the checker; a check itself takes no registration.
  UpdateChecker(UpdaterSettings settings, std::shared_ptr<state::BusyGuard> busy,
                bool allow_http = false);

  // No offer when the running version is the latest acceptable one.
  std::expected<std::optional<UpdateOffer>, UpdateCheckError> check();

  const UpdaterSettings& settings() const { return settings_; }
  // The number of checks started so far.
  std::uint64_t checks() const;

 private:
  const UpdaterSettings settings_;
  const std::shared_ptr<state::BusyGuard> busy_;
  const bool allow_http_;
  mutable std::mutex mutex_;
  // Guarded by `mutex_`.
  std::optional<Release> release_;  // the last check's accepted release
  std::uint64_t checks_ = 0;
};

}  // namespace orvanta::updater
