// The central service: the delivery grant for an upload invitation or a
// download share.
#include "testing/src/reference/exchange.h"

namespace orvanta::testing::reference {

void handle_grant(Exchange& exchange) {
  const std::string& id = exchange.captures[0];
  auto body = exchange.read_json();
  if (!body) return;
  std::lock_guard lock(exchange.state.mutex);
  auto found = exchange.state.invitations.find(id);
  if (found == exchange.state.invitations.end()) {
    exchange.answer_error(404, "invitation_not_found");
    return;
  }
  const Invitation& invitation = found->second;
  // The invitation's own token, or the access token of a signed-in account.
  auto token = exchange.bearer_token();
  const auto signed_in = [&] {
    for (const auto& [refresh_token, session] : exchange.state.token_sessions) {
      if (session.access_token == *token && exchange.state.now() < session.access_expires_at) {
        return true;
      }
    }
    return false;
  };
  if (!token || (*token != invitation.access_token && !signed_in())) {
    exchange.answer_error(401, "invalid_access_token");
    return;
  }
  if (!invitation.download_id.empty()) {
    const Share& share = exchange.state.shares.at(invitation.download_id);
    if (share.gone_detail) {
      exchange.answer_error(410, *share.gone_detail);
      return;
    }
  }
  nlohmann::json company = nlohmann::json::object();
  company["id"] = invitation.company.id;
  company["name"] = invitation.company.name;
  company["branding"] = nlohmann::json::parse(invitation.company.branding_json);
  nlohmann::json grant = nlohmann::json::object();
  grant["company"] = company;
  grant["receiver_url"] = invitation.receiver_url.empty() ? exchange.state.url(Role::receiver)
                                                          : invitation.receiver_url;
  grant["authorization"] = invitation.authorization;
  grant["expires_at"] = invitation.expires_at;
  exchange.answer_json(200, grant);
}

}  // namespace orvanta::testing::reference
