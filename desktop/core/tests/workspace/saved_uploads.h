// Saved uploads in a data folder, as the engine and the session leave them:
// the session file, and optionally the started marker and a status file.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "desktop/core/src/state/saved_status.h"
#include "desktop/core/src/state/session_files.h"
#include "desktop/core/src/workspace/workspace.h"
#include "testing/src/temp_dir.h"
#include "uploader/src/engine/upload/session_resolution.h"

namespace orvanta::workspace {

struct SavedUpload {
  std::string id;
  std::optional<state::UploadStatus> status;  // a status file with this status
  std::string status_bytes;                   // else these bytes, when not empty
  bool started = false;
  std::uint64_t updated_at = 0;
  std::optional<std::int64_t> modified;  // the session file's time, Unix seconds
};

struct SavedUploadDetails {
  // A whole status file, in place of `status` and `updated_at`.
  std::optional<state::SavedStatus> record;
  // Changes to the session file's record (film "Film <first letter of id>",
  // company "Cinema Nord").
  std::function<void(engine::SavedSession&)> edit_session;
};

inline void save_upload(const std::filesystem::path& data, const SavedUpload& upload,
                        const SavedUploadDetails& details = {}) {
  namespace fs = std::filesystem;
  const auto base = Workspace::session_base_path(data, upload.id);
  engine::SavedSession session;
  session.central_url = "https://central.example";
  session.delivery_id = upload.id;
  session.company.name = "Cinema Nord";
  session.context.film = "Film " + upload.id.substr(0, 1);
  if (details.edit_session) details.edit_session(session);
  const auto session_file = state::companion_path(base, "session.json");
  orvanta::testing::write_file(session_file, engine::saved_session_json(session));
  if (upload.modified) {
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(*upload.modified));
    fs::last_write_time(session_file, std::chrono::file_clock::from_sys(at));
  }
  if (upload.started) orvanta::testing::write_file(state::companion_path(base, "started"), "");
  if (details.record) {
    ASSERT_TRUE(state::write_saved_status(base, *details.record));
  } else if (upload.status) {
    state::SavedStatus status;
    status.recipient = "Someone";
    status.status = *upload.status;
    status.updated_at = upload.updated_at;
    ASSERT_TRUE(state::write_saved_status(base, status));
  } else if (!upload.status_bytes.empty()) {
    orvanta::testing::write_file(state::companion_path(base, "status.json"), upload.status_bytes);
  }
}

}  // namespace orvanta::workspace
