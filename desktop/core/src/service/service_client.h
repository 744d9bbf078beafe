// The program's one client of the central service: the requests, the
// sign-in with an e-mail code, the tokens and their refresh, the refresh
// token in the credential store and the small account.json file.
//
// One client is built at start-up and shared by reference; every operation
// may be called from any thread, and requests block the calling thread.
// Locks: `refresh_lock_` is always taken before `session_`; `session_` is
// held only for short reads and writes, never across a request, a
// credential-store call or a file write. `send` takes neither.
//
// Sign-in states: SignedOut -> AwaitingCode (login) -> SignedIn (verify);
// SignedIn -> SignedOut when the session ends (a refused or unreadable
// refresh, a second 401 in `authorized`, logout). At start-up the client is
// SignedIn when the credential store holds a refresh token; the first
// authorised call then refreshes.
//
// No token, code or refresh token reaches a failure, a file other than the
// credential store, or any text this client produces.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/src/clock.h"
#include "base/src/json.h"
#include "desktop/core/src/service/records.h"
#include "desktop/core/src/service/service_error.h"
#include "desktop/core/src/values/language.h"
#include "platform/src/secret_store.h"

namespace orvanta::service {

template <class T>
using ServiceResult = std::expected<T, ServiceError>;

enum class Method : std::uint8_t { Get, Post, Put, Patch, Delete };

// The failure of `send`: the error, and whether the request may have reached
// the service (false for an address refused before sending and for a
// transport failure while connecting; true for every answer outside 200-299,
// a failure after connecting and a body that broke off).
struct SendFailure {
  ServiceError error;
  bool reached = false;
};

struct SignedOut {
  friend bool operator==(const SignedOut&, const SignedOut&) = default;
};
struct AwaitingCode {
  std::string email;
  std::string attempt_id;
  friend bool operator==(const AwaitingCode&, const AwaitingCode&) = default;
};
struct SignedIn {
  std::string email;  // empty when none was remembered
  friend bool operator==(const SignedIn&, const SignedIn&) = default;
};
using SessionState = std::variant<SignedOut, AwaitingCode, SignedIn>;

// The name of the refresh token's entry in the credential store.
inline constexpr std::string_view kRefreshTokenName = "refresh_token";

// "Orvanta {version} · {operating system of the build}".
std::string device_label(std::string_view version);

// Reads an answer's value as T; a value that does not fit is Http
// {"invalid_response", 200}.
template <class T>
ServiceResult<T> decode_answer(const JsonValue& value) {
  auto read = read_answer<T>(value);
  if (!read) return std::unexpected(ServiceError::invalid_response());
  return std::move(*read);
}

class ServiceClient {
 public:
  // Reads account.json from `data_dir` and the refresh token from `secrets`
  // (a failing store counts as no token). Trailing "/" of `service_url` are
  // removed. Never fails. `clock` gives the current time (tests pass a
  // manual one); it must outlive the client.
  ServiceClient(std::filesystem::path data_dir, std::string_view service_url, std::string device,
                std::shared_ptr<platform::SecretStore> secrets, bool allow_http,
                const base::Clock& clock = base::system_clock());
  ~ServiceClient();
  ServiceClient(const ServiceClient&) = delete;
  ServiceClient& operator=(const ServiceClient&) = delete;

  const std::string& base_url() const { return base_url_; }
  const std::string& device() const { return device_; }
  bool allow_http() const { return allow_http_; }

  // ---- requests
  // One request: base_url + path (path begins with "/v1/"). The address must
  // begin with exactly "https://", or "http://" when allow_http is set (and
  // then only towards a loopback host), else Http {"https_required", 0} and
  // nothing is sent. `body` goes as compact JSON with sorted keys. A 2xx
  // answer gives its JSON value (null for an empty or non-JSON body); other
  // statuses are classified by service_error; transport failures give
  // Network. Never retried.
  std::expected<JsonValue, SendFailure> send(Method method, std::string_view path,
                                             std::optional<std::string_view> token,
                                             const std::optional<JsonValue>& body = std::nullopt);

  // `send` with the access token; on Unauthorized the token is refreshed and
  // the request sent once more; a second Unauthorized ends the session.
  ServiceResult<JsonValue> authorized(Method method, std::string_view path,
                                      const std::optional<JsonValue>& body = std::nullopt);

  // ---- state
  SessionState session_state() const;
  bool is_signed_in() const;
  // The e-mail of the current state when not empty, else the remembered one.
  std::optional<std::string> email() const;
  // The account's interface language as last known; none when unknown.
  std::optional<text::Language> language() const;
  // Keeps a new language and, when it changed, rewrites account.json.
  void set_language(std::optional<text::Language> language);
  std::optional<std::string> pending_attempt_id() const;
  // AwaitingCode becomes SignedOut; other states are left alone.
  void cancel_sign_in();

  // ---- sign-in
  // Normalises and checks the address (InvalidEmail without a request), asks
  // for a code, and awaits it. The state changes only on success.
  ServiceResult<void> login(std::string_view email, text::Language language);
  // Verifies the pending attempt; without one, CodeExpired and no request.
  ServiceResult<void> verify_code(std::string_view code);
  // False, without a request, when no attempt is pending or `attempt_id`
  // differs from it; else verifies and gives true.
  ServiceResult<bool> verify_link_code(std::string_view attempt_id, std::string_view code);
  // Keeps the ASCII digits of `code`; unless exactly six remain, InvalidCode
  // {kNotSixDigits} and no request. Success stores the tokens.
  ServiceResult<void> verify(std::string_view attempt_id, std::string_view code);
  // Keeps a new set of tokens: the refresh token goes to the credential store
  // (a failure is remembered for take_vault_error), the state becomes
  // SignedIn and account.json is rewritten. Takes no refresh lock.
  void store_tokens(const Tokens& tokens);
  // Vault once after each failed credential-store write.
  ServiceResult<void> take_vault_error();

  // ---- tokens
  // The access token when more than 60 s of it remain.
  std::optional<std::string> cached_access_token() const;
  // A usable access token, refreshed when needed (one refresh however many
  // threads ask at once). A refresh that failed on the network after it may
  // have reached the service holds further refreshes back for 30 s (Network
  // with the same issue, no request). A refused (Unauthorized,
  // AccountDisabled) or unreadable refresh ends the session.
  ServiceResult<std::string> access_token();

  // Forgets the access token `refused` (the service answered Unauthorized to
  // it), unless another thread has replaced it since; the next access_token
  // then refreshes.
  void forget_access_token(std::string_view refused);

  // ---- ending
  // Tells the service (when a token can be had) and ends the session in
  // every case.
  void logout();
  // clear_session under the refresh lock.
  void end_session();
  // Deletes the stored refresh token (a failure is ignored) and forgets the
  // tokens: SignedOut. The e-mail and the language stay remembered.
  void clear_session();
  // Writes account.json ({"email":..,"locale":..}) whole through a temporary
  // sibling, with the e-mail and language held when it writes; a failure is
  // ignored. While another thread writes it, that thread writes once more
  // for this change instead, so the last change is the one on disk.
  void save_account();

 private:
  struct Access {
    std::string token;
    std::int64_t expires = 0;  // Unix seconds
  };
  struct Backoff {
    NetworkIssue issue = NetworkIssue::Unreachable;
    std::int64_t retry_at = 0;
  };
  struct SessionData {
    std::optional<std::string> email;
    std::optional<Access> access;
    std::optional<std::string> refresh_token;
    SessionState state;
    std::optional<Backoff> refresh_backoff;
    bool vault_failed = false;
    std::optional<text::Language> language;
    // The account whose language `language` is: the e-mail of account.json
    // at start-up, then of each stored set of tokens. Kept apart from
    // `email`, which a code request already replaces.
    std::optional<std::string> language_owner;
    // account.json: a thread is writing it; a change came since its last read.
    bool account_writing = false;
    bool account_unsaved = false;
  };
  class HttpPool;

  std::int64_t now() const;
  ServiceResult<std::string> refresh_locked();

  std::string base_url_;
  std::string device_;
  std::filesystem::path data_dir_;
  std::unique_ptr<HttpPool> http_;
  std::shared_ptr<platform::SecretStore> secrets_;
  mutable std::mutex session_;
  SessionData data_;  // guarded by session_
  std::mutex refresh_lock_;
  bool allow_http_ = false;
  const base::Clock& clock_;
};

}  // namespace orvanta::service
