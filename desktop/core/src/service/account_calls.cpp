#include "account_calls.h"

#include "desktop/core/src/service/call_frame.h"
#include "desktop/core/src/service/field_rules.h"

namespace orvanta::service {
namespace {

constexpr std::string_view kOrganizations = "/v1/organizations/";

JsonValue name_body(std::string_view name) { return JsonValue::object({{"name", trimmed(name)}}); }

std::string member_path(std::string_view organization_id, std::string_view account_id) {
  return path_with(kOrganizations, organization_id, "/members/") + base::path_segment(account_id);
}

}  // namespace

ServiceResult<Me> me(ServiceClient& client) { return call_for<Me>(client, Method::Get, "/v1/me"); }

ServiceResult<void> rename(ServiceClient& client, std::string_view name) {
  return call(client, Method::Patch, "/v1/me", name_body(name));
}

ServiceResult<void> save_language(ServiceClient& client, text::Language language) {
  auto saved = call(client, Method::Patch, "/v1/me",
                    JsonValue::object({{"locale", text::language_code(language)}}));
  if (!saved) {
    // The service answers an unknown locale 422 without a code of its own.
    if (saved.error().kind == ServiceError::Kind::InvalidEmail) {
      return std::unexpected(ServiceError::of(ServiceError::Kind::InvalidLocale));
    }
    return saved;
  }
  client.set_language(language);
  return {};
}

ServiceResult<void> create_organization(ServiceClient& client, std::string_view name) {
  return call(client, Method::Post, "/v1/organizations", name_body(name));
}

ServiceResult<void> rename_organization(ServiceClient& client, std::string_view organization_id,
                                        std::string_view name) {
  return call(client, Method::Patch, path_with(kOrganizations, organization_id), name_body(name));
}

ServiceResult<Members> list_members(ServiceClient& client, std::string_view organization_id) {
  return call_for<Members>(client, Method::Get,
                           path_with(kOrganizations, organization_id, "/members"));
}

ServiceResult<void> invite_member(ServiceClient& client, std::string_view organization_id,
                                  std::string_view email, std::string_view role) {
  const std::string address = normalize_email(email);
  if (!is_valid_email(address)) {
    return std::unexpected(ServiceError::of(ServiceError::Kind::InvalidEmail));
  }
  return call(client, Method::Post, path_with(kOrganizations, organization_id, "/members"),
              JsonValue::object({{"email", address}, {"role", std::string(role)}}));
}

ServiceResult<void> change_role(ServiceClient& client, std::string_view organization_id,
                                std::string_view account_id, std::string_view role) {
  return call(client, Method::Patch, member_path(organization_id, account_id),
              JsonValue::object({{"role", std::string(role)}}));
}

ServiceResult<void> remove_member(ServiceClient& client, std::string_view organization_id,
                                  std::string_view account_id) {
  return call(client, Method::Delete, member_path(organization_id, account_id));
}

ServiceResult<void> revoke_invitation(ServiceClient& client, std::string_view organization_id,
                                      std::string_view invitation_id) {
  return call(client, Method::Delete,
              path_with(kOrganizations, organization_id, "/invitations/") +
                  base::path_segment(invitation_id));
}

ServiceResult<void> leave_organization(ServiceClient& client, std::string_view organization_id) {
  return call(client, Method::Post, path_with(kOrganizations, organization_id, "/leave"));
}

ServiceResult<void> accept_invitation(ServiceClient& client, std::string_view invitation_id) {
  return call(client, Method::Post, path_with("/v1/member-invitations/", invitation_id, "/accept"));
}

}  // namespace orvanta::service
