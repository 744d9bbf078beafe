// The calls behind the three lists and what can be done with their rows:
// deliveries (made under an authorisation, their note, title, abandonment,
// archive and facts report), authorisations, moves between organisations,
// the delivery grant that opens an upload, and kept DCPs with their shares.
//
// The frame is that of account_calls.h: one authorised request each, ids as
// percent-encoded path segments, bodies with their keys in ascending byte
// order at every depth, optional keys left out rather than sent as null
// (except the title, below), answers read all or nothing. The one exception
// is the grant, requested by the transfer engine's own code with its own
// classification (below).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/core/src/service/records.h"
#include "desktop/core/src/service/service_client.h"
#include "uploader/src/dcp/facts.h"
#include "uploader/src/engine/records.h"

namespace orvanta::service {

// GET /v1/deliveries?directions=upload,download: both directions at once.
ServiceResult<std::vector<Delivery>> list_deliveries(ServiceClient& client);
// GET /v1/authorizations.
ServiceResult<std::vector<Authorization>> list_authorizations(ServiceClient& client);
// GET /v1/dcps.
ServiceResult<std::vector<StoredDcp>> list_dcps(ServiceClient& client);

// POST /v1/authorizations/{authorization}/deliveries with "note" and "title"
// each trimmed and only when not empty then (else the empty object).
ServiceResult<Delivery> create_delivery(ServiceClient& client, std::string_view authorization_id,
                                        std::optional<std::string_view> note,
                                        std::optional<std::string_view> title);

// POST /v1/authorizations/{authorization}/organization {"organization_id"}.
ServiceResult<Authorization> move_authorization(ServiceClient& client,
                                                std::string_view authorization_id,
                                                std::string_view organization_id);
// POST /v1/deliveries/{delivery}/organization {"organization_id"}.
ServiceResult<Delivery> move_delivery(ServiceClient& client, std::string_view delivery_id,
                                      std::string_view organization_id);

// POST /v1/deliveries/{delivery}/note {"note"}: the note exactly as typed.
ServiceResult<void> save_note(ServiceClient& client, std::string_view delivery_id,
                              std::string_view note);
// POST /v1/deliveries/{delivery}/title {"title"}: trimmed, null when empty.
ServiceResult<void> save_title(ServiceClient& client, std::string_view delivery_id,
                               std::string_view title);
// POST /v1/deliveries/{delivery}/abandon, without a body.
ServiceResult<void> abandon_delivery(ServiceClient& client, std::string_view delivery_id);
// PUT (archive) or DELETE (take out of the archive)
// /v1/deliveries/{delivery}/archive, without a body.
ServiceResult<void> set_archived(ServiceClient& client, std::string_view delivery_id,
                                 bool archived);

// POST /v1/deliveries/{delivery}/facts {"dcp_facts", "dcp_title"}: the facts
// in their JSON object form without "title", and the title apart (the empty
// text when the package has none). One request; retries are the caller's.
ServiceResult<void> send_facts(ServiceClient& client, std::string_view delivery_id,
                               const dcp::DcpFacts& facts);

// The grant that opens an upload to a delivery, asked by the engine's
// request_delivery_grant with the client's address, a valid access token,
// the id unchanged (the engine checks it) and the client's http permission.
// Its failures are classified by service_error_from (network failures,
// including the grant's 407, 429, 502, 503 and 504, as Network; other
// statuses by their code; any other failure Http {"", 0}). On Unauthorized
// the token is refreshed and the grant asked once more; a second
// Unauthorized ends the session.
ServiceResult<engine::Grant> request_delivery_grant(ServiceClient& client,
                                                    std::string_view invitation_id);

// POST /v1/dcps/{dcp}/downloads {"emails", "expires_at", "instructions"}.
// Each address is trimmed, ASCII-lower-cased and checked, the first failing
// one ending the call with InvalidEmail before any request; repeats are
// dropped, keeping the first order; no address at all is InvalidEmail too.
// "expires_at" (Unix seconds) only when given, "instructions" trimmed and
// only when not empty then. No limit on the count here.
ServiceResult<Shared> share_dcp(ServiceClient& client, std::string_view dcp_id,
                                std::span<const std::string> emails,
                                std::optional<std::int64_t> expires_at,
                                std::optional<std::string_view> instructions);

// DELETE /v1/downloads/{share}.
ServiceResult<void> revoke_share(ServiceClient& client, std::string_view share_id);
// DELETE /v1/dcps/{dcp}.
ServiceResult<void> delete_dcp(ServiceClient& client, std::string_view dcp_id);

}  // namespace orvanta::service
