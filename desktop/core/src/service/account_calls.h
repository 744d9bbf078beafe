// The account screen's calls: the signed-in account, the person's name and
// interface language, organisations, their members and the invitations to
// join them.
//
// Each is one authorised request (ServiceClient::authorized: the access
// token, one refresh and resend on Unauthorized, the session ended on a
// second one) made on the caller's thread. Ids enter paths as one
// percent-encoded segment each; bodies are JSON objects with their keys in
// ascending byte order. Calls without a record succeed on any 2xx answer
// whatever its body; calls with one fail with Http {"invalid_response", 200}
// when the answer does not fit it. A refusal of the service is its
// classified ServiceError (NotAdmin, LastAdmin, PersonalOrganization,
// AlreadyMember, InvitationExpired, NoAccess, ...).
#pragma once

#include <string_view>

#include "desktop/core/src/service/records.h"
#include "desktop/core/src/service/service_client.h"
#include "desktop/core/src/values/language.h"

namespace orvanta::service {

// GET /v1/me.
ServiceResult<Me> me(ServiceClient& client);

// PATCH /v1/me {"name"}: the name trimmed, also when that leaves it empty.
ServiceResult<void> rename(ServiceClient& client, std::string_view name);

// PATCH /v1/me {"locale"}. A 422 answer without a known code is
// InvalidLocale. On success the client keeps the language (and rewrites
// account.json when it changed).
ServiceResult<void> save_language(ServiceClient& client, text::Language language);

// POST /v1/organizations {"name": trimmed}.
ServiceResult<void> create_organization(ServiceClient& client, std::string_view name);

// PATCH /v1/organizations/{organization} {"name": trimmed}.
ServiceResult<void> rename_organization(ServiceClient& client, std::string_view organization_id,
                                        std::string_view name);

// GET /v1/organizations/{organization}/members.
ServiceResult<Members> list_members(ServiceClient& client, std::string_view organization_id);

// POST /v1/organizations/{organization}/members {"email", "role"}: the
// address trimmed and ASCII-lower-cased, then checked (InvalidEmail and no
// request when it fails); the role as given.
ServiceResult<void> invite_member(ServiceClient& client, std::string_view organization_id,
                                  std::string_view email, std::string_view role);

// PATCH /v1/organizations/{organization}/members/{account} {"role"}.
ServiceResult<void> change_role(ServiceClient& client, std::string_view organization_id,
                                std::string_view account_id, std::string_view role);

// DELETE /v1/organizations/{organization}/members/{account}.
ServiceResult<void> remove_member(ServiceClient& client, std::string_view organization_id,
                                  std::string_view account_id);

// DELETE /v1/organizations/{organization}/invitations/{invitation}.
ServiceResult<void> revoke_invitation(ServiceClient& client, std::string_view organization_id,
                                      std::string_view invitation_id);

// POST /v1/organizations/{organization}/leave, without a body.
ServiceResult<void> leave_organization(ServiceClient& client, std::string_view organization_id);

// POST /v1/member-invitations/{invitation}/accept, without a body.
ServiceResult<void> accept_invitation(ServiceClient& client, std::string_view invitation_id);

}  // namespace orvanta::service
