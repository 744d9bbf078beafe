// The cards of the list screen: an upload authorisation with its uploads,
// an incoming delivery, a kept DCP with its shares. Pure; texts in the
// language given (sizes and dates in CURRENT_LANGUAGE).
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "desktop/core/src/service/records.h"
#include "desktop/core/src/values/language.h"
#include "desktop/core/src/view/lists.h"
#include "desktop/core/src/view/view_inputs.h"

namespace orvanta::view {

// What an authorisation card reads of the workspace besides the record.
struct AuthorizationContext {
  bool creating_delivery = false;
  bool collapsed = false;
  std::optional<std::string> summary;  // authorization_group_summary of its rows
};

// The partner's name, followed by " · " and the label when it is not blank.
std::string authorization_title(const service::Authorization& authorization);

AuthorizationCard authorization_card(text::Language language,
                                     const service::Authorization& authorization,
                                     std::vector<UploadCard> uploads,
                                     const AuthorizationContext& context);

// One reception before it becomes a card; either side may be absent.
struct ReceptionInput {
  std::string id;
  const service::Delivery* delivery = nullptr;
  const DownloadInput* download = nullptr;
  bool can_archive = false;
  std::optional<std::string> poster_key;  // when the poster's image is at hand
};

ReceptionCard reception_card(text::Language language, const ReceptionInput& source);

// The cards in their order, gathered by batch where the batch first appears.
std::vector<ReceptionCard> group_receptions(std::vector<ReceptionCard> cards);

// `pending_revocations`: the ids of shares whose revocation waits to be
// sent again.
DcpRow dcp_row(text::Language language, const service::StoredDcp& dcp,
               const std::set<std::string>& pending_revocations);
ShareRow share_row(text::Language language, const service::Share& share, bool retry_revoke);

// "{key}" {date} of a service time stamp, when it reads.
std::optional<std::string> dated_text(text::Language language, std::string_view key,
                                      const base::JsonValue& stamp);

}  // namespace orvanta::view
