// The frame of the central service's authorised calls.
#include "testing/src/reference/central_directory.h"

namespace orvanta::testing::reference {

std::optional<std::string> CentralCall::role_in(const std::string& organization) const {
  auto found = directory.organizations.find(organization);
  if (found == directory.organizations.end()) return std::nullopt;
  auto role = found->second.roles.find(account.id);
  if (role == found->second.roles.end()) return std::nullopt;
  return role->second;
}

bool CentralCall::member_of(const std::string& organization) {
  if (role_in(organization)) return true;
  refuse(403, "no_access");
  return false;
}

bool CentralCall::admin_of(const std::string& organization) {
  auto role = role_in(organization);
  if (!role) {
    refuse(403, "no_access");
    return false;
  }
  if (*role != "admin") {
    refuse(403, "not_admin");
    return false;
  }
  return true;
}

std::optional<std::string> CentralCall::text(const char* key) {
  if (!body.is_object() || !body.contains(key) || !body[key].is_string()) {
    refuse(422, "invalid_request");
    return std::nullopt;
  }
  return body[key].get<std::string>();
}

void central_call(Exchange& exchange, const std::function<void(CentralCall&)>& serve) {
  auto text = exchange.read_body();
  if (!text) return;
  nlohmann::json body;  // null without a body
  if (!text->empty()) {
    exchange.record.body = *text;
    body = nlohmann::json::parse(*text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      exchange.answer_error(400, "invalid_json");
      return;
    }
  }
  std::lock_guard lock(exchange.state.mutex);
  Directory& directory = exchange.state.directory;
  auto token = exchange.bearer_token();
  auto holder = token ? directory.tokens.find(*token) : directory.tokens.end();
  if (holder == directory.tokens.end()) {
    exchange.answer_error(401, "unauthorized");
    return;
  }
  CentralCall call{exchange, directory, directory.accounts.at(holder->second), body};
  serve(call);
}

nlohmann::json organization_ref(const Directory& directory, const std::string& id) {
  return {{"id", id}, {"name", directory.organizations.at(id).name}};
}

nlohmann::json optional_json(const std::optional<std::string>& text) {
  if (text) return *text;
  return nullptr;
}

}  // namespace orvanta::testing::reference
