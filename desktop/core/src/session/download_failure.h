// Why a download run ended badly (DownloadFailure), why a download command
// was refused (DownloadError), their texts, and the events a download job
// sends to its session.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/src/failure.h"
#include "desktop/core/src/service/service_error.h"
#include "uploader/src/engine/download/events.h"

namespace orvanta::session {

struct DownloadFailure {
  enum class Kind : std::uint8_t {
    service,  // `error` says which
    checksum_mismatch,
    disk_error,
    verification_failed,
    gone,  // HTTP 410: revoked or expired
    interrupted,
    unreadable,  // a file of the download's saved state is there but cannot be read
  };
  Kind kind = Kind::interrupted;
  service::ServiceError error;  // service only

  static DownloadFailure of(Kind kind) { return DownloadFailure{kind, {}}; }
  static DownloadFailure service_error(service::ServiceError error) {
    return DownloadFailure{Kind::service, std::move(error)};
  }
  friend bool operator==(const DownloadFailure& a, const DownloadFailure& b) {
    return a.kind == b.kind && (a.kind != Kind::service || a.error == b.error);
  }
};

// The `reason` written to the download record: "interrupted" for service,
// interrupted and unreadable, "checksum_mismatch", "disk_error",
// "verification_failed"; none for gone.
std::optional<std::string_view> failure_reason(const DownloadFailure& failure);
// The failure a record's reason stands for; none for any other reason. A
// service failure reads back as interrupted (the error is not saved).
std::optional<DownloadFailure> failure_from_reason(const std::optional<std::string>& reason);

// The failure's words: the service error's text, or "download.checksum_mismatch",
// "download.disk_error", "download.verification_failed", "download.expired"
// (gone), "download.interrupted", "session.unreadable".
std::string download_failure_text(const DownloadFailure& failure);

// What an engine failure of a download stands for, first match wins: a
// file of the saved state that is there but cannot be read
// (platform::FileTrouble::unreadable) is unreadable; a network error is
// Service {Network {issue}}; a checksum still wrong after the second fetch
// is checksum_mismatch; a failed package check
// verification_failed; HTTP 410 gone; a failure of the system underneath
// (an errno) disk_error; else the service error it reads as when it is
// TooManyRequests, Unauthorized, AccountDisabled, NoAccess, NodeUnavailable
// or RateLimited; anything else interrupted.
DownloadFailure classify_download_error(const base::Failure& failure);

struct DownloadError {
  enum class Kind : std::uint8_t {
    not_enough_space,     // `missing` bytes
    invalid_name,         // the DCP's name is no folder name
    not_own_destination,  // resume into a folder that is not this download's
    no_choice,            // no pending choice, or an id that is not a lowercase UUID
    busy,                 // a worker runs
    service,              // `error`
    preparing,            // the share lists no file yet
    failure,              // `failure`
    folder_unwritable,
    path_unusable,  // the folder's path is not UTF-8: no record could name it
    data_folder_unwritable,  // the download's lock cannot be taken in `data_folder`
  };
  Kind kind = Kind::no_choice;
  std::uint64_t missing = 0;
  service::ServiceError error;
  DownloadFailure failure;
  std::filesystem::path data_folder;

  static DownloadError of(Kind kind) { return DownloadError{kind, 0, {}, {}, {}}; }
  static DownloadError not_enough_space(std::uint64_t missing) {
    return DownloadError{Kind::not_enough_space, missing, {}, {}, {}};
  }
  static DownloadError service_error(service::ServiceError error) {
    return DownloadError{Kind::service, 0, std::move(error), {}, {}};
  }
  static DownloadError run_failure(DownloadFailure failure) {
    return DownloadError{Kind::failure, 0, {}, std::move(failure), {}};
  }
  static DownloadError data_folder_unwritable(std::filesystem::path folder) {
    return DownloadError{Kind::data_folder_unwritable, 0, {}, {}, std::move(folder)};
  }
  friend bool operator==(const DownloadError& a, const DownloadError& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
      case Kind::not_enough_space: return a.missing == b.missing;
      case Kind::service: return a.error == b.error;
      case Kind::failure: return a.failure == b.failure;
      case Kind::data_folder_unwritable: return a.data_folder == b.data_folder;
      default: return true;
    }
  }
};

// "download.not_enough_space" {missing in words}, "download.invalid_name",
// "download.choose_folder" (not_own_destination, no_choice),
// "download.busy", the service error's text, "download.preparing", the
// failure's text, "download.folder_unwritable", "folder.path_unusable",
// "session.data_folder_unwritable" {folder}.
std::string download_error_text(const DownloadError& error);

// The last message of a download job, after every engine event.
struct WorkerFinished {
  std::optional<DownloadFailure> failure;
};

// One message on a download's channel: an engine event, unchanged, or the
// job's end.
using DownloadEvent = std::variant<engine::DownloadRunEvent, WorkerFinished>;

}  // namespace orvanta::session
