// The download side's records: what the caller hands a download, the open
// receiver session, and every JSON record that the receiver answers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/src/failure.h"
#include "base/src/json.h"
#include "uploader/src/engine/records.h"

namespace orvanta::engine {

// What the desktop gives `open_download_session` and `run_download`.
struct DownloadOptions {
  std::string central_url;   // trailing "/" removed before use
  std::string access_token;  // bearer token for the central service; secret
  std::string download_id;   // the share to receive
  std::filesystem::path dcp_folder;
  std::filesystem::path state_path;  // the download state database
  bool allow_http = false;
};

// One file of the shared DCP.
struct ShareFile {
  std::string file_id;
  std::string path;  // relative to the DCP folder, "/"-separated
  std::uint64_t size = 0;
  std::optional<std::string> sha1;  // hexadecimal, as listed
  std::string state;                // "ready" when it can be fetched
  bool operator==(const ShareFile&) const = default;
};

struct ImportError {
  std::string code;
  std::string message;  // empty when absent
  bool operator==(const ImportError&) const = default;
};

struct DcpView {
  std::optional<std::string> title;
  std::string storage_name;
  std::string state;  // "ready", "failed", or a state still on its way
  std::uint64_t total_bytes = 0;
  std::optional<ImportError> error;
  std::vector<ShareFile> files;
  bool operator==(const DcpView&) const = default;
};

struct SessionView {
  std::string download_id;
  BusinessContext context;
  DcpView dcp;
  std::uint64_t poll_after = 30;  // seconds
  bool operator==(const SessionView&) const = default;
};

// The receiver's answer when a download session is opened.
struct Exchange {
  std::string session_id;
  std::string token;
  SessionView session;
};

// A file's signed storage address. The address is a secret: it never goes
// into a text, the journal or the console.
struct SignedUrl {
  std::string url;
  std::int64_t expires_at = 0;  // seconds since 1970-01-01 UTC
};

// The session file's content.
struct SavedDownloadSession {
  std::string central_url;
  std::string receiver_url;
  std::string download_id;
  std::string session_id;
  std::string token;
  bool operator==(const SavedDownloadSession&) const = default;
};

// An open download session. The token is a secret.
struct ReceiverSession {
  std::string receiver_url;
  std::string session_id;
  std::string token;
  SessionView view;
};

// What the desktop needs to show a share and check its destination.
struct DownloadDetails {
  std::optional<std::string> title;
  std::string storage_name;
  std::string state;
  std::uint64_t total_bytes = 0;
  std::vector<ShareFile> files;
  BusinessContext context;
};

// Record readers for the strict JSON decoder (found by argument lookup).
base::Result<void> read_value(const base::JsonValue& value, SavedDownloadSession& out);
base::Result<void> read_value(const base::JsonValue& value, ImportError& out);
base::Result<void> read_value(const base::JsonValue& value, ShareFile& out);
base::Result<void> read_value(const base::JsonValue& value, DcpView& out);
base::Result<void> read_value(const base::JsonValue& value, SessionView& out);
base::Result<void> read_value(const base::JsonValue& value, Exchange& out);
base::Result<void> read_value(const base::JsonValue& value, SignedUrl& out);

// Decoders of whole answer bodies and of the session file.
base::Result<SavedDownloadSession> decode_saved_download_session(std::string_view text);
base::Result<Exchange> decode_exchange(std::string_view text);
base::Result<SessionView> decode_session_view(std::string_view text);
base::Result<SignedUrl> decode_signed_url(std::string_view text);

// The session file's compact form: the five keys in field order.
std::string encode_saved_download_session(const SavedDownloadSession& saved);

}  // namespace orvanta::engine
