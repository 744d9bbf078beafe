// What the desktop side's upload session gives the engine for one upload
// run. The engine only reads it. Texts are empty when not given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "uploader/src/engine/records.h"

namespace orvanta::engine {

struct UploadOptions {
  // The source folder; it must exist and be a directory.
  std::filesystem::path folder;
  // The upload state database; its companions "{state}.session.json" and
  // "{state}.journal.sqlite" are named from it.
  std::filesystem::path state;
  // The client label, sent with the build target's names (client_description).
  std::string client;
  // Direct delivery to a receiver's base address and a delivery id: both or
  // neither. The desktop side leaves both empty.
  std::string receiver;
  std::string delivery;
  // The central service's address; empty: the ORVANTA_CENTRAL_URL variable.
  std::string central_url;
  // The upload invitation; needed to make a new receiver session, and when
  // given it must be the saved session's.
  std::string invitation_id;
  // The central service's grant; needed to make a new receiver session.
  std::optional<Grant> grant;
  // Direct delivery only: the receiver's upload token.
  std::string upload_token;
  // Plain-http service and storage addresses are accepted besides https.
  bool allow_http = false;
  // Runs the source check (package check and hash verification) first.
  bool local_validation = true;
  // Refuses an upload list of more bytes (equal passes).
  std::optional<std::uint64_t> max_dcp_bytes;
  // Ends the run as paused once this many parts were newly sent and another
  // part is missing.
  std::optional<std::uint64_t> pause_after_parts;
};

}  // namespace orvanta::engine
