// The central service's sign-in, tokens and account: e-mail codes ("mailed"
// by keeping them for tests to read), access tokens that expire on the
// service's clock, refresh tokens that are replaced at every refresh.
#include <openssl/rand.h>

#include <array>
#include <cstdio>

#include "base/src/check.h"
#include "testing/src/reference/exchange.h"

namespace orvanta::testing {
namespace reference {
namespace {

using nlohmann::json;

std::string random_code() {
  std::array<std::uint8_t, 6> bytes{};
  ORVANTA_CHECK(RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1);
  std::string code;
  for (std::uint8_t b : bytes) code.push_back(static_cast<char>('0' + b % 10));
  return code;
}

// Unix seconds as "YYYY-MM-DDThh:mm:ss.000000+00:00".
std::string iso_time(std::int64_t seconds) {
  const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const std::int64_t rest = seconds - days * 86400;
  // Civil date from a day count, months counted from March.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[160];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.000000+00:00",
                static_cast<long long>(year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(rest / 3600),
                static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return text;
}

// A string member of an object body, or nothing.
std::optional<std::string> string_member(const json& body, const char* key) {
  if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return std::nullopt;
  return body[key].get<std::string>();
}

// Opens a session for the account and answers its tokens. Called with the
// state's mutex held.
void answer_new_tokens(Exchange& exchange, const Account& account) {
  State& state = exchange.state;
  const std::string refresh_token = State::random_token();
  TokenSession session{account.setup.email, State::random_token(),
                       state.now() + state.sign_in.access_lifetime.count()};
  json tokens = json::object();
  tokens["access_token"] = session.access_token;
  switch (state.sign_in.expiry_form) {
    case SignInSetup::ExpiryForm::text:
      tokens["access_expires_at"] = iso_time(session.access_expires_at);
      break;
    case SignInSetup::ExpiryForm::number:
      tokens["access_expires_at"] = session.access_expires_at;
      break;
    case SignInSetup::ExpiryForm::absent:
      break;
  }
  tokens["refresh_token"] = refresh_token;
  tokens["account"] = account_json(account);
  state.token_sessions.emplace(refresh_token, std::move(session));
  exchange.answer_json(200, tokens);
}

}  // namespace

json account_json(const Account& account) {
  json out = json::object();
  out["id"] = account.id;
  out["email"] = account.setup.email;
  out["name"] = account.setup.name ? json(*account.setup.name) : json(nullptr);
  if (account.setup.locale) out["locale"] = *account.setup.locale;
  return out;
}

Account& account_for(State& state, const std::string& email) {
  auto found = state.accounts.find(email);
  if (found == state.accounts.end()) {
    Account account;
    account.setup.email = email;
    account.id = "account-" + std::to_string(state.next_id++);
    found = state.accounts.emplace(email, std::move(account)).first;
  }
  return found->second;
}

const TokenSession* signed_in_session(Exchange& exchange) {
  State& state = exchange.state;
  if (const auto token = exchange.bearer_token()) {
    for (const auto& [refresh_token, session] : state.token_sessions) {
      if (session.access_token == *token && state.now() < session.access_expires_at) {
        return &session;
      }
    }
  }
  exchange.answer_error(401, "unauthorized");
  return nullptr;
}

void handle_login(Exchange& exchange) {
  auto body = exchange.read_json();
  if (!body) return;
  const auto email = string_member(*body, "email");
  if (!email || !string_member(*body, "locale")) {
    exchange.answer_error(422, "");
    return;
  }
  State& state = exchange.state;
  std::lock_guard lock(state.mutex);
  const Account& account = account_for(state, *email);
  if (account.disabled) {
    exchange.answer_error(403, "account_disabled");
    return;
  }
  const std::string attempt_id = State::random_token();
  const std::string code = random_code();
  state.attempts[attempt_id] =
      SignInAttempt{*email, code, state.now() + state.sign_in.code_lifetime.count(), 0, false};
  state.mailed_codes[*email] = code;
  exchange.answer_json(200, json{{"attempt_id", attempt_id}});
}

void handle_verify(Exchange& exchange) {
  auto body = exchange.read_json();
  if (!body) return;
  json shown = *body;
  if (shown.is_object() && shown.contains("code")) shown["code"] = "<hidden>";
  exchange.record.body = shown.dump();
  const auto attempt_id = string_member(*body, "attempt_id");
  const auto code = string_member(*body, "code");
  if (!attempt_id || !code) {
    exchange.answer_error(422, "");
    return;
  }
  State& state = exchange.state;
  std::lock_guard lock(state.mutex);
  auto found = state.attempts.find(*attempt_id);
  if (found == state.attempts.end() || found->second.used ||
      state.now() >= found->second.expires_at) {
    exchange.answer_error(410, "code_expired");
    return;
  }
  SignInAttempt& attempt = found->second;
  const unsigned allowed = state.sign_in.code_attempts;
  if (attempt.failures >= allowed) {
    exchange.answer_error(429, "too_many_requests");
    return;
  }
  if (*code != attempt.code) {
    ++attempt.failures;
    exchange.answer_json(
        400, json{{"detail", "invalid_code"}, {"attempts_left", allowed - attempt.failures}});
    return;
  }
  const Account& account = account_for(state, attempt.email);
  if (account.disabled) {
    exchange.answer_error(403, "account_disabled");
    return;
  }
  attempt.used = true;
  state.last_device = string_member(*body, "device").value_or("");
  answer_new_tokens(exchange, account);
}

void handle_refresh(Exchange& exchange) {
  auto body = exchange.read_json();
  exchange.record.body = "<hidden>";
  if (!body) return;
  const auto refresh_token = string_member(*body, "refresh_token");
  if (!refresh_token) {
    exchange.answer_error(422, "");
    return;
  }
  State& state = exchange.state;
  std::lock_guard lock(state.mutex);
  auto found = state.token_sessions.find(*refresh_token);
  if (found == state.token_sessions.end()) {
    exchange.answer_error(401, "invalid_refresh_token");
    return;
  }
  const Account& account = account_for(state, found->second.email);
  // Each refresh token is good for one refresh: it is replaced now.
  state.token_sessions.erase(found);
  if (account.disabled) {
    exchange.answer_error(403, "account_disabled");
    return;
  }
  answer_new_tokens(exchange, account);
}

void handle_logout(Exchange& exchange) {
  State& state = exchange.state;
  std::lock_guard lock(state.mutex);
  const TokenSession* session = signed_in_session(exchange);
  if (session == nullptr) return;
  const std::string access_token = session->access_token;
  std::erase_if(state.token_sessions,
                [&](const auto& entry) { return entry.second.access_token == access_token; });
  exchange.answer_raw(204, "", "application/json");
}

}  // namespace reference

void ReferenceService::add_account(AccountSetup setup) {
  std::lock_guard lock(state_->mutex);
  reference::Account& account = reference::account_for(*state_, setup.email);
  account.setup = std::move(setup);
}

void ReferenceService::set_sign_in(SignInSetup setup) {
  std::lock_guard lock(state_->mutex);
  state_->sign_in = setup;
}

std::optional<std::string> ReferenceService::sign_in_code(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->mailed_codes.find(email);
  if (found == state_->mailed_codes.end()) return std::nullopt;
  return found->second;
}

std::string ReferenceService::last_device() const {
  std::lock_guard lock(state_->mutex);
  return state_->last_device;
}

void ReferenceService::revoke_sessions(const std::string& email) {
  std::lock_guard lock(state_->mutex);
  std::erase_if(state_->token_sessions,
                [&](const auto& entry) { return entry.second.email == email; });
}

void ReferenceService::disable_account(const std::string& email, bool disabled) {
  std::lock_guard lock(state_->mutex);
  reference::account_for(*state_, email).disabled = disabled;
}

std::size_t ReferenceService::live_sessions() const {
  std::lock_guard lock(state_->mutex);
  return state_->token_sessions.size();
}

}  // namespace orvanta::testing
