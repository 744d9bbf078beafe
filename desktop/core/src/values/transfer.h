// The records of one upload under way (the card "transfer") and of one
// incoming delivery on the download screen (the card "download"), with
// their file rows. Plain data, only written (view_json.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/core/src/values/badges.h"
#include "desktop/core/src/values/notice.h"

namespace orvanta::view {

// Written "waiting" (not yet sent), "sending", "paused", "sent".
enum class UploadFileState : std::uint8_t { waiting = 0, sending = 1, paused = 2, sent = 3 };

// One file of an upload.
struct UploadFileRow {
  std::string name;
  std::string size_label;
  float fraction = 0;  // 0 to 1, 1 once sent; always written as a number
  bool moving = false;
  UploadFileState state = UploadFileState::waiting;

  bool operator==(const UploadFileRow&) const = default;
};

// An upload that was started, or that is finished.
struct TransferView {
  std::string title;
  std::string folder;
  std::optional<std::uint8_t> percent;  // 0 to 100; none when there is none to show
  float fraction = 0;                   // 0 to 1; always written as a number
  std::string size_label;
  std::optional<std::string> rate;  // none when nothing is being sent
  std::optional<std::string> detail_label;
  std::optional<std::string> remaining;
  std::optional<std::string> status;  // a standing hint about the upload
  std::optional<Notice> notice;
  std::vector<UploadFileRow> files;
  bool files_folded = false;
  bool can_pause = false;
  bool can_resume = false;
  std::string resume_label;
  bool pausing = false;
  bool moving = false;
  std::optional<Notice> ignored;  // the folder's files that are not part of the DCP
  std::optional<Notice> cloud;    // files only in online storage

  bool operator==(const TransferView&) const = default;
};

// Written "waiting", "pending", "downloading" (bytes on disk), "done".
enum class FileState : std::uint8_t { waiting = 0, pending = 1, downloading = 2, done = 3 };

// One file of a download.
struct FileRow {
  std::string path;  // inside the DCP
  std::uint64_t size = 0;
  std::string size_label;
  float fraction = 0;  // 0 to 1; always written as a number
  FileState state = FileState::waiting;

  bool operator==(const FileRow&) const = default;
};

// A folder of the DCP's name already in the chosen destination.
struct ExistingDownload {
  std::string path;
  // It is this download's own earlier destination, so the download may
  // resume into it; otherwise only writing beside it is offered.
  bool resumable = false;

  bool operator==(const ExistingDownload&) const = default;
};

// Written "ready", "choosingDestination", "downloading", "waiting",
// "verifying", "paused", "interrupted", "completed", "revoked", "expired",
// "importFailed" (the DCP failed its preparation at the sender's).
enum class DownloadState : std::uint8_t {
  ready = 0,
  choosing_destination = 1,
  downloading = 2,
  waiting = 3,
  verifying = 4,
  paused = 5,
  interrupted = 6,
  completed = 7,
  revoked = 8,
  expired = 9,
  import_failed = 10,
};

// The download screen of one incoming delivery.
struct DownloadView {
  std::string id;
  std::string title;
  std::optional<std::string> film;
  std::optional<std::string> distributor;
  std::optional<std::string> sender;
  std::string size_label;
  std::vector<CplRow> cpls;
  std::optional<std::string> destination;  // none before one is chosen
  std::vector<FileRow> files;              // empty while no file is known
  std::optional<std::uint8_t> percent;
  std::optional<std::string> verified_label;
  std::optional<std::uint64_t> eta_seconds;
  DownloadState phase = DownloadState::ready;
  std::optional<std::uint64_t> missing_bytes;  // what the destination's disk lacks
  std::optional<ExistingDownload> existing;
  std::optional<Notice> notice;
  bool busy = false;
  bool can_choose = false;
  bool can_start = false;
  bool can_pause = false;
  bool can_reveal = false;

  bool operator==(const DownloadView&) const = default;
};

}  // namespace orvanta::view
