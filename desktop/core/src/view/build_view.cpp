#include "desktop/core/src/view/build_view.h"

#include <algorithm>

#include "base/src/unicode.h"
#include "desktop/core/src/text/dcp_text.h"
#include "desktop/core/src/text/status_labels.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/view/download_view.h"
#include "desktop/core/src/view/rows.h"
#include "desktop/core/src/view/summaries.h"
#include "desktop/core/src/view/upload_view.h"

namespace orvanta::view {
namespace {

using text::Language;
using text::translate;

template <class T>
const T* find_by_id(std::span<const T> list, const std::string& id) {
  for (const T& item : list) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

const UploadEntryInput* find_upload(const ViewSource& s, const std::string& id) {
  for (const UploadEntryInput& entry : s.uploads) {
    if (entry.delivery_id == id) return &entry;
  }
  return nullptr;
}

bool passes_filter(const ViewSource& s, const std::string* organization_id) {
  if (!s.organization_filter) return true;
  return organization_id && *organization_id == *s.organization_filter;
}

bool signed_in(const ViewSource& s) { return std::holds_alternative<service::SignedIn>(s.session); }

TextField text_field(std::string label, std::string placeholder, std::string value,
                     std::uint32_t max, bool editable) {
  return TextField{std::move(label), std::move(placeholder), std::move(value), max, editable};
}

// The display title of a DCP name, when it gives one.
std::optional<std::string> display_title(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  return text::film_name(*name);
}

// The display title of a folder's last component, when it gives one.
std::optional<std::string> folder_display_title(const std::optional<std::filesystem::path>& folder) {
  if (!folder) return std::nullopt;
  return text::folder_title(*folder);
}

// The first title given, else "dcp.untitled".
std::string placeholder_title(Language language,
                              std::initializer_list<std::optional<std::string>> titles) {
  for (const std::optional<std::string>& title : titles) {
    if (title) return *title;
  }
  return translate(language, "dcp.untitled");
}

// The delivery screen of an upload entry: the base view with the delivery's
// title, note and resend state.
void fill_delivery_screen(const ViewSource& s, const UploadEntryInput& entry, View& view) {
  const Language language = s.language;
  const service::Delivery* delivery = nullptr;
  std::size_t index = 0;
  for (; index < s.upload_deliveries.size(); ++index) {
    if (s.upload_deliveries[index].id == entry.delivery_id) {
      delivery = &s.upload_deliveries[index];
      break;
    }
  }
  if (!delivery || !delivery->authorization_id) return;
  if (view.film) {
    if (index < s.upload_titles.size()) view.film->title = s.upload_titles[index];
    view.film->note = text::non_blank(delivery->sender_note);
  }
  if (auto* refused = std::get_if<RefusedCard>(&view.card)) {
    refused->can_send_again = entry.can_send_again;
  }
  if (auto* folder = std::get_if<FolderCard>(&view.card)) {
    const std::string placeholder =
        placeholder_title(language, {display_title(entry.facts_title), display_title(delivery->dcp_title),
                                     folder_display_title(entry.session.folder)});
    folder->title = text_field(translate(language, "authorization.title_label"), placeholder,
                               delivery->title.value_or(""), 200, folder->can_toggle);
    const service::Authorization* authorization =
        find_by_id(s.authorizations, *delivery->authorization_id);
    const std::string partner = authorization ? authorization->partner.name : std::string();
    folder->note = text_field(translate(language, "authorization.note_label", {{"partner", partner}}),
                              translate(language, "authorization.note_placeholder"),
                              delivery->sender_note.value_or(""), 1000, folder->can_toggle);
  }
}

std::vector<std::string> list_summary(const ViewSource& s) {
  std::vector<std::string> lines = upload_summary(s.language, s.row_statuses);
  std::vector<text::ReceptionSource> sources;
  sources.reserve(s.reception_sources.size());
  for (const ReceptionInput& source : s.reception_sources) {
    sources.push_back({source.delivery, source.download ? &source.download->local : nullptr});
  }
  const std::uint64_t to_receive = text::to_receive_count(sources);
  if (to_receive != 0) {
    lines.push_back(translate(s.language, "summary.to_receive", {{"count", to_receive}}));
  }
  return lines;
}

AuthorizationCard authorization_card_of(const ViewSource& s, const service::Authorization& a,
                                        std::vector<UploadCard> uploads) {
  AuthorizationContext context;
  context.creating_delivery = s.creating_delivery;
  context.collapsed = std::find(s.collapsed.begin(), s.collapsed.end(), a.id) != s.collapsed.end();
  context.summary = text::authorization_group_summary(s.row_statuses, a.id);
  return authorization_card(s.language, a, std::move(uploads), context);
}

// The new-upload screen of authorisation `a` with its form `form`.
void fill_new_upload(const ViewSource& s, const service::Authorization& a,
                     const UploadDraftInput& form, View& view) {
  const Language language = s.language;
  const AuthorizationCard limits = authorization_card_of(s, a, {});
  const std::string& partner = a.partner.name;
  const bool busy = s.pending_start || s.creating_delivery;
  view.screen = Screen::new_upload;
  view.can_go_back = true;
  view.window_title = translate(language, "window.powered_by", {{"name", partner}});
  view.identity.name = partner;
  view.summary.clear();
  view.steps = new_upload_steps(language, form.source_check);
  FilmDetails film;
  film.title = limits.title;
  film.instructions = limits.instructions;
  std::string details = limits.quota;
  if (limits.dcp_kind) details += " · " + *limits.dcp_kind;
  film.details = std::move(details);
  view.film = std::move(film);

  FolderCard card;
  card.start_label = translate(language, form.source_check ? "folder.check_and_send" : "folder.send");
  if (form.folder) card.folder = form.folder->string();
  if (!form.source_check) card.warning = translate(language, "folder.source_warning");
  if (s.upload_notice) {
    card.status = s.upload_notice;
  } else if (limits.unavailable_reason) {
    card.status = Notice{NoticeTone::error, *limits.unavailable_reason};
  }
  card.note = text_field(translate(language, "authorization.note_label", {{"partner", partner}}),
                         translate(language, "authorization.note_placeholder"), form.note, 1000,
                         !busy);
  card.title = text_field(translate(language, "authorization.title_label"),
                          placeholder_title(language, {folder_display_title(form.folder)}), form.title, 200,
                          !busy);
  card.source_check = form.source_check;
  card.can_choose = !busy;
  card.can_toggle = !busy;
  card.can_start = !busy && form.folder.has_value() && !limits.unavailable_reason;
  view.card = std::move(card);
}

void fill_sign_in(const ViewSource& s, View& view) {
  SignInCard card;
  if (const auto* awaiting = std::get_if<service::AwaitingCode>(&s.session)) {
    card.email = awaiting->email;
    card.step = SignInStep::code;
  } else if (s.link_email) {
    card.email = *s.link_email;
  } else {
    card.email = s.client_email.value_or("");
  }
  card.error = s.sign_in_error;
  card.attempts_left = s.attempts_left;
  card.busy = s.sign_in_busy;
  view.card = std::move(card);
}

AccountView account_screen(const ViewSource& s) {
  AccountInput input = s.account;
  input.client_email = s.client_email;
  input.deliveries.clear();
  input.authorizations.clear();
  for (std::size_t i = 0; i < s.upload_deliveries.size(); ++i) {
    const service::Delivery& d = s.upload_deliveries[i];
    input.deliveries.push_back(AccountItem{d.id, i < s.upload_titles.size() ? s.upload_titles[i] : "",
                                           d.organization, d.suggested_organization});
  }
  for (const service::Authorization& a : s.authorizations) {
    input.authorizations.push_back(
        AccountItem{a.id, authorization_title(a), a.organization, a.suggested_organization});
  }
  return account_card(s.language, input);
}

// The frame of a screen without partner, with the card of its kind.
void fill_plain_screen(const ViewSource& s, View& view) {
  switch (s.screen.kind) {
    case ScreenKind::sign_in: view.screen = Screen::sign_in; break;
    case ScreenKind::account:
      view.screen = Screen::account;
      view.can_go_back = true;
      break;
    case ScreenKind::archives:
      view.screen = Screen::archives;
      view.can_go_back = true;
      break;
    default: view.screen = Screen::list; break;
  }
  view.card = EmptyCard{};
  view.window_title = std::string(kBrand);
  view.identity.name = std::string(kBrand);
  view.steps.clear();
  view.film.reset();
  view.summary = list_summary(s);
  if (s.screen.kind == ScreenKind::sign_in) fill_sign_in(s, view);
  if (s.screen.kind == ScreenKind::account) view.card = account_screen(s);
}

void fill_screen(const ViewSource& s, const UploadEntryInput* shown, View& view) {
  if (s.screen.kind == ScreenKind::delivery && shown) {
    view.can_go_back = true;
    fill_delivery_screen(s, *shown, view);
    return;
  }
  fill_plain_screen(s, view);
  if (s.screen.kind == ScreenKind::new_upload) {
    const service::Authorization* a = find_by_id(s.authorizations, s.screen.id);
    if (a && s.upload_drafts) {
      if (auto form = s.upload_drafts->find(a->id); form != s.upload_drafts->end()) {
        fill_new_upload(s, *a, form->second, view);
      }
    }
  }
  if (s.screen.kind == ScreenKind::download) {
    for (const DownloadEntryInput& entry : s.downloads) {
      if (entry.id != s.screen.id) continue;
      const service::Delivery* delivery = find_by_id(s.incoming_deliveries, entry.id);
      const bool busy = s.preparing_download && *s.preparing_download == entry.id;
      DownloadView card =
          download_card(s.language, entry.id, entry.session, delivery, s.download_problem, busy);
      view.steps = download_steps(s.language, card.phase, entry.session.destination.has_value());
      view.screen = Screen::download;
      view.can_go_back = true;
      view.summary.clear();
      view.card = std::move(card);
      break;
    }
  }
}

void fill_tabs(const ViewSource& s, View& view) {
  const std::size_t receptions = s.reception_sources.size();
  const std::size_t dcps = s.stored_dcps.size();
  if (receptions != 0 || dcps != 0) {
    view.tabs.push_back({Tab::uploads, translate(s.language, "tab.uploads"),
                         static_cast<std::uint32_t>(s.row_statuses.size())});
    if (receptions != 0) {
      view.tabs.push_back({Tab::downloads, translate(s.language, "tab.downloads"),
                           static_cast<std::uint32_t>(receptions)});
    }
    if (dcps != 0) {
      view.tabs.push_back(
          {Tab::dcps, translate(s.language, "tab.dcps"), static_cast<std::uint32_t>(dcps)});
    }
  }
  const bool listed = std::any_of(view.tabs.begin(), view.tabs.end(),
                                  [&](const TabEntry& entry) { return entry.id == s.tab; });
  view.tab = listed ? s.tab : Tab::uploads;
}

void fill_lists(const ViewSource& s, View& view) {
  std::vector<ReceptionCard> receptions;
  for (const ReceptionInput& source : s.reception_sources) {
    if (!passes_filter(s, source.delivery ? &source.delivery->organization.id : nullptr)) continue;
    receptions.push_back(reception_card(s.language, source));
  }
  view.receptions = group_receptions(std::move(receptions));
  static const std::set<std::string> kNone;
  const std::set<std::string>& pending = s.pending_revocations ? *s.pending_revocations : kNone;
  for (const service::StoredDcp& dcp : s.stored_dcps) {
    if (passes_filter(s, &dcp.organization.id)) {
      view.dcps.push_back(dcp_row(s.language, dcp, pending));
    }
  }
  view.dcps_busy = s.dcp_requests != 0;
  view.confirm_delete_dcp = s.confirm_delete_dcp;
  view.collapsed.assign(s.collapsed.begin(), s.collapsed.end());
  if (signed_in(s)) view.archives.assign(s.archive_rows.begin(), s.archive_rows.end());
  if (s.share_form) {
    view.share_form = s.share_form;
    view.share_form->too_many = view.share_form->address_count >= 21;
  }
  for (const service::Authorization& a : s.authorizations) {
    if (!passes_filter(s, &a.organization.id)) continue;
    std::vector<UploadCard> uploads;
    for (const TransferCardInput& card : s.transfer_cards) {
      if (card.authorization_id && *card.authorization_id == a.id) uploads.push_back(card.card);
    }
    view.authorizations.push_back(authorization_card_of(s, a, std::move(uploads)));
  }
  for (const TransferCardInput& card : s.transfer_cards) {
    if (!card.authorization_id) view.transfers.push_back(card.card);
  }
  view.organizations = organization_options(s.upload_deliveries, s.authorizations);
  view.filter = s.organization_filter;
  view.signed_in = signed_in(s);
}

std::optional<AccountSummary> sidebar_account(const ViewSource& s) {
  if (!signed_in(s) || s.screen.kind == ScreenKind::sign_in) return std::nullopt;
  const std::string email = s.client_email.value_or("");
  const std::optional<service::Me>& me = s.account.me;
  if (me && me->account.email == email) {
    return account_summary(s.language, me->account.name, email, shared_organization_names(*me));
  }
  return account_summary(s.language, std::nullopt, email, std::nullopt);
}

}  // namespace

std::vector<OrganizationOption> organization_options(
    std::span<const service::Delivery> deliveries,
    std::span<const service::Authorization> authorizations) {
  std::vector<OrganizationOption> options;
  const auto add = [&](const service::OrganizationRef& org) {
    for (const OrganizationOption& option : options) {
      if (option.id == org.id) return;
    }
    options.push_back({org.id, org.name});
  };
  for (const service::Delivery& d : deliveries) add(d.organization);
  for (const service::Authorization& a : authorizations) add(a.organization);
  if (options.size() < 2) return {};
  std::stable_sort(options.begin(), options.end(),
                   [](const OrganizationOption& a, const OrganizationOption& b) {
                     if (a.name != b.name) return bytewise_less(a.name, b.name);
                     return bytewise_less(a.id, b.id);
                   });
  return options;
}

View build_view(const ViewSource& s) {
  const UploadEntryInput* shown =
      s.screen.kind == ScreenKind::delivery ? find_upload(s, s.screen.id) : nullptr;
  View view = build_base_view(s.language, shown ? shown->session : *s.draft);
  view.artwork_generation = s.screen_key;
  view.confirm_remove.reset();
  view.confirm_abandon = s.confirm_abandon;
  view.list_notice = s.list_notice;
  fill_screen(s, shown, view);
  fill_tabs(s, view);
  fill_lists(s, view);
  view.account = sidebar_account(s);
  return view;
}

}  // namespace orvanta::view
