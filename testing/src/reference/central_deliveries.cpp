// The central service's delivery calls: the three lists, deliveries under an
// authorisation, their note, title, facts, abandonment and archive, moves
// between organisations, and kept DCPs with their shares.
#include <httplib.h>

#include "testing/src/reference/central_directory.h"

namespace orvanta::testing {

namespace reference {

namespace {

// The most addresses one share request may name.
constexpr std::size_t kShareLimit = 20;

nlohmann::json optional_number(const std::optional<std::uint64_t>& n) {
  if (n) return *n;
  return nullptr;
}

nlohmann::json partner_json(const std::string& name) {
  return {{"id", "partner-1"}, {"name", name}, {"logo_url", nullptr}};
}

nlohmann::json delivery_json(const State& state, const CentralDelivery& d) {
  const Directory& directory = state.directory;
  const bool has_facts = d.facts.is_object();
  const std::uint64_t bytes =
      has_facts && d.facts.contains("dcp_bytes") ? d.facts["dcp_bytes"].get<std::uint64_t>() : 0;
  // A share received by the account: its DCP as the receiver prepares it.
  // Any other delivery: nothing known of its DCP here.
  nlohmann::json total_bytes = bytes, ready_bytes = nullptr, files_ready = 0, files_total = 0,
                 dcp_state = nullptr;
  const auto share = state.shares.find(d.id);
  if (d.direction == "download" && share != state.shares.end()) {
    const SharePreparation prepared = share_preparation(share->second);
    if (!has_facts) total_bytes = prepared.total_bytes;
    ready_bytes = prepared.ready_bytes;
    files_ready = prepared.files_ready;
    files_total = prepared.files_total;
    dcp_state = prepared.dcp_state;
  }
  return {{"id", d.id},
          {"partner", partner_json(d.partner_name)},
          {"film", optional_json(d.film)},
          {"distributor", nullptr},
          {"poster_url", optional_json(d.poster_url)},
          {"distributor_logo_url", nullptr},
          {"instructions", nullptr},
          {"expires_at", d.expires_at},
          {"state", d.state},
          {"organization", organization_ref(directory, d.organization_id)},
          {"suggested_organization", d.suggested_organization_id
                                         ? organization_ref(directory, *d.suggested_organization_id)
                                         : nlohmann::json()},
          {"authorization_id", optional_json(d.authorization_id)},
          {"sender_note", optional_json(d.note)},
          {"title", optional_json(d.title)},
          {"dcp_title", optional_json(d.dcp_title)},
          {"dcp_kind", d.dcp_kind},
          {"max_bytes", optional_number(d.max_bytes)},
          {"direction", d.direction},
          {"sender", optional_json(d.sender)},
          {"batch_id", optional_json(d.batch_id)},
          {"total_bytes", total_bytes},
          {"ready_bytes", ready_bytes},
          {"files_ready", files_ready},
          {"files_total", files_total},
          {"dcp_state", dcp_state},
          {"completed_at", nullptr},
          {"dcp_id", optional_json(d.dcp_id)},
          {"shareable", d.dcp_id.has_value()},
          {"revoked", d.state == "revoked"},
          {"archived", d.archived},
          {"cpls", nlohmann::json::array()}};
}

nlohmann::json authorization_json(const Directory& directory, const CentralAuthorization& a) {
  return {{"id", a.id},
          {"partner", partner_json(a.partner_name)},
          {"label", optional_json(a.label)},
          {"instructions", optional_json(a.instructions)},
          {"dcp_limit", a.dcp_limit},
          {"used", a.used},
          {"remaining", a.dcp_limit > a.used ? a.dcp_limit - a.used : 0},
          {"in_progress", a.in_progress},
          {"expires_at", a.expires_at},
          {"state", a.state},
          {"organization", organization_ref(directory, a.organization_id)},
          {"suggested_organization", a.suggested_organization_id
                                         ? organization_ref(directory, *a.suggested_organization_id)
                                         : nlohmann::json()},
          {"dcp_kind", a.dcp_kind},
          {"max_bytes", optional_number(a.max_bytes)}};
}

nlohmann::json share_json(const DcpShare& s) {
  return {{"id", s.id},
          {"recipient_email", s.email},
          {"state", s.state},
          {"expires_at", s.expires_at ? nlohmann::json(*s.expires_at) : nlohmann::json()},
          {"completed_at", nullptr},
          {"revoked", s.revoked}};
}

nlohmann::json dcp_json(const Directory& directory, const KeptDcp& dcp) {
  nlohmann::json shares = nlohmann::json::array();
  for (const std::string& id : dcp.shares) shares.push_back(share_json(directory.shares.at(id)));
  return {{"dcp_id", dcp.id},
          {"delivery_id", dcp.delivery_id},
          {"title", optional_json(dcp.title)},
          {"total_bytes", dcp.total_bytes},
          {"received_at", dcp.received_at},
          {"organization", organization_ref(directory, dcp.organization_id)},
          {"downloads", shares}};
}

// A record of one of the caller's organisations, or nothing after answering
// 404 with `unavailable`.
template <class Record>
Record* visible(CentralCall& call, std::map<std::string, Record>& records, const std::string& id,
                std::string_view unavailable) {
  auto found = records.find(id);
  if (found == records.end() || !call.role_in(found->second.organization_id)) {
    call.refuse(404, unavailable);
    return nullptr;
  }
  return &found->second;
}

// Moves a record to another organisation of the caller's.
template <class Record>
bool move_to_organization(CentralCall& call, Record& record) {
  auto target = call.text("organization_id");
  if (!target) return false;
  if (!call.directory.organizations.contains(*target)) {
    call.refuse(404, "organization_not_found");
    return false;
  }
  if (!call.member_of(*target)) return false;
  record.organization_id = *target;
  record.suggested_organization_id.reset();
  return true;
}

std::optional<std::string> text_member(const nlohmann::json& body, const char* key) {
  if (!body.contains(key) || !body[key].is_string()) return std::nullopt;
  return body[key].get<std::string>();
}

}  // namespace

// The list answer {key: [...]} of the records in the caller's organisations
// that `shown` keeps.
template <class Record, class ToJson, class Shown>
void answer_list(CentralCall& call, const std::map<std::string, Record>& records, const char* key,
                 ToJson to_json, Shown shown) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& [id, record] : records) {
    if (call.role_in(record.organization_id) && shown(record)) {
      out.push_back(to_json(call.directory, record));
    }
  }
  call.answer(200, {{key, out}});
}

constexpr auto kAll = [](const auto&) { return true; };

void handle_list_deliveries(Exchange& exchange) {
  central_call(exchange, [](CentralCall& call) {
    const auto& request = call.exchange.request;
    if (!request.has_param("directions") || request.get_param_value("directions").empty()) {
      return call.refuse(400, "invalid_directions");
    }
    const std::string directions = "," + request.get_param_value("directions") + ",";
    auto listed = [&](const Directory&, const CentralDelivery& delivery) {
      return delivery_json(call.exchange.state, delivery);
    };
    answer_list(call, call.directory.deliveries, "deliveries", listed,
                [&](const CentralDelivery& delivery) {
                  return directions.find("," + delivery.direction + ",") != std::string::npos;
                });
  });
}

void handle_list_authorizations(Exchange& exchange) {
  central_call(exchange, [](CentralCall& call) {
    answer_list(call, call.directory.authorizations, "authorizations", authorization_json, kAll);
  });
}

void handle_list_dcps(Exchange& exchange) {
  central_call(exchange, [](CentralCall& call) {
    answer_list(call, call.directory.dcps, "dcps", dcp_json, kAll);
  });
}

// POST /v1/authorizations/{id}/deliveries and /v1/authorizations/{id}/organization.
void handle_authorization_change(Exchange& exchange) {
  central_call(exchange, [](CentralCall& call) {
    CentralAuthorization* authorization =
        visible(call, call.directory.authorizations, call.exchange.captures[0],
                "authorization_unavailable");
    if (authorization == nullptr) return;
    if (call.exchange.captures[1] == "organization") {
      if (move_to_organization(call, *authorization)) {
        call.answer(200, authorization_json(call.directory, *authorization));
      }
      return;
    }
    if (authorization->state != "active" || authorization->used >= authorization->dcp_limit) {
      return call.refuse(409, "authorization_unavailable");
    }
    ++authorization->used;
    ++authorization->in_progress;
    CentralDelivery delivery;
    delivery.id = call.directory.new_uuid("delivery");
    delivery.organization_id = authorization->organization_id;
    delivery.authorization_id = authorization->id;
    delivery.partner_name = authorization->partner_name;
    delivery.direction = "upload";
    delivery.state = "pending";
    delivery.note = text_member(call.body, "note");
    delivery.title = text_member(call.body, "title");
    delivery.dcp_kind = authorization->dcp_kind;
    delivery.max_bytes = authorization->max_bytes;
    delivery.expires_at = authorization->expires_at;
    const std::string id = delivery.id;
    // The new delivery can be opened for upload: its grant takes the access
    // token of any signed-in account.
    DeliverySetup upload;
    upload.invitation_id = id;
    upload.access_token.clear();
    upload.company.name = authorization->partner_name;
    if (auto registered = register_delivery(call.exchange.state, std::move(upload)); !registered) {
      return call.refuse(500, "");
    }
    call.directory.deliveries[id] = std::move(delivery);
    call.answer(201, delivery_json(call.exchange.state, call.directory.deliveries.at(id)));
  });
}

// POST /v1/deliveries/{id}/{organization,note,title,abandon,facts} and
// PUT / DELETE /v1/deliveries/{id}/archive.
void handle_delivery_change(Exchange& exchange) {
  central_call(exchange, [](CentralCall& call) {
    CentralDelivery* delivery =
        visible(call, call.directory.deliveries, call.exchange.captures[0], "delivery_unavailable");
    if (delivery == nullptr) return;
    const std::string& what = call.exchange.captures[1];
    const nlohmann::json& body = call.body;
    if (what == "organization") {
      if (move_to_organization(call, *delivery)) {
        call.answer(200, delivery_json(call.exchange.state, *delivery));
      }
      return;
    }
    if (what == "archive") {
      delivery->archived = call.exchange.request.method == "PUT";
    } else if (what == "abandon") {
      if (delivery->state != "pending") return call.refuse(409, "delivery_unavailable");
      delivery->state = "abandoned";
    } else if (what == "note") {
      auto note = call.text("note");
      if (!note) return;
      delivery->note = *note;
    } else if (what == "title") {
      if (!body.contains("title") || !(body["title"].is_string() || body["title"].is_null())) {
        return call.refuse(422, "invalid_request");
      }
      delivery->title = text_member(body, "title");
    } else {  // facts
      auto title = call.text("dcp_title");
      if (!title) return;
      if (!body.contains("dcp_facts") || !body["dcp_facts"].is_object()) {
        return call.refuse(422, "invalid_request");
      }
      delivery->dcp_title = *title;
      delivery->facts = body["dcp_facts"];
    }
    call.done();
  });
}

// POST /v1/dcps/{id}/downloads, DELETE /v1/dcps/{id}, DELETE /v1/downloads/{id}.
void handle_shares(Exchange& exchange) {
  central_call(exchange, [](CentralCall& call) {
    Directory& directory = call.directory;
    const std::string& path = call.exchange.request.path;
    const std::string& id = call.exchange.captures[0];
    if (path.starts_with("/v1/downloads/")) {
      auto found = directory.shares.find(id);
      if (found == directory.shares.end() ||
          !call.role_in(directory.dcps.at(found->second.dcp).organization_id)) {
        return call.refuse(404, "download_not_found");
      }
      found->second.revoked = true;
      found->second.state = "revoked";
      return call.done();
    }
    KeptDcp* dcp = visible(call, directory.dcps, id, "dcp_unavailable");
    if (dcp == nullptr) return;
    if (call.exchange.request.method == "DELETE") {
      for (const std::string& share : dcp->shares) directory.shares.erase(share);
      for (auto& [ignored, delivery] : directory.deliveries) {
        if (delivery.dcp_id == dcp->id) delivery.dcp_id.reset();
      }
      directory.dcps.erase(dcp->id);
      return call.done();
    }
    if (dcp->state == "importing") return call.refuse(409, "dcp_importing");
    const nlohmann::json& body = call.body;
    if (!body.contains("emails") || !body["emails"].is_array() || body["emails"].empty()) {
      return call.refuse(422, "invalid_request");
    }
    if (body["emails"].size() > kShareLimit) return call.refuse(422, "too_many_recipients");
    std::optional<std::int64_t> expires_at;
    if (body.contains("expires_at")) {
      if (!body["expires_at"].is_number_integer()) return call.refuse(422, "invalid_request");
      expires_at = body["expires_at"].get<std::int64_t>();
    }
    nlohmann::json made = nlohmann::json::array();
    nlohmann::json failed = nlohmann::json::array();
    for (const auto& email : body["emails"]) {
      if (!email.is_string() || email.get<std::string>().find('@') == std::string::npos) {
        failed.push_back(email.is_string() ? email.get<std::string>() : email.dump());
        continue;
      }
      DcpShare share{directory.new_uuid("download"),
                     dcp->id,
                     email.get<std::string>(),
                     "pending",
                     expires_at,
                     text_member(body, "instructions"),
                     false};
      made.push_back(share_json(share));
      dcp->shares.push_back(share.id);
      directory.shares[share.id] = std::move(share);
    }
    call.answer(201, {{"downloads", made}, {"failed", failed}});
  });
}

}  // namespace reference

std::string ReferenceService::add_authorization(AuthorizationSetup setup) {
  std::lock_guard lock(state_->mutex);
  reference::Directory& directory = state_->directory;
  reference::CentralAuthorization a;
  static_cast<AuthorizationSetup&>(a) = std::move(setup);
  a.id = directory.new_uuid("authorization");
  const std::string id = a.id;
  directory.authorizations[id] = std::move(a);
  return id;
}

std::string ReferenceService::add_central_delivery(CentralDeliverySetup setup) {
  std::lock_guard lock(state_->mutex);
  reference::Directory& directory = state_->directory;
  reference::CentralDelivery d;
  static_cast<CentralDeliverySetup&>(d) = std::move(setup);
  if (d.id.empty()) d.id = directory.new_uuid("delivery");
  const std::string id = d.id;
  directory.deliveries[id] = std::move(d);
  return id;
}

std::string ReferenceService::add_kept_dcp(KeptDcpSetup setup) {
  std::lock_guard lock(state_->mutex);
  reference::Directory& directory = state_->directory;
  reference::KeptDcp dcp;
  static_cast<KeptDcpSetup&>(dcp) = std::move(setup);
  dcp.id = directory.new_id("dcp");
  dcp.received_at = state_->now();
  if (auto d = directory.deliveries.find(dcp.delivery_id); d != directory.deliveries.end()) {
    d->second.dcp_id = dcp.id;
  }
  const std::string id = dcp.id;
  directory.dcps[id] = std::move(dcp);
  return id;
}

}  // namespace orvanta::testing
