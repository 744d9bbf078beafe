// The reference service's shared state: what each server knows, guarded by
// one mutex. Internal to the reference service.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/src/reference/directory.h"
#include "testing/src/reference_service.h"
#include "testing/src/temp_dir.h"

namespace httplib {
class Server;
}

namespace orvanta::testing {

namespace reference {

// A part held by the storage, in its own file.
struct StoredPart {
  std::uint64_t size = 0;
  std::string etag;  // with its quotation marks
  std::filesystem::path location;
};

struct UploadFile {
  std::string id;
  std::string path;
  std::uint64_t size = 0;
  std::string state = "pending";  // "pending", "uploaded", "verified"
  std::map<std::uint64_t, StoredPart> parts;
  std::optional<std::filesystem::path> assembled;
  bool assembling = false;  // a completion request is assembling it now
};

struct Delivery {
  DeliverySetup setup;
  DeliveryHandle handle;
  std::string state = "created";
  std::optional<std::string> error;
  bool has_manifest = false;
  std::vector<UploadFile> files;  // in manifest order
  std::filesystem::path folder;   // parts/ and files/ below it
  // The arrival check: its outcome is kept back while reads remain.
  std::optional<std::string> outcome_state;
  std::optional<std::string> outcome_error;
  unsigned verifying_reads_left = 0;
  unsigned verifying_reads_done = 0;
  std::uint64_t verify_total = 0;
  bool verification_reported = false;
};

struct ShareFile {
  ShareFileInfo info;
  std::filesystem::path location;
  bool with_sha1 = true;
};

struct Share {
  ShareSetup setup;
  std::vector<ShareFile> files;
  std::uint64_t total_bytes = 0;
  std::string authorization;
  // Final settings, once the stages are used up.
  std::string dcp_state = "ready";
  std::optional<std::pair<std::string, std::string>> error;
  std::set<std::string> files_not_ready;
  std::size_t stage = 0;
  unsigned stage_reads = 0;
  std::optional<std::string> gone_detail;  // "download_revoked" / "download_expired"
  unsigned completions = 0;
  std::vector<std::string> sessions;
};

struct DownloadSession {
  std::string id;
  std::string token;
  std::string download_id;
};

// What the central service knows of an id: an upload invitation or a share.
struct Invitation {
  std::string access_token;
  std::string authorization;
  CompanySetup company;
  std::string receiver_url;  // empty: the service's own receiver
  std::int64_t expires_at = 0;
  std::string delivery_id;  // upload
  std::string download_id;  // download
};

struct Journal {
  std::vector<JournalRow> rows;
  std::set<std::int64_t> seqs;
  std::size_t batches = 0;
};

struct Account {
  AccountSetup setup;
  std::string id;
  bool disabled = false;
};

struct SignInAttempt {
  std::string email;
  std::string code;
  std::int64_t expires_at = 0;
  unsigned failures = 0;
  bool used = false;
};

// One signed-in session: its current pair of tokens.
struct TokenSession {
  std::string email;
  std::string access_token;
  std::int64_t access_expires_at = 0;
};

struct ScriptedFault {
  Endpoint endpoint;
  Fault fault;
  unsigned used = 0;
};

// One listening server of a role.
struct RoleServer {
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  std::uint16_t port = 0;
  std::atomic<bool> listening{false};
};

}  // namespace reference

struct ReferenceService::State {
  ReferenceServiceOptions options;
  std::optional<TempDir> own_folder;
  std::filesystem::path work;
  std::string hmac_key;  // random, per service

  std::array<reference::RoleServer, 4> servers;  // by Role
  std::mutex servers_mutex;                      // start and stop of servers
  std::vector<std::thread> reopeners;            // of refuse_connections_for

  std::atomic<bool> stopping{false};
  std::atomic<std::int64_t> clock_offset{0};
  std::atomic<bool> clock_stopped{false};
  std::atomic<std::int64_t> stopped_at{0};  // system seconds, while stopped
  std::atomic<std::int64_t> url_lifetime{900};

  // Everything below is guarded by `mutex`.
  mutable std::mutex mutex;
  std::condition_variable wake;  // stalls wait on it; notified when stopping
  std::size_t stalled = 0;        // requests waiting in a stall
  std::uint64_t stalls_ended = 0;  // raised by end_stalls
  std::map<std::string, reference::Invitation> invitations;       // by invitation / download id
  std::map<std::string, reference::Delivery> deliveries;          // by delivery id
  std::map<std::string, reference::Share> shares;                 // by download id
  std::map<std::string, reference::DownloadSession> sessions;     // by session id
  std::map<std::string, reference::Journal> journals;             // by delivery or session id
  std::map<std::string, reference::Account> accounts;             // by e-mail
  std::map<std::string, reference::SignInAttempt> attempts;       // by attempt id
  std::map<std::string, std::string> mailed_codes;                // by e-mail
  std::map<std::string, reference::TokenSession> token_sessions;  // by refresh token
  SignInSetup sign_in;
  std::string last_device;
  reference::Directory directory;  // organisations and what they hold
  std::map<std::string, ImageSetup> images;  // by name
  std::optional<std::string> release_feed;
  std::deque<reference::ScriptedFault> faults;
  std::vector<RecordedRequest> log;
  std::uint64_t next_id = 1;

  std::string url(Role role) const;
  std::int64_t now() const;
  // A fresh random token of 32 hexadecimal digits.
  static std::string random_token();
};

}  // namespace orvanta::testing
