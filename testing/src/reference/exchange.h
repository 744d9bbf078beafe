// One request in progress at the reference service: reading its body,
// checking its bearer token, answering it, and the scripted fault that
// shapes the answer. Internal to the reference service.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "testing/src/reference/state.h"

namespace httplib {
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

namespace orvanta::testing::reference {

using State = ReferenceService::State;

// Reads `length` bytes at `offset` into `out`; false on a read failure.
using ByteSource = std::function<bool(std::uint64_t offset, char* out, std::size_t length)>;

class Exchange {
 public:
  Exchange(State& state, Role role, const httplib::Request& request, httplib::Response& response,
           const httplib::ContentReader* reader);

  State& state;
  const Role role;
  const httplib::Request& request;
  httplib::Response& response;
  RecordedRequest record;
  std::optional<Fault> fault;
  std::vector<std::string> captures;  // the route's parameters, in order

  // Reads the whole body into memory (JSON requests, up to 64 MiB); nothing
  // when it is larger or the connection broke, the answer then being set.
  std::optional<std::string> read_body();
  // Streams the body to `sink` in pieces; false when the sink refused a
  // piece or the connection broke. Without a body nothing is called.
  bool read_body(const std::function<bool(const char*, std::size_t)>& sink);
  // Reads the body and parses it as JSON; answers 400 "invalid_json" and
  // gives nothing when it does not parse.
  std::optional<nlohmann::json> read_json();

  // Reads a session opening's body, {"authorization": "<text>"}, and gives
  // the text; answers 400 and gives nothing otherwise. The body is a
  // credential and is not kept in the log.
  std::optional<std::string> read_authorization();

  // True when the Authorization header is "Bearer " followed by `token`;
  // otherwise answers 401 "unauthorized".
  bool authorized(std::string_view token);
  std::optional<std::string> bearer_token() const;

  void answer_json(int status, const nlohmann::json& body);
  // {"detail":"<detail>"}, or {} for an empty detail.
  void answer_error(int status, std::string_view detail);
  void answer_raw(int status, std::string body, std::string content_type);
  // Answers `length` bytes taken from `source` as they are sent, with the
  // answer's length announced in full; a cut or stall fault applies to them.
  void answer_stream(int status, std::uint64_t length, std::string content_type, ByteSource source);

  // Closes the connection at once; nothing more reaches the client. The
  // request is logged first (status 0), so that a client that sees the
  // connection close finds it in the log.
  void hang_up();

  // Adds the record to the service's log, once; the status is the answer's,
  // or 0 after a hang-up.
  void publish_record();

  // Waits `wait` before the answer, as a stall: counted by
  // `stalled_requests`, and ended early by `end_stalls` or when the service
  // or this server stops.
  void pause_for(std::chrono::milliseconds wait) const;

 private:
  const httplib::ContentReader* reader_;
  bool body_read_ = false;
  bool hung_up_ = false;
  bool published_ = false;
};

// The central session whose valid access token the request carries;
// otherwise answers 401 "unauthorized" and gives nullptr. Called with the
// state's mutex held; the pointer is valid while it stays held.
const TokenSession* signed_in_session(Exchange& exchange);

// The account of an e-mail address, made when first named. Called with the
// state's mutex held.
Account& account_for(State& state, const std::string& email);

// An account as the sign-in and the account calls answer it.
nlohmann::json account_json(const Account& account);

// Registers an upload invitation at the central service and its delivery at
// the receiver (ReferenceService::create_delivery without the lock). Called
// with the state's mutex held.
base::Result<DeliveryHandle> register_delivery(State& state, DeliverySetup setup);

// Endpoint handlers, one per endpoint of the header's table.
void handle_grant(Exchange& exchange);
void handle_login(Exchange& exchange);
void handle_verify(Exchange& exchange);
void handle_refresh(Exchange& exchange);
void handle_logout(Exchange& exchange);
void handle_me(Exchange& exchange);
void handle_open_upload(Exchange& exchange);
void handle_delivery(Exchange& exchange);
void handle_manifest(Exchange& exchange);
void handle_list_parts(Exchange& exchange);
void handle_sign_part(Exchange& exchange);
void handle_complete_file(Exchange& exchange);
void handle_complete_delivery(Exchange& exchange);
void handle_journal(Exchange& exchange);
void handle_open_download(Exchange& exchange);
void handle_download_view(Exchange& exchange);
void handle_file_url(Exchange& exchange);
void handle_complete_download(Exchange& exchange);
void handle_put_part(Exchange& exchange);
void handle_get_file(Exchange& exchange);
void handle_organizations(Exchange& exchange);
void handle_members(Exchange& exchange);
void handle_accept_invitation(Exchange& exchange);
void handle_list_deliveries(Exchange& exchange);
void handle_list_authorizations(Exchange& exchange);
void handle_list_dcps(Exchange& exchange);
void handle_authorization_change(Exchange& exchange);
void handle_delivery_change(Exchange& exchange);
void handle_shares(Exchange& exchange);
void handle_image(Exchange& exchange);
void handle_release_feed(Exchange& exchange);

// Shuts down the server-side connections on `local_port` (only the one from
// `remote_port` when given), so that their clients see them close.
void shut_down_connections(int local_port, std::optional<int> remote_port);

// JSON forms shared by the handlers.
nlohmann::json context_json(const ContextSetup& context);

// How far the receiver has prepared a share's DCP, as the central service
// lists it with the delivery: "ready" with every byte ready once the DCP is
// ready and all its files are stored; otherwise the DCP's state ("importing"
// while it is ready but some files are not) and the bytes of the stored
// files. Reading it is not a read of the share's view. Called with the
// state's mutex held.
struct SharePreparation {
  std::string dcp_state;
  std::uint64_t total_bytes = 0;
  std::uint64_t ready_bytes = 0;
  std::uint64_t files_total = 0;
  std::uint64_t files_ready = 0;
};
SharePreparation share_preparation(const Share& share);

}  // namespace orvanta::testing::reference
