#include "delivery_calls.h"

#include <algorithm>

#include "desktop/core/src/service/call_frame.h"
#include "desktop/core/src/service/field_rules.h"
#include "desktop/core/src/state/dcp_facts_json.h"
#include "uploader/src/engine/service.h"

namespace orvanta::service {
namespace {

constexpr std::string_view kDeliveries = "/v1/deliveries/";
constexpr std::string_view kAuthorizations = "/v1/authorizations/";

// Adds `key` with the trimmed text when there is one and it is not empty.
void add_trimmed(JsonValue& body, const char* key, std::optional<std::string_view> text) {
  if (!text) return;
  std::string value = trimmed(*text);
  if (!value.empty()) body.set(key, std::move(value));
}

JsonValue organization_body(std::string_view organization_id) {
  return JsonValue::object({{"organization_id", std::string(organization_id)}});
}

// One grant request with `token`, its failure classified.
ServiceResult<engine::Grant> ask_grant(ServiceClient& client, std::string_view token,
                                       std::string_view invitation_id) {
  auto grant =
      engine::request_delivery_grant(client.base_url(), token, invitation_id, client.allow_http());
  if (!grant) return std::unexpected(service_error_from(grant.error()));
  return std::move(*grant);
}

bool is_unauthorized(const ServiceResult<engine::Grant>& result) {
  return !result && result.error().kind == ServiceError::Kind::Unauthorized;
}

}  // namespace

ServiceResult<std::vector<Delivery>> list_deliveries(ServiceClient& client) {
  auto list =
      call_for<DeliveryList>(client, Method::Get, "/v1/deliveries?directions=upload,download");
  if (!list) return std::unexpected(std::move(list.error()));
  return std::move(list->deliveries);
}

ServiceResult<std::vector<Authorization>> list_authorizations(ServiceClient& client) {
  auto list = call_for<AuthorizationList>(client, Method::Get, "/v1/authorizations");
  if (!list) return std::unexpected(std::move(list.error()));
  return std::move(list->authorizations);
}

ServiceResult<std::vector<StoredDcp>> list_dcps(ServiceClient& client) {
  auto list = call_for<DcpList>(client, Method::Get, "/v1/dcps");
  if (!list) return std::unexpected(std::move(list.error()));
  return std::move(list->dcps);
}

ServiceResult<Delivery> create_delivery(ServiceClient& client, std::string_view authorization_id,
                                        std::optional<std::string_view> note,
                                        std::optional<std::string_view> title) {
  JsonValue body = JsonValue::object();
  add_trimmed(body, "note", note);
  add_trimmed(body, "title", title);
  return call_for<Delivery>(client, Method::Post,
                            path_with(kAuthorizations, authorization_id, "/deliveries"), body);
}

ServiceResult<Authorization> move_authorization(ServiceClient& client,
                                                std::string_view authorization_id,
                                                std::string_view organization_id) {
  return call_for<Authorization>(client, Method::Post,
                                 path_with(kAuthorizations, authorization_id, "/organization"),
                                 organization_body(organization_id));
}

ServiceResult<Delivery> move_delivery(ServiceClient& client, std::string_view delivery_id,
                                      std::string_view organization_id) {
  return call_for<Delivery>(client, Method::Post,
                            path_with(kDeliveries, delivery_id, "/organization"),
                            organization_body(organization_id));
}

ServiceResult<void> save_note(ServiceClient& client, std::string_view delivery_id,
                              std::string_view note) {
  return call(client, Method::Post, path_with(kDeliveries, delivery_id, "/note"),
              JsonValue::object({{"note", std::string(note)}}));
}

ServiceResult<void> save_title(ServiceClient& client, std::string_view delivery_id,
                               std::string_view title) {
  std::string text = trimmed(title);
  JsonValue value = text.empty() ? JsonValue() : JsonValue(std::move(text));
  return call(client, Method::Post, path_with(kDeliveries, delivery_id, "/title"),
              JsonValue::object({{"title", std::move(value)}}));
}

ServiceResult<void> abandon_delivery(ServiceClient& client, std::string_view delivery_id) {
  return call(client, Method::Post, path_with(kDeliveries, delivery_id, "/abandon"));
}

ServiceResult<void> set_archived(ServiceClient& client, std::string_view delivery_id,
                                 bool archived) {
  return call(client, archived ? Method::Put : Method::Delete,
              path_with(kDeliveries, delivery_id, "/archive"));
}

ServiceResult<void> send_facts(ServiceClient& client, std::string_view delivery_id,
                               const dcp::DcpFacts& facts) {
  const JsonValue all = state::serialize(facts);
  JsonValue without_title = JsonValue::object();
  for (const auto& [key, value] : all.members()) {
    if (key != "title") without_title.set(key, value);
  }
  return call(
      client, Method::Post, path_with(kDeliveries, delivery_id, "/facts"),
      JsonValue::object({{"dcp_facts", std::move(without_title)}, {"dcp_title", facts.title}}));
}

ServiceResult<engine::Grant> request_delivery_grant(ServiceClient& client,
                                                    std::string_view invitation_id) {
  auto token = client.access_token();
  if (!token) return std::unexpected(std::move(token.error()));
  auto grant = ask_grant(client, *token, invitation_id);
  if (!is_unauthorized(grant)) return grant;
  client.forget_access_token(*token);
  token = client.access_token();
  if (!token) return std::unexpected(std::move(token.error()));
  grant = ask_grant(client, *token, invitation_id);
  if (is_unauthorized(grant)) client.end_session();
  return grant;
}

ServiceResult<Shared> share_dcp(ServiceClient& client, std::string_view dcp_id,
                                std::span<const std::string> emails,
                                std::optional<std::int64_t> expires_at,
                                std::optional<std::string_view> instructions) {
  std::vector<std::string> addresses;
  for (const std::string& email : emails) {
    std::string address = normalize_email(email);
    if (!is_valid_email(address)) {
      return std::unexpected(ServiceError::of(ServiceError::Kind::InvalidEmail));
    }
    if (std::ranges::find(addresses, address) == addresses.end()) {
      addresses.push_back(std::move(address));
    }
  }
  if (addresses.empty()) return std::unexpected(ServiceError::of(ServiceError::Kind::InvalidEmail));
  JsonValue body = JsonValue::object({{"emails", JsonValue::strings(addresses)}});
  if (expires_at) body.set("expires_at", *expires_at);
  add_trimmed(body, "instructions", instructions);
  return call_for<Shared>(client, Method::Post, path_with("/v1/dcps/", dcp_id, "/downloads"), body);
}

ServiceResult<void> revoke_share(ServiceClient& client, std::string_view share_id) {
  return call(client, Method::Delete, path_with("/v1/downloads/", share_id));
}

ServiceResult<void> delete_dcp(ServiceClient& client, std::string_view dcp_id) {
  return call(client, Method::Delete, path_with("/v1/dcps/", dcp_id));
}

}  // namespace orvanta::service
