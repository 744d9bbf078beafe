// What the central service's account and delivery handlers share. Internal
// to the reference service.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "testing/src/reference/exchange.h"

namespace orvanta::testing::reference {

// One authorised call in progress: the service's directory, the calling
// account and the request's JSON body (null when it had none).
struct CentralCall {
  Exchange& exchange;
  Directory& directory;
  Account& account;
  const nlohmann::json& body;

  void answer(int status, const nlohmann::json& value) { exchange.answer_json(status, value); }
  void refuse(int status, std::string_view detail) { exchange.answer_error(status, detail); }
  void done() { exchange.answer_raw(204, "", "application/json"); }

  // The caller's role in an organisation ("admin", "member"), or none.
  std::optional<std::string> role_in(const std::string& organization) const;
  // Answers 403 "no_access" unless the caller belongs to the organisation.
  bool member_of(const std::string& organization);
  // Answers 403 "no_access" or "not_admin" unless the caller administers it.
  bool admin_of(const std::string& organization);
  // A text member of the body; answers 422 "invalid_request" when it is
  // missing or not a text.
  std::optional<std::string> text(const char* key);
};

// Reads the body (a JSON object when there is one; 400 otherwise), takes the
// service's lock, finds the account of the signed-in session whose access
// token the request carries (401 otherwise) and runs `serve`.
void central_call(Exchange& exchange, const std::function<void(CentralCall&)>& serve);

nlohmann::json organization_ref(const Directory& directory, const std::string& id);

// The account's personal organisation, "org-" + its id, made when first
// needed.
DirOrganization& personal_organization(Directory& directory, const Account& account);
nlohmann::json optional_json(const std::optional<std::string>& text);

}  // namespace orvanta::testing::reference
