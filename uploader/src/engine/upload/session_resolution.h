// Where an upload goes and with which token: a receiver and a delivery on it,
// taken from the options (direct delivery) or obtained once through the
// central service's grant and kept in the session file
// "{state}.session.json", so that later runs and restarts go to the same
// delivery. The session file holds the upload token: it is private to the
// user (0600) and its token is never printed or journaled.
#pragma once

#include <filesystem>
#include <string>

#include "base/src/failure.h"
#include "uploader/src/engine/console.h"
#include "uploader/src/engine/records.h"
#include "uploader/src/engine/state_files.h"
#include "uploader/src/engine/upload/upload_options.h"

namespace orvanta::base {
class HttpClient;
}

namespace orvanta::engine {

struct ResolvedSession {
  std::string receiver_url;  // receiver base address
  std::string delivery_id;   // the receiver's id of the delivery
  std::string upload_token;  // bearer token for the delivery's endpoints
};

// What the receiver says about a delivery, as the desktop side's lists show it.
struct RemoteDeliveryState {
  enum class Kind { unknown, not_started, started, verifying, received, failed };
  Kind kind = Kind::unknown;
  std::string error;  // Failed only: the receiver's explanation, possibly empty
  bool operator==(const RemoteDeliveryState&) const = default;
};

struct DeliveryOverview {
  Company company;
  BusinessContext context;
  RemoteDeliveryState state;
};

// The saved session file's record ("struct SavedSession").
struct SavedSession {
  std::string central_url;
  std::string receiver_url;
  std::string delivery_id;
  std::string upload_token;
  std::string invitation_id;
  Company company;
  BusinessContext context;
};

// Reads and decodes a session file. Every failure carries the file's
// platform::FileTrouble: a file that does not decode is damaged.
base::Result<SavedSession> read_saved_session(const std::filesystem::path& file);
// The file's compact JSON text, members in field order.
std::string saved_session_json(const SavedSession& session);

// Decides the receiver, the delivery and the token of an upload (see the file
// comment). A damaged session file is set aside under a new name
// (platform::set_aside_damaged_file); with a grant a new receiver session
// replaces it, without one the damaged failure is returned. A new receiver session binds `central` and `invitation_id` in the
// state database at `state`, asks the receiver for a session with the grant's
// authorization and writes the session file. Prints "Destination: {company}"
// for a central session.
base::Result<ResolvedSession> resolve_upload_session(const UploadOptions& options,
                                                     const std::filesystem::path& state,
                                                     base::HttpClient& client,
                                                     const Console& console);

// What the receiver says about the session's delivery. May make the receiver
// session first (see resolve_upload_session). Any failure of the delivery
// request gives the state Unknown; `options.state` is used as given.
base::Result<DeliveryOverview> fetch_delivery_state(const UploadOptions& options,
                                                    const Console& console = Console::standard());

// The company and context of a saved session, from its file alone; the state
// is Unknown. `state` is used as given.
base::Result<DeliveryOverview> load_saved_session(const std::filesystem::path& state);

// The client label, a blank and the build target's "{os}/{arch}".
std::string client_description(const UploadOptions& options);

}  // namespace orvanta::engine
