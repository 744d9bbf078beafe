#include "desktop/core/src/session/download_failure.h"

#include "desktop/core/src/session/session_support.h"
#include "desktop/core/src/text/format.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/text/translate.h"
#include "platform/src/read_file.h"
#include "uploader/src/engine/errors.h"

namespace orvanta::session {

using Kind = DownloadFailure::Kind;
using service::ServiceError;

std::optional<std::string_view> failure_reason(const DownloadFailure& failure) {
  switch (failure.kind) {
    case Kind::service:
    case Kind::interrupted:
    case Kind::unreadable: return "interrupted";
    case Kind::checksum_mismatch: return "checksum_mismatch";
    case Kind::disk_error: return "disk_error";
    case Kind::verification_failed: return "verification_failed";
    case Kind::gone: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<DownloadFailure> failure_from_reason(const std::optional<std::string>& reason) {
  if (!reason) return std::nullopt;
  if (*reason == "checksum_mismatch") return DownloadFailure::of(Kind::checksum_mismatch);
  if (*reason == "disk_error") return DownloadFailure::of(Kind::disk_error);
  if (*reason == "verification_failed") return DownloadFailure::of(Kind::verification_failed);
  if (*reason == "interrupted") return DownloadFailure::of(Kind::interrupted);
  return std::nullopt;
}

std::string download_failure_text(const DownloadFailure& failure) {
  switch (failure.kind) {
    case Kind::service: return text::service_error_text(failure.error);
    case Kind::checksum_mismatch: return text::current_text("download.checksum_mismatch");
    case Kind::disk_error: return text::current_text("download.disk_error");
    case Kind::verification_failed: return text::current_text("download.verification_failed");
    case Kind::gone: return text::current_text("download.expired");
    case Kind::interrupted: return text::current_text("download.interrupted");
    case Kind::unreadable: return text::current_text("session.unreadable");
  }
  return text::current_text("download.interrupted");
}

DownloadFailure classify_download_error(const base::Failure& failure) {
  // Before the errno: such a file is no disk that is full or failing, and
  // trying again changes nothing until it reads.
  if (platform::is_unreadable_file(failure)) {
    return DownloadFailure::of(Kind::unreadable);
  }
  if (const auto* network = failure.find<engine::NetworkError>()) {
    return DownloadFailure::service_error(ServiceError::network(network->issue));
  }
  if (failure.is<engine::ChecksumMismatch>()) return DownloadFailure::of(Kind::checksum_mismatch);
  if (failure.is<engine::VerificationFailed>()) {
    return DownloadFailure::of(Kind::verification_failed);
  }
  if (const auto* http = failure.find<engine::HttpError>(); http && http->status == 410) {
    return DownloadFailure::of(Kind::gone);
  }
  if (failure.os_error() != 0) return DownloadFailure::of(Kind::disk_error);
  ServiceError error = service::service_error_from(failure);
  switch (error.kind) {
    case ServiceError::Kind::TooManyRequests:
    case ServiceError::Kind::Unauthorized:
    case ServiceError::Kind::AccountDisabled:
    case ServiceError::Kind::NoAccess:
    case ServiceError::Kind::NodeUnavailable:
    case ServiceError::Kind::RateLimited: return DownloadFailure::service_error(std::move(error));
    default: return DownloadFailure::of(Kind::interrupted);
  }
}

std::string download_error_text(const DownloadError& error) {
  using E = DownloadError::Kind;
  switch (error.kind) {
    case E::not_enough_space:
      return text::current_text("download.not_enough_space",
                                {{"missing", text::format_size(error.missing)}});
    case E::invalid_name: return text::current_text("download.invalid_name");
    case E::not_own_destination:
    case E::no_choice: return text::current_text("download.choose_folder");
    case E::busy: return text::current_text("download.busy");
    case E::service: return text::service_error_text(error.error);
    case E::preparing: return text::current_text("download.preparing");
    case E::failure: return download_failure_text(error.failure);
    case E::folder_unwritable: return text::current_text("download.folder_unwritable");
    case E::path_unusable: return text::current_text("folder.path_unusable");
    case E::data_folder_unwritable: return data_folder_unwritable_text(error.data_folder);
  }
  return text::current_text("download.choose_folder");
}

}  // namespace orvanta::session
