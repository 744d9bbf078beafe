#include "desktop/core/src/view/list_cards.h"

#include <algorithm>

#include "base/src/unicode.h"
#include "desktop/core/src/service/field_rules.h"
#include "desktop/core/src/text/dcp_text.h"
#include "desktop/core/src/text/format.h"
#include "desktop/core/src/text/status_labels.h"
#include "desktop/core/src/text/translate.h"

namespace orvanta::view {
namespace {

using text::Language;
using text::translate;

std::string size_label(std::uint64_t bytes) { return bytes == 0 ? std::string() : text::format_size(bytes); }

std::optional<std::string> state_label(Language language, std::string_view state) {
  if (state == "expired") return translate(language, "authorization.expired");
  if (state == "revoked") return translate(language, "authorization.revoked");
  if (state == "exhausted") return translate(language, "authorization.exhausted");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> dated_text(Language language, std::string_view key,
                                      const base::JsonValue& stamp) {
  const auto seconds = service::parse_timestamp(stamp);
  if (!seconds) return std::nullopt;
  return translate(language, key, {{"date", text::format_date(*seconds)}});
}

std::string authorization_title(const service::Authorization& a) {
  std::string title = a.partner.name;
  if (text::non_blank(a.label)) title += " · " + *a.label;
  return title;
}

AuthorizationCard authorization_card(Language language, const service::Authorization& a,
                                     std::vector<UploadCard> uploads,
                                     const AuthorizationContext& context) {
  AuthorizationCard card;
  card.id = a.id;
  card.partner = a.partner.name;
  card.title = authorization_title(a);
  const text::TextArg limit[] = {{"limit", a.dcp_limit}};
  card.quota = text::translate_count(text::text_tables(), language, "authorization.quota",
                                     a.remaining, limit);
  card.uploads = std::move(uploads);
  card.expires = dated_text(language, "authorization.until", a.expires_at);
  card.instructions = text::non_blank(a.instructions);
  card.organization = a.organization.name;
  card.state_label = state_label(language, a.state);
  card.dcp_kind = text::dcp_kind_card_text(a.dcp_kind);
  if (a.state != "active") {
    card.unavailable_reason = translate(language, "error.authorization_unavailable");
  } else if (a.in_progress >= a.remaining) {
    card.unavailable_reason = translate(language, "error.too_many_in_progress");
  }
  card.can_new_upload = !card.unavailable_reason && !context.creating_delivery;
  card.collapsed = context.collapsed;
  card.summary = context.summary;
  return card;
}

ReceptionCard reception_card(Language language, const ReceptionInput& source) {
  const service::Delivery* d = source.delivery;
  const DownloadInput* l = source.download;
  const text::LocalDownload* local = l ? &l->local : nullptr;
  ReceptionCard card;
  card.id = source.id;
  card.title = text::delivery_title(d, local);
  if (d && d->sender) {
    card.sender = d->sender->name;
    card.via_orvanta = d->sender->via_orvanta;
  } else if (d) {
    card.sender = d->partner.name;
  } else if (l && l->saved_sender) {
    card.sender = *l->saved_sender;
  }
  card.poster_key = source.poster_key;
  if (d && d->total_bytes != 0) {
    card.total_bytes = d->total_bytes;
  } else if (local) {
    card.total_bytes = local->total_bytes;
  }
  card.size_label = size_label(card.total_bytes);
  card.badge = text::reception_badge(d, local);
  text::ReceptionLabel label = text::reception_status_label(card.badge);
  card.status_label = std::move(label.text);
  card.tone = label.tone;
  card.percent = label.percent;
  if (d) {
    card.expires_at = dated_text(language, "reception.until", d->expires_at);
    card.instructions = text::non_blank(d->instructions);
    card.batch_id = d->batch_id;
    card.film = text::non_blank(d->film);
    card.distributor = text::delivery_optional_text(*d);
    card.cpls = text::reception_cpl_rows(*d);
  }
  card.can_archive = source.can_archive;
  return card;
}

std::vector<ReceptionCard> group_receptions(std::vector<ReceptionCard> cards) {
  std::vector<std::vector<ReceptionCard>> groups;
  for (ReceptionCard& card : cards) {
    std::vector<ReceptionCard>* group = nullptr;
    if (card.batch_id) {
      for (auto& each : groups) {
        if (each.front().batch_id == card.batch_id) {
          group = &each;
          break;
        }
      }
    }
    if (group) {
      group->push_back(std::move(card));
    } else {
      groups.emplace_back().push_back(std::move(card));
    }
  }
  std::vector<ReceptionCard> out;
  out.reserve(cards.size());
  for (auto& group : groups) {
    for (ReceptionCard& card : group) out.push_back(std::move(card));
  }
  return out;
}

ShareRow share_row(Language language, const service::Share& share, bool retry_revoke) {
  ShareRow row;
  row.id = share.id;
  row.recipient_email = share.recipient_email;
  row.state = share.state;
  text::StatusLabel label = text::share_status_label(share.state);
  row.status_label = std::move(label.text);
  row.tone = label.tone;
  row.expires_at = dated_text(language, "reception.until", share.expires_at);
  row.completed_at = dated_text(language, "reception.downloaded_on", share.completed_at);
  row.revoked = share.revoked;
  row.retry_revoke = retry_revoke;
  row.can_revoke = !retry_revoke && !share.revoked &&
                   (share.state == "pending" || share.state == "downloading");
  return row;
}

DcpRow dcp_row(Language language, const service::StoredDcp& dcp,
               const std::set<std::string>& pending_revocations) {
  DcpRow row;
  row.dcp_id = dcp.dcp_id;
  row.title = text::stored_dcp_title(dcp);
  row.total_bytes = dcp.total_bytes;
  row.size_label = size_label(dcp.total_bytes);
  row.received_at = dated_text(language, "dcps.received_on", dcp.received_at);
  row.organization = dcp.organization.name;
  for (const service::Share& share : dcp.downloads) {
    row.shares.push_back(share_row(language, share, pending_revocations.contains(share.id)));
  }
  return row;
}

}  // namespace orvanta::view
