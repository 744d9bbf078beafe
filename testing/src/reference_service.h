// A loopback stand-in for the central service, a receiver and its storage,
// and a web host, serving real HTTP on 127.0.0.1 so that the client's network
// behaviour is tested end to end.
//
// Four servers, each on a port chosen by the system:
//
//   central   POST /v1/deliveries/{id}/authorization          the delivery grant
//             POST /v1/auth/login                              mail a sign-in code
//             POST /v1/auth/verify                             check it: the tokens
//             POST /v1/auth/refresh                            new tokens (rotated)
//             POST /v1/auth/logout                             end the session
//             GET, PATCH /v1/me                                the signed-in account
//             POST /v1/organizations, PATCH /v1/organizations/{id},
//             POST /v1/organizations/{id}/leave
//             GET, POST /v1/organizations/{id}/members, PATCH, DELETE
//             .../members/{account}, DELETE .../invitations/{id}
//             POST /v1/member-invitations/{id}/accept
//             GET  /v1/deliveries?directions=.., /v1/authorizations, /v1/dcps
//             POST /v1/authorizations/{id}/deliveries, .../organization
//             POST /v1/deliveries/{id}/organization, note, title, abandon,
//             facts; PUT, DELETE /v1/deliveries/{id}/archive
//             POST /v1/dcps/{id}/downloads, DELETE /v1/dcps/{id},
//             DELETE /v1/downloads/{id}
//   receiver  POST /v1/sessions                                open an upload session
//             GET  /v1/deliveries/{delivery}                   the delivery record
//             POST /v1/deliveries/{delivery}/manifest          the manifest
//             GET  /v1/deliveries/{delivery}/files/{file}/parts
//             POST /v1/deliveries/{delivery}/files/{file}/parts/{n}/url
//             POST /v1/deliveries/{delivery}/files/{file}/complete
//             POST /v1/deliveries/{delivery}/complete          then the arrival check
//             POST /v1/deliveries/{delivery}/journal
//             POST /v1/download-sessions                       open a download session
//             GET  /v1/download-sessions/{session}             the session's view
//             POST /v1/download-sessions/{session}/files/{file}/url
//             POST /v1/download-sessions/{session}/complete
//             POST /v1/download-sessions/{session}/journal
//   storage   PUT  /parts/{delivery}/{file}/{n}?expires=..&signature=..
//             GET  /files/{download}/{file}?expires=..&signature=..  (ranged)
//   web       GET  /images/{name}                              artwork images
//             GET  /releases/...                               the release feed
//
// Behaves as a real service would: bearer tokens are checked (401), parts
// are streamed to files in a working folder and checked against their
// Content-MD5, storage addresses carry an HMAC signature and an expiry
// (403 when wrong or expired), completed files are assembled on disk and the
// completed delivery goes through a real arrival check (sizes and SHA-1
// against the packing lists of the uploaded DCP), and downloads are served
// from the files of a folder with correct Content-Range. Error answers carry a
// JSON body {"detail": "<code>"}.
//
// Every request is recorded, without its secrets, and faults can be scripted
// per endpoint. Time (the expiry of signed addresses) comes from a clock that
// tests move forward.
//
// Thread safety: every public member may be called from any thread while the
// servers run; the servers answer on their own threads.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/src/failure.h"

namespace orvanta::testing {

inline constexpr std::uint64_t kMiB = 1024 * 1024;

// Which of the four servers. `web` is a host outside the service: the image
// host of posters and logos, and the release feed.
enum class Role { central, receiver, storage, web };

// The endpoints, for faults and for reading the request log.
enum class Endpoint {
  grant,              // central: POST /v1/deliveries/{id}/authorization
  login,              // central: POST /v1/auth/login
  verify,             // central: POST /v1/auth/verify
  refresh,            // central: POST /v1/auth/refresh
  logout,             // central: POST /v1/auth/logout
  open_upload,        // receiver: POST /v1/sessions
  delivery,           // receiver: GET /v1/deliveries/{delivery}
  manifest,           // receiver: POST .../manifest
  list_parts,         // receiver: GET .../files/{file}/parts
  sign_part,          // receiver: POST .../files/{file}/parts/{n}/url
  complete_file,      // receiver: POST .../files/{file}/complete
  complete_delivery,  // receiver: POST /v1/deliveries/{delivery}/complete
  upload_journal,     // receiver: POST /v1/deliveries/{delivery}/journal
  open_download,      // receiver: POST /v1/download-sessions
  download_view,      // receiver: GET /v1/download-sessions/{session}
  file_url,           // receiver: POST .../files/{file}/url
  complete_download,  // receiver: POST /v1/download-sessions/{session}/complete
  download_journal,   // receiver: POST /v1/download-sessions/{session}/journal
  put_part,           // storage: PUT of one part
  get_file,           // storage: GET of a file, ranged or whole
  me,                    // central: GET, PATCH /v1/me
  organizations,         // central: create, rename, leave an organisation
  members,               // central: .../members[/{account}], .../invitations/{id}
  accept_invitation,     // central: POST /v1/member-invitations/{id}/accept
  list_deliveries,       // central: GET /v1/deliveries
  list_authorizations,   // central: GET /v1/authorizations
  list_dcps,             // central: GET /v1/dcps
  authorization_change,  // central: POST /v1/authorizations/{id}/...
  delivery_change,       // central: note, title, abandon, archive, facts, move
  shares,                // central: share, revoke a share, delete a kept DCP
  image,              // web: GET /images/{name}
  release_feed,       // web: GET /releases/...
  unknown,            // anything else (answered 404)
};

const char* endpoint_name(Endpoint endpoint);

// A scripted misbehaviour of one endpoint. Faults of an endpoint are used in
// the order they were added; each hits the next `times` matching requests and
// is then spent. Build one with the factories below, e.g.
//   service.add_fault(Endpoint::put_part, Fault::answer(503).times(2));
struct Fault {
  enum class Kind {
    answer,       // answer `status` with `body` (instead of serving the request)
    hang_up,      // close the connection without any answer, after reading
                  // `bytes` of the request body
    cut_answer,   // serve the request, but close the connection after `bytes`
                  // bytes of the answer's body (its length announced in full)
    stall,        // wait `wait`, then serve the request; with `bytes` set,
                  // send that many bytes of the answer's body before waiting
    whole_file,   // storage GET: answer 200 with the whole file to a ranged request
    wrong_range,  // storage GET: answer 206 with the asked bytes but a
                  // Content-Range whose first and last byte are moved up by one
  };

  // Answers `status` with the JSON body {"detail":"<detail>"}, or {} when
  // `detail` is empty.
  static Fault answer(int status, std::string detail = {});
  // Answers `status` with this body and content type as given (HTML, a JSON
  // array, a truncated record, ...).
  static Fault answer_body(int status, std::string body,
                           std::string content_type = "application/json");
  // Answers `status` (a 3xx) with a Location header naming `location`.
  static Fault redirect(int status, std::string location);
  static Fault hang_up(std::uint64_t after_request_bytes = 0);
  static Fault cut_answer(std::uint64_t after_bytes);
  static Fault stall(std::chrono::milliseconds wait, std::optional<std::uint64_t> after_bytes = {});
  static Fault whole_file();
  static Fault wrong_range();

  // How many matching requests this fault hits (1 unless set).
  Fault& times(unsigned count) &;
  Fault&& times(unsigned count) &&;
  // Restricts the fault to requests whose path (without the query) contains
  // `text`, e.g. "/parts/2/" for the signing of part 2.
  Fault& on_path(std::string text) &;
  Fault&& on_path(std::string text) &&;

  Kind kind = Kind::answer;
  int status = 0;
  std::string body;
  std::string content_type;
  std::uint64_t bytes = 0;
  bool bytes_set = false;
  std::chrono::milliseconds wait{0};
  unsigned count = 1;
  std::string path_contains;
  std::string location;  // redirect: the Location header
};

// The three forms in which a service may write the error code `code`:
// {"detail":code}, {"detail":{"code":code}} and {"detail":{"detail":code}}.
std::array<std::string, 3> error_body_forms(std::string_view code);

// One request as the service saw it. Secrets are left out: the value of an
// Authorization header reads "<hidden>", the query of a storage address (its
// signature) is not kept, the body of a session opening (which carries the
// grant's authorization) reads "<hidden>", and so do the sign-in code and
// the refresh token in the bodies of the sign-in requests.
struct RecordedRequest {
  Role role = Role::receiver;
  Endpoint endpoint = Endpoint::unknown;
  std::string method;
  std::string path;                                          // without the query
  std::string raw_path;  // the path as sent (percent-encoding kept), without the query
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string body;  // JSON bodies; empty for storage bodies
  std::uint64_t body_bytes = 0;
  int status = 0;        // the answer's status; 0 when no answer was given
  bool faulted = false;  // a scripted fault decided the answer

  // The first header of that name (compared without case), or nothing.
  std::optional<std::string> header(std::string_view name) const;
};

// The business details of a delivery or share, as the receiver states them.
// Fields left empty are sent as null.
struct ContextSetup {
  std::optional<std::string> distributor, distributor_reference, film, film_reference,
      recipient_name, recipient_logo_url, distributor_logo_url, poster_url, instructions;
};

// The company named by the central service's grant.
struct CompanySetup {
  std::string id = "company-1";
  std::string name = "Cinema Lumière";
  std::string branding_json = "null";  // any JSON value, sent as it is
};

// An upload invitation at the central service and its delivery at the receiver.
struct DeliverySetup {
  std::string invitation_id = "invitation-1";
  // The bearer token that the grant request must carry (a signed-in
  // account's access token is taken as well).
  std::string access_token = "access-token";
  CompanySetup company;
  ContextSetup context;
  std::string distributor = "Distributor";
  std::optional<std::string> film;
  // The grant's receiver address; empty means this service's receiver.
  std::string receiver_url_in_grant;
  std::int64_t grant_expires_at = 4102444800;  // 2100-01-01
  // Bytes per part, told to the client in the manifest's answer. The
  // receiver accepts any value here (so that clients can be tested against a
  // wrong one) but refuses zero.
  std::uint64_t part_size = 5 * kMiB;
  // A manifest adding up to more bytes is refused with 422
  // "dcp_too_large_for_kind".
  std::optional<std::uint64_t> max_dcp_bytes;
  // The level that the arrival check reports in its verification.
  std::uint8_t verification_level = 2;
  // After the delivery's completion, this many reads of the delivery still
  // report "verifying", their checked bytes growing evenly, before the
  // arrival check's outcome shows.
  unsigned verifying_reads = 0;
};

// What a test needs to drive an upload against a delivery.
struct DeliveryHandle {
  std::string invitation_id;
  std::string delivery_id;
  std::string upload_token;   // for direct delivery and for the receiver's requests
  std::string authorization;  // the text the grant carries
};

// A stage of a share's life: how the receiver describes it for a number of
// reads of the view (a session opening counts as one). Stages run in order;
// the other requests (file addresses, completion) see the stage that the last
// read showed. After the last stage the share shows its final setting (ready,
// every file ready, unless changed with the setters below).
struct ShareStage {
  std::string dcp_state = "importing";                       // "importing", "failed", "ready", ...
  std::optional<std::pair<std::string, std::string>> error;  // (code, message)
  std::set<std::string> files_not_ready;                     // relative paths
  unsigned reads = 1;
};

// A download share served from a DCP folder on disk.
struct ShareSetup {
  std::string download_id = "download-1";
  std::string access_token = "access-token";
  std::filesystem::path dcp_folder;  // every regular file under it is listed
  std::optional<std::string> title;
  ContextSetup context;
  CompanySetup company;
  std::int64_t grant_expires_at = 4102444800;
  std::optional<std::uint64_t> poll_after;  // absent: the member is left out
  std::vector<ShareStage> stages;           // empty: ready from the start
  // Paths listed without a SHA-1.
  std::set<std::string> without_sha1;
};

// A listed file of a share.
struct ShareFileInfo {
  std::string file_id;
  std::string path;
  std::uint64_t size = 0;
  std::string sha1;  // lower-case hex
};

// One journal row as a receiver received it.
struct JournalRow {
  std::int64_t seq = 0;
  std::int64_t at = 0;
  std::string level, code, message;
  std::string data_json;  // the "data" member written back as compact JSON
};

// A person's account at the central service. An address that signs in
// without one gets an account with no name and no locale.
struct AccountSetup {
  std::string email;  // as the client sends it: trimmed, lower case
  std::optional<std::string> name;
  std::optional<std::string> locale;  // e.g. "fr" or "de-CH"
};

// How the central service runs sign-ins and tokens.
struct SignInSetup {
  std::chrono::seconds code_lifetime{600};
  unsigned code_attempts = 3;  // wrong codes allowed per mailed code
  // How long an access token is accepted, by the service's clock, and how
  // its expiry is written in the tokens: as an ISO text with microseconds
  // and an offset, as Unix seconds, or not at all.
  std::chrono::seconds access_lifetime{900};
  enum class ExpiryForm { text, number, absent } expiry_form = ExpiryForm::text;
};

// ---- The central service's directory. Every account call must carry the
// access token of a signed-in account. An account holds its personal
// organisation, "org-" + its id, which cannot be left, shared or given
// members, and may belong to shared ones as "admin" or "member".
// Organisations keep at least one admin while they have other members
// ("last_admin"). Refusals: 401 "unauthorized", 403 "no_access" /
// "not_admin", 404 "<thing>_not_found" or "<thing>_unavailable", 409
// "last_admin", "already_member", "personal_organization",
// "authorization_unavailable", "dcp_importing", 410 "invitation_expired",
// 422 "invalid_request" (and "too_many_recipients" beyond 20 addresses in one
// share request; an invalid locale answers 422 without a code).

// An upload authorisation held by an organisation.
struct AuthorizationSetup {
  std::string organization_id;
  std::optional<std::string> suggested_organization_id;
  std::string partner_name = "Cinéma Lumière";
  std::optional<std::string> label, instructions;
  std::uint32_t dcp_limit = 10;
  std::uint32_t used = 0;
  std::string state = "active";  // deliveries are made only under "active"
  std::string dcp_kind = "feature";
  std::optional<std::uint64_t> max_bytes;
  std::int64_t expires_at = 4102444800;
};

// A delivery as the central service lists it.
struct CentralDeliverySetup {
  std::string id;  // empty: a new one
  std::string organization_id;
  std::optional<std::string> suggested_organization_id;
  std::optional<std::string> authorization_id;
  std::string partner_name = "Cinéma Lumière";
  std::string direction = "upload";
  std::string state = "pending";  // only "pending" can be abandoned
  std::optional<std::string> film, sender, batch_id;
  std::string dcp_kind = "feature";
  std::int64_t expires_at = 4102444800;
};

// A DCP that the service keeps for an organisation.
struct KeptDcpSetup {
  std::string organization_id;
  std::string delivery_id;
  std::optional<std::string> title;
  std::uint64_t total_bytes = 0;
  std::string state = "ready";  // "importing": shares refused with "dcp_importing"
};

// A file on the web host, served at /images/{name}.
struct ImageSetup {
  std::string name;
  std::string bytes;
  std::string content_type = "image/png";
  // Sent in chunks, without stating its length.
  bool without_length = false;
  // Answers 301 to this address instead (with `bytes` as the answer's body).
  std::optional<std::string> redirect_to;
};

struct ReferenceServiceOptions {
  // Where received parts and assembled files are kept; empty: a temporary
  // folder of the service's own, removed when it stops.
  std::filesystem::path work_folder;
  // How long a signed storage address stays valid.
  std::chrono::seconds url_lifetime{900};
  // The loopback address every server listens on (any of 127.0.0.0/8), and
  // the central server's port; 0 lets the system choose. A program built for
  // a fixed loopback address of the service is pointed at it this way.
  std::string host = "127.0.0.1";
  std::uint16_t central_port = 0;
  // How long a kept-alive connection may stay idle before its server closes
  // it. A server that stops closes its connections at once whatever this is.
  std::chrono::seconds keep_alive_idle{5};
  // The service's mail: called with each sign-in code it sends (on a
  // server's thread, while the service's state is locked: it must not call
  // the service). A manual run prints them on its console.
  std::function<void(const std::string& email, const std::string& code)> mail;
};

class ReferenceService {
 public:
  // Starts the three servers on 127.0.0.1. Fails when a port cannot be bound
  // or the working folder cannot be made.
  static base::Result<std::unique_ptr<ReferenceService>> start(
      ReferenceServiceOptions options = {});
  // Stops the servers (stalled requests are let go at once).
  ~ReferenceService();
  ReferenceService(const ReferenceService&) = delete;
  ReferenceService& operator=(const ReferenceService&) = delete;

  // Base addresses without a trailing "/", e.g. "http://127.0.0.1:41234".
  std::string central_url() const;
  std::string receiver_url() const;
  std::string storage_url() const;
  std::string url(Role role) const;
  std::uint16_t port(Role role) const;

  // ---- set-up
  // Registers an invitation at the central service and its delivery at the
  // receiver (state "created"). Fails on a repeated invitation id, a zero
  // part size or an invalid company branding.
  base::Result<DeliveryHandle> create_delivery(DeliverySetup setup);
  // Registers a share of the files under `setup.dcp_folder` (sizes and SHA-1
  // read now; file ids "file-1".. in path order). Fails when the folder
  // cannot be read.
  base::Result<std::vector<ShareFileInfo>> create_share(ShareSetup setup);
  // Puts a delivery straight into `state` (e.g. "received" or "failed", for
  // a run that finds it so at its start), with `error` as its error text.
  // "received" and "failed" report a verification at the delivery's level.
  void set_delivery_state(const std::string& delivery_id, std::string state,
                          std::optional<std::string> error = {});
  // Later changes to a share: its final DCP state and error, a file's
  // readiness, and revocation or expiry (every request of the share is then
  // answered 410 "download_revoked" / "download_expired").
  void set_share_state(const std::string& download_id, std::string dcp_state,
                       std::optional<std::pair<std::string, std::string>> error = {});
  void set_share_file_ready(const std::string& download_id, const std::string& path, bool ready);
  void revoke_share(const std::string& download_id);
  void expire_share(const std::string& download_id);
  // The central service's directory (see above). Accounts are named by their
  // e-mail address and made when first named.
  std::string account_id(const std::string& email);
  std::string personal_organization(const std::string& email);
  // A shared organisation administered by the account.
  std::string add_organization(std::string name, const std::string& admin_email);
  void add_member(const std::string& organization_id, const std::string& email, std::string role);
  // An open invitation to join; expires a week from now unless told.
  std::string invite_member(const std::string& organization_id, std::string email,
                            std::string role, const std::string& invited_by_email,
                            std::optional<std::int64_t> expires_at = {});
  std::string add_authorization(AuthorizationSetup setup);
  std::string add_central_delivery(CentralDeliverySetup setup);
  std::string add_kept_dcp(KeptDcpSetup setup);
  // The members of an organisation: e-mail address -> role.
  std::map<std::string, std::string> organization_roles(const std::string& organization_id) const;
  // Puts a file on the web host (replacing one of the same name) and gives
  // its address.
  std::string put_image(ImageSetup setup);
  // The answer of the release feed: `document` with status 200 and the type
  // application/json, whatever the path below /releases asks; 404 while none
  // is set.
  void set_release_feed(std::string document);

  // ---- accounts and sign-in (central)
  // Adds or replaces an account.
  void add_account(AccountSetup account);
  void set_sign_in(SignInSetup setup);
  // The code last mailed to `email` ("mailed": kept here for tests and the
  // demo to read), or nothing.
  std::optional<std::string> sign_in_code(const std::string& email) const;
  // The device label of the last successful code check.
  std::string last_device() const;
  // Every token of the account stops working (its refresh tokens answer 401).
  void revoke_sessions(const std::string& email);
  // A disabled account's refresh and sign-in are refused with
  // "account_disabled".
  void disable_account(const std::string& email, bool disabled);
  // Refresh tokens and access tokens currently accepted.
  std::size_t live_sessions() const;

  // ---- time
  // The service's clock in seconds since 1970: the system clock plus an
  // offset that tests move forward to expire signed addresses.
  std::int64_t now() const;
  void advance_clock(std::chrono::seconds by);
  // Holds the clock where it stands (only advance_clock moves it then), for
  // tests that compare the service's times with a client clock of their own
  // however slowly the test runs.
  void stop_clock();
  void set_url_lifetime(std::chrono::seconds lifetime);

  // ---- faults
  void add_fault(Endpoint endpoint, Fault fault);
  void clear_faults();
  // How many requests wait in a stall right now, before their answer or
  // after the first bytes of its body.
  std::size_t stalled_requests() const;
  // Ends every stall that waits now: their requests are served, or their
  // bodies sent on, at once.
  void end_stalls();
  // Closes a server's listening port: connections are refused until
  // `accept_connections` (same port). Open connections are closed too.
  void refuse_connections(Role role);
  base::Result<void> accept_connections(Role role);
  // Refuses connections now and accepts them again after `duration` of real
  // time (or at `accept_connections`, whichever comes first).
  void refuse_connections_for(Role role, std::chrono::milliseconds duration);

  // ---- inspection
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_to(Endpoint endpoint) const;
  void clear_requests();

  // The receiver's state of a delivery ("created", "uploading", "verifying",
  // "received", "failed") and its error text; empty when unknown.
  std::string delivery_state(const std::string& delivery_id) const;
  std::optional<std::string> delivery_error(const std::string& delivery_id) const;
  // The stored part numbers of a file, by its path in the manifest.
  std::vector<std::uint64_t> stored_parts(const std::string& delivery_id,
                                          const std::string& path) const;
  // Where a completed file was assembled, or nothing before its completion.
  std::optional<std::filesystem::path> assembled_file(const std::string& delivery_id,
                                                      const std::string& path) const;
  // The journal rows received for a delivery id or a download session id,
  // in the order received (a row sent twice is kept once, by `seq`), and
  // the number of batches that carried them.
  std::vector<JournalRow> journal_rows(const std::string& id) const;
  std::size_t journal_batches(const std::string& id) const;
  // How often a share's download was reported complete.
  unsigned download_completions(const std::string& download_id) const;
  // The ids of the download sessions opened for a share, oldest first.
  std::vector<std::string> download_sessions(const std::string& download_id) const;

  // The folder that holds received parts and assembled files.
  const std::filesystem::path& work_folder() const;

  struct State;

 private:
  explicit ReferenceService(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace orvanta::testing
