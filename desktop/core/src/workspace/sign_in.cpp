#include <utility>

#include "base/src/ascii.h"
#include "base/src/unicode.h"
#include "desktop/core/src/service/field_rules.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/workspace/ids.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

namespace {

constexpr std::string_view kLoginLink = "orvanta://login";
constexpr std::string_view kOpenLink = "orvanta://open";

bool is_attempt(std::string_view attempt) {
  if (attempt.empty() || attempt.size() > 128) return false;
  for (const char c : attempt) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

bool is_code(std::string_view code) {
  if (code.size() != 6) return false;
  for (const char c : code) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Calls `piece(key, value)` for every '&'-separated piece of `query` that
// holds a '='; `piece` answers false to stop.
template <class Piece>
void for_each_query_piece(std::string_view query, Piece piece) {
  while (true) {
    const auto amp = query.find('&');
    const auto part = query.substr(0, amp);
    if (const auto eq = part.find('='); eq != std::string_view::npos) {
      if (!piece(part.substr(0, eq), part.substr(eq + 1))) return;
    }
    if (amp == std::string_view::npos) return;
    query.remove_prefix(amp + 1);
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: '+' is a space, "%XY" one byte; a '%' without two hex
// digits after it fails the whole value.
std::optional<std::string> form_decode(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      if (i + 2 >= value.size()) return std::nullopt;
      const int hi = hex_value(value[i + 1]);
      const int lo = hex_value(value[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The valid address of the first "email" piece of the link's query.
std::optional<std::string> link_email_of(std::string_view link) {
  const auto question = link.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::optional<std::string_view> raw;
  for_each_query_piece(link.substr(question + 1), [&](std::string_view key, std::string_view value) {
    if (key != "email") return true;
    raw = value;
    return false;
  });
  if (!raw) return std::nullopt;
  auto decoded = form_decode(*raw);
  if (!decoded || !base::is_valid_utf8(*decoded)) return std::nullopt;
  auto email = base::ascii_lower(*decoded);
  if (!service::is_valid_email(email)) return std::nullopt;
  return email;
}

bool is_open_link(std::string_view link) {
  const auto head = link.substr(0, link.find('?'));
  return head == kOpenLink || (head.size() == kOpenLink.size() + 1 &&
                               head.starts_with(kOpenLink) && head.back() == '/');
}

}  // namespace

// ---- actions

void Workspace::sign_in(const std::string& email) {
  if (sign_in_busy_ || client_->is_signed_in()) return;
  sign_in_error_.reset();
  attempts_left_.reset();
  sign_in_busy_ = true;
  link_email_.reset();
  start_job([handles = job_handles(), email, locale = system_language()]() mutable {
    run_sign_in_job(std::move(handles), std::move(email), locale);
  });
}

void Workspace::verify_code(const std::string& code) {
  if (sign_in_busy_ || !client_->pending_attempt_id()) return;
  sign_in_busy_ = true;
  start_job([handles = job_handles(), code]() mutable {
    run_verify_code_job(std::move(handles), std::move(code));
  });
}

void Workspace::restart_sign_in() {
  if (sign_in_busy_) return;
  client_->cancel_sign_in();
  sign_in_error_.reset();
  attempts_left_.reset();
}

void Workspace::sign_out() {
  if (!client_->is_signed_in()) return;
  sign_in_error_.reset();
  attempts_left_.reset();
  sign_in_busy_ = true;
  screen_ = ScreenState::of(ScreenState::Kind::SignIn);
  set_language(system_language());
  next_sign_in_generation();
  start_job([handles = job_handles()]() mutable { run_sign_out_job(std::move(handles)); });
}

std::optional<std::string> Workspace::strip_link_prefix(std::string_view link,
                                                         std::string_view prefix) {
  link = link.substr(0, link.find('?'));
  if (!link.starts_with(prefix)) return std::nullopt;
  auto rest = link.substr(prefix.size());
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  auto id = base::ascii_lower(rest);
  if (!is_lowercase_uuid(id)) return std::nullopt;
  return id;
}

std::optional<std::pair<std::string, std::string>> Workspace::parse_login_link(
    std::string_view link) {
  if (!link.starts_with(kLoginLink)) return std::nullopt;
  auto rest = link.substr(kLoginLink.size());
  if (rest.starts_with('/')) rest.remove_prefix(1);
  if (!rest.starts_with('?')) return std::nullopt;
  std::optional<std::string_view> code;
  std::optional<std::string_view> attempt;
  for_each_query_piece(rest.substr(1), [&](std::string_view key, std::string_view value) {
    if (key == "code") code = value;
    if (key == "attempt") attempt = value;
    return true;
  });
  if (!code || !attempt || !is_attempt(*attempt) || !is_code(*code)) return std::nullopt;
  return std::pair{std::string(*code), std::string(*attempt)};
}

void Workspace::handle_deep_link(std::string_view raw) {
  const auto link = base::trim_white_space(raw);
  const auto authorization = strip_link_prefix(link, "orvanta://authorization/");
  const auto delivery = authorization ? std::nullopt : strip_link_prefix(link, "orvanta://delivery/");
  const auto download =
      authorization || delivery ? std::nullopt : strip_link_prefix(link, "orvanta://download/");
  const auto login = authorization || delivery || download ? std::nullopt : parse_login_link(link);
  const bool open = !authorization && !delivery && !download && !login && is_open_link(link);
  if (!authorization && !delivery && !download && !login && !open) return;

  const bool signed_in = client_->is_signed_in();
  if (!signed_in) {
    if (auto email = link_email_of(link)) link_email_ = std::move(*email);
  }

  if (authorization) {
    if (signed_in) {
      new_upload(*authorization);
    } else {
      pending_authorization_link_ = *authorization;
    }
  } else if (download) {
    if (signed_in) {
      open_download(*download);
    } else {
      pending_download_link_ = *download;
    }
  } else if (delivery) {
    if (signed_in) {
      open_delivery(*delivery);
    } else {
      pending_delivery_link_ = *delivery;
    }
  } else if (login) {
    const auto pending = client_->pending_attempt_id();
    if (sign_in_busy_ || !pending || *pending != login->second) return;
    sign_in_busy_ = true;
    start_job([handles = job_handles(), code = std::move(login->first),
               attempt = std::move(login->second)]() mutable {
      run_link_verify_job(std::move(handles), std::move(attempt), std::move(code));
    });
  }
}

// ---- results

void Workspace::apply_sign_in_result(const CallResult<void>& result) {
  sign_in_busy_ = false;
  if (!result) {
    const auto& error = result.error();
    if (error.kind == service::ServiceError::Kind::InvalidCode) {
      attempts_left_ = error.attempts_left == service::ServiceError::kNotSixDigits
                           ? std::nullopt
                           : std::optional<std::uint32_t>(error.attempts_left);
    }
    auto text = text::service_error_text(error);
    sign_in_error_ = text;
    if (client_->is_signed_in()) {
      list_notice_ = Notice{NoticeTone::warning, std::move(text)};
      screen_ = ScreenState::of(ScreenState::Kind::List);
      refresh();
    }
    return;
  }
  sign_in_error_.reset();
  attempts_left_.reset();
  if (!client_->is_signed_in()) return;
  link_email_.reset();
  next_sign_in_generation();
  account_state_ = AccountState{};
  clear_account_data();
  signed_in_this_run_ = true;
  screen_ = ScreenState::of(ScreenState::Kind::List);
  refresh();
}

void Workspace::apply(CodeRequested&& m) { apply_sign_in_result(m.result); }

void Workspace::apply(CodeVerified&& m) { apply_sign_in_result(m.result); }

void Workspace::apply(SignedOut&&) {
  set_language(system_language());
  sign_in_error_.reset();
  attempts_left_.reset();
  sign_in_busy_ = false;
  account_state_ = AccountState{};
  clear_account_data();
  pending_delivery_link_.reset();
  pending_authorization_link_.reset();
  pending_download_link_.reset();
}

}  // namespace orvanta::workspace
