// What the view builders read of the sessions and of the workspace: plain
// copies of their live state, taken under the host lock and handed to the
// pure builders (upload_view.h, download_view.h, list_cards.h,
// account_view.h, build_view.h). Nothing here owns a thread, a file or a
// lock; the workspace fills these records from its sessions and lists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/core/src/service/records.h"
#include "desktop/core/src/session/download_session.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/state/saved_status.h"
#include "desktop/core/src/text/rate_meter.h"
#include "desktop/core/src/text/status_labels.h"
#include "desktop/core/src/values/notice.h"
#include "desktop/core/src/view/lists.h"
#include "desktop/updater/src/update_checker.h"
#include "uploader/src/dcp/facts.h"
#include "uploader/src/engine/errors.h"

namespace orvanta::view {

// A (done, total) pair of byte counts.
using ByteProgress = std::pair<std::uint64_t, std::uint64_t>;

// The session's own words for where an upload and its checks stand.
using UploadPhase = session::UploadPhase;
using StepState = session::StepState;
using UpdateState = session::UpdateState;

// The opened delivery of an upload: who receives it and what it is about.
struct UploadRecord {
  std::string partner_name;  // partner_display_name of the session record
  std::optional<std::string> film;
  std::optional<std::string> distributor;
  std::optional<std::string> instructions;
};

// One file of an upload, as the session keeps it.
using UploadFile = session::FileProgress;

using IgnoredFiles = state::IgnoredFiles;

// The release shown in the footer and the identity.
struct ReleaseInfo {
  std::string version;
  std::optional<std::string> build;
  std::optional<std::string> environment;
};

// One upload session as the delivery screen shows it.
struct UploadState {
  std::optional<UploadRecord> record;            // none on a draft that opened nothing
  std::optional<std::filesystem::path> folder;   // the upload options' source folder
  ReleaseInfo release;
  // Flags.
  bool source_check = true;  // the switch
  bool running = false;
  bool started = false;
  bool finished = false;
  bool refused_for_good = false;
  bool refused_unchecked = false;
  bool update_checking = false;
  bool pausing = false;
  bool storage_refused = false;
  bool has_updater = false;
  UploadPhase phase = UploadPhase::idle;
  StepState source_check_state = StepState::pending;
  StepState arrival = StepState::pending;  // failed: refused at arrival
  std::optional<engine::NetworkIssue> network_issue;
  UpdateState update_state = UpdateState::not_configured;
  std::optional<updater::UpdateOffer> offer;
  // Texts.
  std::string status_text;
  std::optional<Notice> notice;
  // Progress.
  dcp::DcpFacts facts;
  std::uint64_t total_bytes = 0;
  std::uint64_t done_bytes = 0;
  std::uint64_t file_count = 0;
  std::uint64_t files_done = 0;
  std::optional<ByteProgress> hash_progress;
  std::optional<ByteProgress> arrival_progress;  // verified, total
  std::string current_path;
  std::optional<std::string> cloud_path;
  std::optional<ByteProgress> in_cloud;  // count of files, their bytes
  std::optional<IgnoredFiles> ignored;
  text::RateMeter rate_meter;
  std::vector<UploadFile> files;
  // The delivery's images, as data URLs, and their generation.
  std::optional<std::string> logo;
  std::optional<std::string> poster;
  std::optional<std::string> distributor_logo;
  std::uint64_t artwork_generation = 0;
};

// One file of a download, as the session keeps it.
using DownloadFile = session::DownloadFile;

// A folder of the DCP's name found in the chosen destination.
struct ExistingTarget {
  std::filesystem::path path;
  bool own = false;  // this download's own earlier destination
};

// One download session as the download screen and the receptions show it.
// `local` holds what the reception labels read (phase, bytes, totals,
// verification, saved title).
struct DownloadInput {
  text::LocalDownload local;
  bool running = false;
  std::optional<engine::NetworkIssue> network_issue;
  std::optional<std::filesystem::path> destination;
  std::optional<std::uint64_t> missing_bytes;
  std::optional<std::string> saved_sender;
  text::RateMeter rate_meter;
  std::vector<DownloadFile> files;
  std::optional<std::string> error_text;
  std::optional<ExistingTarget> existing;
};

// A kept download failure of the workspace, already in words.
struct DownloadProblem {
  std::optional<std::uint64_t> missing_bytes;  // only for a lack of space
  std::string text;
};

}  // namespace orvanta::view
