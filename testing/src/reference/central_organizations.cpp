// The central service's account calls: the signed-in account, organisations,
// their members and invitations to join them.
#include <httplib.h>

#include "testing/src/reference/central_directory.h"

namespace orvanta::testing {

namespace reference {

namespace {

constexpr std::int64_t kInvitationLifetime = 7 * 24 * 3600;

bool is_role(const std::string& role) { return role == "admin" || role == "member"; }

bool is_locale(const std::string& locale) {
  return locale == "fr" || locale == "en" || locale == "es" || locale == "de";
}

std::size_t admin_count(const DirOrganization& organization) {
  std::size_t n = 0;
  for (const auto& [account, role] : organization.roles) n += role == "admin" ? 1 : 0;
  return n;
}

nlohmann::json me_json(State& state, const Account& account) {
  const Directory& directory = state.directory;
  nlohmann::json organizations = nlohmann::json::array();
  for (const auto& [id, organization] : directory.organizations) {
    auto role = organization.roles.find(account.setup.email);
    if (role == organization.roles.end()) continue;
    organizations.push_back({{"id", id},
                             {"name", organization.name},
                             {"kind", organization.shared ? "shared" : "personal"},
                             {"role", role->second}});
  }
  nlohmann::json pending = nlohmann::json::array();
  for (const auto& [id, invitation] : directory.invitations) {
    if (invitation.email != account.setup.email || invitation.expires_at <= state.now()) continue;
    const Account& by = account_for(state, invitation.invited_by);
    pending.push_back(
        {{"id", id},
         {"organization", organization_ref(directory, invitation.organization)},
         {"invited_by", {{"name", optional_json(by.setup.name)}, {"email", by.setup.email}}}});
  }
  return {{"account", account_json(account)},
          {"organizations", organizations},
          {"pending_member_invitations", pending}};
}

nlohmann::json members_json(State& state, const DirOrganization& organization) {
  const Directory& directory = state.directory;
  nlohmann::json members = nlohmann::json::array();
  for (const auto& [email, role] : organization.roles) {
    members.push_back(
        {{"account_id", account_for(state, email).id}, {"email", email}, {"role", role}});
  }
  nlohmann::json invitations = nlohmann::json::array();
  for (const auto& [id, invitation] : directory.invitations) {
    if (invitation.organization != organization.id) continue;
    invitations.push_back({{"id", id},
                           {"email", invitation.email},
                           {"role", invitation.role},
                           {"expires_at", invitation.expires_at}});
  }
  return {{"members", members}, {"invitations", invitations}};
}

const Account* account_with_id(const State& state, const std::string& id) {
  for (const auto& [email, account] : state.accounts) {
    if (account.id == id) return &account;
  }
  return nullptr;
}

// Answers 404 and gives nothing when the organisation is unknown.
DirOrganization* find_organization(CentralCall& call, const std::string& id) {
  auto found = call.directory.organizations.find(id);
  if (found == call.directory.organizations.end()) {
    call.refuse(404, "organization_not_found");
    return nullptr;
  }
  return &found->second;
}

// The last admin may neither go nor become a member while others remain.
bool keeps_an_admin(CentralCall& call, const DirOrganization& organization,
                    const std::string& account) {
  const auto role = organization.roles.find(account);
  if (role != organization.roles.end() && role->second == "admin" &&
      admin_count(organization) == 1 && organization.roles.size() > 1) {
    call.refuse(409, "last_admin");
    return false;
  }
  return true;
}

}  // namespace

void handle_me(Exchange& exchange) {
  central_call(exchange, [](CentralCall& call) {
    Account& account = call.account;
    if (call.exchange.request.method == "PATCH") {
      if (call.body.contains("locale")) {
        const auto& locale = call.body["locale"];
        if (!locale.is_string() || !is_locale(locale.get<std::string>())) {
          call.refuse(422, "");
          return;
        }
        account.setup.locale = locale.get<std::string>();
      }
      if (call.body.contains("name")) {
        auto name = call.text("name");
        if (!name) return;
        account.setup.name = *name;
      }
    }
    call.answer(200, me_json(call.exchange.state, account));
  });
}

void handle_organizations(Exchange& exchange) {
  central_call(exchange, [](CentralCall& call) {
    const std::string& path = call.exchange.request.path;
    if (path == "/v1/organizations") {  // POST: a new shared organisation
      auto name = call.text("name");
      if (!name) return;
      if (name->empty()) return call.refuse(422, "invalid_name");
      DirOrganization organization{call.directory.new_id("org"), *name, true, {}};
      organization.roles[call.account.setup.email] = "admin";
      const std::string id = organization.id;
      call.directory.organizations[id] = std::move(organization);
      return call.answer(201, organization_ref(call.directory, id));
    }
    DirOrganization* organization = find_organization(call, call.exchange.captures[0]);
    if (organization == nullptr) return;
    if (path.ends_with("/leave")) {
      if (!call.member_of(organization->id)) return;
      if (!organization->shared) return call.refuse(409, "personal_organization");
      if (!keeps_an_admin(call, *organization, call.account.setup.email)) return;
      organization->roles.erase(call.account.setup.email);
      return call.done();
    }
    // PATCH: rename.
    if (!call.admin_of(organization->id)) return;
    auto name = call.text("name");
    if (!name) return;
    if (name->empty()) return call.refuse(422, "invalid_name");
    organization->name = *name;
    call.done();
  });
}

// GET and POST .../members, PATCH and DELETE .../members/{account},
// DELETE .../invitations/{id}.
void handle_members(Exchange& exchange) {
  central_call(exchange, [](CentralCall& call) {
    const auto& captures = call.exchange.captures;
    const std::string& method = call.exchange.request.method;
    const std::string& kind = captures[1];    // "members" or "invitations"
    const std::string& target = captures[2];  // the account or invitation; may be empty
    const bool on_list = method == "GET" || method == "POST";
    if ((kind == "invitations" && method != "DELETE") || on_list != target.empty()) {
      return call.refuse(404, "not_found");
    }
    DirOrganization* organization = find_organization(call, captures[0]);
    if (organization == nullptr) return;
    if (method == "GET") {
      if (!call.member_of(organization->id)) return;
      return call.answer(200, members_json(call.exchange.state, *organization));
    }
    if (!call.admin_of(organization->id)) return;
    if (!organization->shared) return call.refuse(409, "personal_organization");
    if (kind == "invitations") {
      auto found = call.directory.invitations.find(target);
      if (found == call.directory.invitations.end() ||
          found->second.organization != organization->id) {
        return call.refuse(404, "invitation_not_found");
      }
      call.directory.invitations.erase(found);
      return call.done();
    }
    if (method == "POST") {
      auto email = call.text("email");
      auto role = email ? call.text("role") : std::nullopt;
      if (!role) return;
      if (!is_role(*role)) return call.refuse(422, "invalid_role");
      if (email->find('@') == std::string::npos) return call.refuse(422, "invalid_email");
      if (organization->roles.contains(*email)) return call.refuse(409, "already_member");
      // A new invitation replaces an open one for the same address.
      std::erase_if(call.directory.invitations, [&](const auto& entry) {
        return entry.second.organization == organization->id && entry.second.email == *email;
      });
      MemberInvite invitation{call.directory.new_id("invitation"),
                              organization->id,
                              *email,
                              *role,
                              call.account.setup.email,
                              call.exchange.state.now() + kInvitationLifetime};
      const std::string id = invitation.id;
      call.directory.invitations[id] = std::move(invitation);
      return call.answer(201, {{"id", id}});
    }
    const Account* target_account = account_with_id(call.exchange.state, target);
    auto member = target_account != nullptr ? organization->roles.find(target_account->setup.email)
                                            : organization->roles.end();
    if (member == organization->roles.end()) return call.refuse(404, "member_not_found");
    if (method == "DELETE") {
      if (!keeps_an_admin(call, *organization, member->first)) return;
      organization->roles.erase(member);
      return call.done();
    }
    auto role = call.text("role");  // PATCH
    if (!role) return;
    if (!is_role(*role)) return call.refuse(422, "invalid_role");
    if (*role != "admin" && member->second == "admin" && admin_count(*organization) == 1) {
      return call.refuse(409, "last_admin");
    }
    member->second = *role;
    call.done();
  });
}

void handle_accept_invitation(Exchange& exchange) {
  central_call(exchange, [](CentralCall& call) {
    auto found = call.directory.invitations.find(call.exchange.captures[0]);
    if (found == call.directory.invitations.end() ||
        found->second.email != call.account.setup.email) {
      return call.refuse(404, "invitation_not_found");
    }
    const MemberInvite invitation = found->second;
    if (invitation.expires_at <= call.exchange.state.now()) {
      return call.refuse(410, "invitation_expired");
    }
    DirOrganization& organization = call.directory.organizations.at(invitation.organization);
    if (organization.roles.contains(call.account.setup.email))
      return call.refuse(409, "already_member");
    organization.roles[call.account.setup.email] = invitation.role;
    call.directory.invitations.erase(found);
    call.done();
  });
}

}  // namespace reference

std::string ReferenceService::account_id(const std::string& email) {
  std::lock_guard lock(state_->mutex);
  return reference::account_for(*state_, email).id;
}

std::string ReferenceService::personal_organization(const std::string& email) {
  std::lock_guard lock(state_->mutex);
  return reference::personal_organization(state_->directory, reference::account_for(*state_, email))
      .id;
}

std::string ReferenceService::add_organization(std::string name, const std::string& admin_email) {
  std::lock_guard lock(state_->mutex);
  reference::Directory& directory = state_->directory;
  reference::DirOrganization organization{directory.new_id("org"), std::move(name), true, {}};
  organization.roles[admin_email] = "admin";
  const std::string id = organization.id;
  directory.organizations[id] = std::move(organization);
  return id;
}

void ReferenceService::add_member(const std::string& organization_id, const std::string& email,
                                  std::string role) {
  std::lock_guard lock(state_->mutex);
  state_->directory.organizations.at(organization_id).roles[email] = std::move(role);
}

std::string ReferenceService::invite_member(const std::string& organization_id, std::string email,
                                            std::string role, const std::string& invited_by_email,
                                            std::optional<std::int64_t> expires_at) {
  std::lock_guard lock(state_->mutex);
  reference::Directory& directory = state_->directory;
  reference::MemberInvite invitation{
      directory.new_id("invitation"),
      organization_id,
      std::move(email),
      std::move(role),
      invited_by_email,
      expires_at.value_or(state_->now() + reference::kInvitationLifetime)};
  const std::string id = invitation.id;
  directory.invitations[id] = std::move(invitation);
  return id;
}

std::map<std::string, std::string> ReferenceService::organization_roles(
    const std::string& organization_id) const {
  std::lock_guard lock(state_->mutex);
  const auto found = state_->directory.organizations.find(organization_id);
  if (found == state_->directory.organizations.end()) return {};
  return found->second.roles;
}

}  // namespace orvanta::testing
