// The frame of the central service's authorised calls.
#include "testing/src/reference/central_directory.h"

namespace orvanta::testing::reference {

std::optional<std::string> CentralCall::role_in(const std::string& organization) const {
  auto found = directory.organizations.find(organization);
  if (found == directory.organizations.end()) return std::nullopt;
  auto role = found->second.roles.find(account.setup.email);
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
  const TokenSession* session = signed_in_session(exchange);
  if (session == nullptr) return;
  Account& account = account_for(exchange.state, session->email);
  Directory& directory = exchange.state.directory;
  personal_organization(directory, account);
  CentralCall call{exchange, directory, account, body};
  serve(call);
}

nlohmann::json organization_ref(const Directory& directory, const std::string& id) {
  return {{"id", id}, {"name", directory.organizations.at(id).name}};
}

DirOrganization& personal_organization(Directory& directory, const Account& account) {
  const std::string id = "org-" + account.id;
  auto [found, added] = directory.organizations.try_emplace(id);
  if (added) {
    found->second.id = id;
    found->second.name = account.setup.name.value_or(account.setup.email);
    found->second.roles[account.setup.email] = "admin";
  }
  return found->second;
}

nlohmann::json optional_json(const std::optional<std::string>& text) {
  if (text) return *text;
  return nullptr;
}

}  // namespace orvanta::testing::reference
