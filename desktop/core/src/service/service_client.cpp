#include "service_client.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "base/src/http_client.h"
#include "base/src/service_request.h"
#include "base/src/url.h"
#include "desktop/core/src/service/field_rules.h"
#include "desktop/core/src/state/workspace_files.h"
#include "platform/src/atomic_file.h"
#include "platform/src/build_target.h"
#include "platform/src/read_file.h"

namespace orvanta::service {
namespace {

using Kind = ServiceError::Kind;

constexpr std::int64_t kRefreshMargin = 60;     // seconds an access token must still hold
constexpr std::int64_t kDefaultLifetime = 840;  // when the service gives no expiry
constexpr std::int64_t kRefreshBackoff = 30;    // after a refresh that may have reached it
constexpr std::size_t kIdleConnections = 8;

const char* method_name(Method method) {
  switch (method) {
    case Method::Get:
      return "GET";
    case Method::Post:
      return "POST";
    case Method::Put:
      return "PUT";
    case Method::Patch:
      return "PATCH";
    case Method::Delete:
      return "DELETE";
  }
  return "GET";
}

std::unexpected<SendFailure> send_failure(ServiceError error, bool reached) {
  return std::unexpected(SendFailure{std::move(error), reached});
}

// The failure of a request that got no usable answer.
SendFailure answer_failure(const base::AnswerFailure& failure) {
  switch (failure.stage) {
    case base::AnswerStage::refused:
      // The client refuses plain HTTP beyond loopback hosts: the same
      // configuration error as a plain address without allow_http.
      return {ServiceError::https_required(), false};
    case base::AnswerStage::no_answer:
      return {network_issue(*failure.failure), failure.reached()};
    case base::AnswerStage::error_status:
      // An error body that passed the size limit is judged by its status
      // alone, like one that is not JSON.
      if (failure.failure && !failure.failure->is<base::AnswerTooLarge>()) {
        return {network_issue(*failure.failure), true};
      }
      return {service_error(failure.status, failure.error), true};
    case base::AnswerStage::body_broken:
      // An answer larger than any record the service sends cannot fit one.
      if (failure.failure && failure.failure->is<base::AnswerTooLarge>()) {
        return {ServiceError::invalid_response(), true};
      }
      return {network_issue(*failure.failure), true};
  }
  return {ServiceError::network(NetworkIssue::Unreachable), true};
}

// The issue a failed refresh holds the next ones back with: one that may
// have reached the service, on the network or with an answer too large to be
// any record (the only failure of `send` told as invalid_response), which a
// refresh sent again at once would most likely meet again. None otherwise.
std::optional<NetworkIssue> backoff_issue(const std::expected<JsonValue, SendFailure>& answer) {
  if (answer || !answer.error().reached) return std::nullopt;
  const ServiceError& error = answer.error().error;
  if (error.kind == Kind::Network) return error.issue;
  if (error == ServiceError::invalid_response()) return NetworkIssue::Unreachable;
  return std::nullopt;
}

struct RememberedAccount {
  std::optional<std::string> email;
  std::optional<text::Language> language;
};

bool has_repeated_keys(const JsonValue& object) {
  const auto& members = object.members();
  for (std::size_t i = 0; i < members.size(); ++i) {
    for (std::size_t j = i + 1; j < members.size(); ++j) {
      if (members[i].first == members[j].first) return true;
    }
  }
  return false;
}

// account.json as written by save_account. A file that cannot be read, is
// not a JSON object, or repeats a key (a local file is never read leniently)
// remembers nothing.
RememberedAccount read_account_file(const std::filesystem::path& path) {
  auto text = platform::read_whole_file(path);
  if (!text) return {};
  auto value = base::parse_json(*text);
  if (!value || value->type() != JsonValue::Type::object || has_repeated_keys(*value)) return {};
  RememberedAccount account;
  if (const JsonValue* email = value->find("email");
      email != nullptr && email->type() == JsonValue::Type::string) {
    account.email = email->text();
  }
  if (const JsonValue* locale = value->find("locale");
      locale != nullptr && locale->type() == JsonValue::Type::string) {
    account.language = text::language_from_code(locale->text());
  }
  return account;
}

std::string account_file_text(const std::optional<std::string>& email,
                              std::optional<text::Language> language) {
  base::JsonWriter writer;
  writer.begin_object().key("email").optional_string(email).key("locale");
  if (language) {
    writer.string(text::language_code(*language));
  } else {
    writer.null();
  }
  return writer.end_object().take();
}

}  // namespace

// Idle connections, so that consecutive requests reuse theirs while any
// number of threads send at once (one HTTP client serves one thread at a
// time).
class ServiceClient::HttpPool {
 public:
  explicit HttpPool(bool allow_http) {
    options_.connect_timeout = std::chrono::seconds(15);
    options_.request_timeout = std::chrono::seconds(60);
    options_.allow_http = allow_http;
  }

  // Nothing when no client could be set up.
  std::optional<base::Result<base::HttpResponse>> send(const base::HttpRequest& request) {
    std::optional<base::HttpClient> client;
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        client.emplace(std::move(idle_.back()));
        idle_.pop_back();
      }
    }
    if (!client) {
      auto created = base::HttpClient::create(options_);
      if (!created) return std::nullopt;
      client.emplace(std::move(*created));
    }
    auto result = client->send(request);
    std::lock_guard lock(mutex_);
    if (idle_.size() < kIdleConnections) idle_.push_back(std::move(*client));
    return result;
  }

 private:
  base::HttpClientOptions options_;
  std::mutex mutex_;
  std::vector<base::HttpClient> idle_;
};

std::string device_label(std::string_view version) {
  return "Orvanta " + std::string(version) + " \u00B7 " +
         std::string(platform::target_os_display_name());
}

ServiceClient::ServiceClient(std::filesystem::path data_dir, std::string_view service_url,
                             std::string device, std::shared_ptr<platform::SecretStore> secrets,
                             bool allow_http, const base::Clock& clock)
    : base_url_(base::trim_trailing_slashes(service_url)),
      device_(std::move(device)),
      data_dir_(std::move(data_dir)),
      http_(std::make_unique<HttpPool>(allow_http)),
      secrets_(std::move(secrets)),
      allow_http_(allow_http),
      clock_(clock) {
  RememberedAccount remembered = read_account_file(data_dir_ / state::kAccountFile);
  data_.email = std::move(remembered.email);
  data_.language = remembered.language;
  data_.language_owner = data_.email;
  if (secrets_) {
    auto stored = secrets_->get(kRefreshTokenName);
    if (stored && *stored) {
      data_.refresh_token = std::move(**stored);
      data_.state = SignedIn{data_.email.value_or("")};
    }
  }
}

ServiceClient::~ServiceClient() = default;

std::int64_t ServiceClient::now() const {
  return std::max<std::int64_t>(0, base::unix_seconds(clock_.now()));
}

// ---- requests

std::expected<JsonValue, SendFailure> ServiceClient::send(Method method, std::string_view path,
                                                          std::optional<std::string_view> token,
                                                          const std::optional<JsonValue>& body) {
  std::string url = base_url_ + std::string(path);
  auto parsed = base::parse_url(url);
  if (!parsed) return send_failure(ServiceError::invalid_service_url(), false);
  // An id of "." or ".." in the path is no id.
  if (parsed->has_dot_segment) return send_failure(ServiceError::http("invalid_id", 0), false);
  if (!base::has_allowed_scheme(url, allow_http_)) {
    return send_failure(ServiceError::https_required(), false);
  }
  // A token that cannot travel in a header is no usable token.
  if (token && !base::header_text(*token)) {
    return send_failure(ServiceError::of(Kind::Unauthorized), false);
  }
  std::optional<std::string> body_text;
  if (body) body_text = base::to_json(*body);
  base::HttpRequest request =
      base::service_request(method_name(method), std::move(url),
                            body_text ? std::optional<std::string_view>(*body_text) : std::nullopt);
  if (token) request = base::with_bearer(std::move(request), *token);
  auto sent = http_->send(request);
  if (!sent) return send_failure(ServiceError::network(NetworkIssue::Unreachable), false);
  auto judged = base::judge_answer(std::move(*sent));
  if (!judged) return std::unexpected(answer_failure(judged.error()));
  return base::answer_value(judged->body);
}

ServiceResult<JsonValue> ServiceClient::authorized(Method method, std::string_view path,
                                                   const std::optional<JsonValue>& body) {
  auto token = access_token();
  if (!token) return std::unexpected(std::move(token.error()));
  auto answer = send(method, path, *token, body);
  if (answer) return std::move(*answer);
  if (answer.error().error.kind != Kind::Unauthorized) {
    return std::unexpected(std::move(answer.error().error));
  }
  forget_access_token(*token);
  token = access_token();
  if (!token) return std::unexpected(std::move(token.error()));
  answer = send(method, path, *token, body);
  if (answer) return std::move(*answer);
  if (answer.error().error.kind == Kind::Unauthorized) end_session();
  return std::unexpected(std::move(answer.error().error));
}

// ---- state

SessionState ServiceClient::session_state() const {
  std::lock_guard lock(session_);
  return data_.state;
}

bool ServiceClient::is_signed_in() const {
  std::lock_guard lock(session_);
  return std::holds_alternative<SignedIn>(data_.state);
}

std::optional<std::string> ServiceClient::email() const {
  std::lock_guard lock(session_);
  if (const auto* awaiting = std::get_if<AwaitingCode>(&data_.state);
      awaiting != nullptr && !awaiting->email.empty()) {
    return awaiting->email;
  }
  if (const auto* signed_in = std::get_if<SignedIn>(&data_.state);
      signed_in != nullptr && !signed_in->email.empty()) {
    return signed_in->email;
  }
  return data_.email;
}

std::optional<text::Language> ServiceClient::language() const {
  std::lock_guard lock(session_);
  return data_.language;
}

void ServiceClient::set_language(std::optional<text::Language> language) {
  {
    std::lock_guard lock(session_);
    if (data_.language == language) return;
    data_.language = language;
  }
  save_account();
}

std::optional<std::string> ServiceClient::pending_attempt_id() const {
  std::lock_guard lock(session_);
  if (const auto* awaiting = std::get_if<AwaitingCode>(&data_.state)) return awaiting->attempt_id;
  return std::nullopt;
}

void ServiceClient::cancel_sign_in() {
  std::lock_guard lock(session_);
  if (std::holds_alternative<AwaitingCode>(data_.state)) data_.state = SignedOut{};
}

// ---- sign-in

ServiceResult<void> ServiceClient::login(std::string_view email, text::Language language) {
  std::string address = normalize_email(email);
  if (!is_valid_email(address)) return std::unexpected(ServiceError::of(Kind::InvalidEmail));
  auto answer =
      send(Method::Post, "/v1/auth/login", std::nullopt,
           JsonValue::object({{"email", address}, {"locale", text::language_code(language)}}));
  if (!answer) return std::unexpected(std::move(answer.error().error));
  auto attempt = decode_answer<Attempt>(*answer);
  if (!attempt) return std::unexpected(std::move(attempt.error()));
  std::lock_guard lock(session_);
  data_.email = address;
  data_.state = AwaitingCode{std::move(address), std::move(attempt->attempt_id)};
  return {};
}

ServiceResult<void> ServiceClient::verify_code(std::string_view code) {
  auto attempt = pending_attempt_id();
  if (!attempt) return std::unexpected(ServiceError::of(Kind::CodeExpired));
  return verify(*attempt, code);
}

ServiceResult<bool> ServiceClient::verify_link_code(std::string_view attempt_id,
                                                    std::string_view code) {
  auto pending = pending_attempt_id();
  if (!pending || *pending != attempt_id) return false;
  auto verified = verify(*pending, code);
  if (!verified) return std::unexpected(std::move(verified.error()));
  return true;
}

ServiceResult<void> ServiceClient::verify(std::string_view attempt_id, std::string_view code) {
  const std::string digits = digits_only(code);
  if (digits.size() != 6) {
    return std::unexpected(ServiceError::invalid_code(ServiceError::kNotSixDigits));
  }
  auto answer =
      send(Method::Post, "/v1/auth/verify", std::nullopt,
           JsonValue::object(
               {{"attempt_id", std::string(attempt_id)}, {"code", digits}, {"device", device_}}));
  if (!answer) return std::unexpected(std::move(answer.error().error));
  auto tokens = decode_answer<Tokens>(*answer);
  if (!tokens) return std::unexpected(std::move(tokens.error()));
  // Under the refresh lock, so that a refresh or a sign-out running now can
  // neither overwrite these tokens with older ones nor leave a revoked one
  // in the credential store.
  std::lock_guard refresh(refresh_lock_);
  store_tokens(*tokens);
  return {};
}

void ServiceClient::store_tokens(const Tokens& tokens) {
  const std::string account_email = normalize_email(tokens.account.email);
  const bool vault_failed = !secrets_ || !secrets_->set(kRefreshTokenName, tokens.refresh_token);
  const std::int64_t expires =
      parse_timestamp(tokens.access_expires_at).value_or(now() + kDefaultLifetime);
  {
    std::lock_guard lock(session_);
    data_.access = Access{tokens.access_token, expires};
    data_.refresh_token = tokens.refresh_token;
    const std::optional<text::Language> profile_language =
        tokens.account.locale ? std::optional(text::parse_language(*tokens.account.locale))
                              : std::nullopt;
    if (data_.language_owner != account_email || profile_language) {
      data_.language = profile_language;
    }
    data_.language_owner = account_email;
    data_.email = account_email;
    data_.state = SignedIn{account_email};
    if (vault_failed) data_.vault_failed = true;
  }
  save_account();
}

ServiceResult<void> ServiceClient::take_vault_error() {
  std::lock_guard lock(session_);
  if (!std::exchange(data_.vault_failed, false)) return {};
  return std::unexpected(ServiceError::of(Kind::Vault));
}

// ---- tokens

std::optional<std::string> ServiceClient::cached_access_token() const {
  const std::int64_t at = now();
  std::lock_guard lock(session_);
  // `at` is never negative, so an expiry after it leaves a difference that
  // fits; an expiry at or before it (however far back) means refresh.
  if (data_.access && data_.access->expires > at && data_.access->expires - at > kRefreshMargin) {
    return data_.access->token;
  }
  return std::nullopt;
}

ServiceResult<std::string> ServiceClient::access_token() {
  if (auto cached = cached_access_token()) return std::move(*cached);
  std::lock_guard refresh(refresh_lock_);
  // Another thread may have refreshed while this one waited.
  if (auto cached = cached_access_token()) return std::move(*cached);
  return refresh_locked();
}

ServiceResult<std::string> ServiceClient::refresh_locked() {
  std::string refresh_token;
  {
    std::lock_guard lock(session_);
    if (!data_.refresh_token) return std::unexpected(ServiceError::of(Kind::Unauthorized));
    refresh_token = *data_.refresh_token;
    if (data_.refresh_backoff && now() < data_.refresh_backoff->retry_at) {
      return std::unexpected(ServiceError::network(data_.refresh_backoff->issue));
    }
  }
  auto answer = send(Method::Post, "/v1/auth/refresh", std::nullopt,
                     JsonValue::object({{"refresh_token", std::move(refresh_token)}}));
  {
    std::lock_guard lock(session_);
    if (auto issue = backoff_issue(answer)) {
      data_.refresh_backoff = Backoff{*issue, now() + kRefreshBackoff};
    } else {
      data_.refresh_backoff.reset();
    }
  }
  if (!answer) {
    ServiceError error = std::move(answer.error().error);
    if (error.kind == Kind::Unauthorized || error.kind == Kind::AccountDisabled) clear_session();
    return std::unexpected(std::move(error));
  }
  auto tokens = decode_answer<Tokens>(*answer);
  if (!tokens) {
    clear_session();
    return std::unexpected(ServiceError::of(Kind::Unauthorized));
  }
  store_tokens(*tokens);
  return std::move(tokens->access_token);
}

// ---- ending

void ServiceClient::logout() {
  if (auto token = access_token()) {
    (void)send(Method::Post, "/v1/auth/logout", *token);
  }
  end_session();
}

void ServiceClient::forget_access_token(std::string_view refused) {
  std::lock_guard lock(session_);
  if (data_.access && data_.access->token == refused) data_.access.reset();
}

void ServiceClient::end_session() {
  std::lock_guard refresh(refresh_lock_);
  clear_session();
}

void ServiceClient::clear_session() {
  if (secrets_) (void)secrets_->remove(kRefreshTokenName);
  std::lock_guard lock(session_);
  data_.access.reset();
  data_.refresh_token.reset();
  data_.state = SignedOut{};
}

void ServiceClient::save_account() {
  {
    std::lock_guard lock(session_);
    data_.account_unsaved = true;
    if (data_.account_writing) return;  // that writer takes this change too
    data_.account_writing = true;
  }
  for (;;) {
    std::optional<std::string> email;
    std::optional<text::Language> language;
    {
      std::lock_guard lock(session_);
      if (!data_.account_unsaved) {
        data_.account_writing = false;
        return;
      }
      data_.account_unsaved = false;
      email = data_.email;
      language = data_.language;
    }
    // A failed write leaves the previous file whole; the state in memory is
    // what counts for this run.
    (void)platform::write_file_atomically(data_dir_ / state::kAccountFile,
                                          account_file_text(email, language),
                                          platform::Durability::unsynced);
  }
}

}  // namespace orvanta::service
