#include <algorithm>

#include "base/src/unicode.h"
#include "desktop/core/src/service/account_calls.h"
#include "desktop/core/src/service/delivery_calls.h"
#include "desktop/core/src/service/field_rules.h"
#include "desktop/core/src/workspace/ids.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

namespace {

constexpr std::size_t kNameLimit = 120;

// The words of `name` joined with single spaces; trimmed by the same cut.
std::u32string joined_words(std::u32string_view name) {
  std::u32string joined;
  bool in_word = false;
  for (const char32_t c : name) {
    if (base::is_white_space(c)) {
      in_word = false;
      continue;
    }
    if (!in_word && !joined.empty()) joined.push_back(U' ');
    joined.push_back(c);
    in_word = true;
  }
  return joined;
}

std::string role_sent(std::string_view role) {
  return role == "admin" ? "admin" : "member";
}

}  // namespace

void Workspace::open_account() {
  if (!signed_in()) return;
  list_notice_.reset();
  account_state_.account_notice.reset();
  screen_ = ScreenState::of(ScreenState::Kind::Account);
  load_account();
}

void Workspace::open_account_to_create() {
  if (!signed_in()) return;
  open_account();
  auto& counter = account_state_.create_counter;
  ++counter;
  if (counter == 0) counter = 1;  // the page looks for a change; 0 is never one
}

void Workspace::load_account() {
  ++account_state_.account_requests;
  start_call([saved = languages_saved_](service::ServiceClient& c) -> WorkerMessage {
    return AccountLoaded{service::me(c), saved};
  });
  if (const auto* organization = selected_shared_organization()) load_members(organization->id);
}

void Workspace::load_members(const std::string& organization_id) {
  ++account_state_.account_requests;
  start_call([organization_id](service::ServiceClient& c) -> WorkerMessage {
    return MembersLoaded{organization_id, service::list_members(c, organization_id)};
  });
}

const service::Organization* Workspace::selected_shared_organization() const {
  const auto& state = account_state_;
  if (!state.me || !state.selected_organization) return nullptr;
  const auto& organizations = state.me->organizations;
  const auto found =
      std::ranges::find(organizations, *state.selected_organization, &service::Organization::id);
  if (found == organizations.end() || found->kind != "shared") return nullptr;
  return &*found;
}

void Workspace::start_account_change(std::function<WorkerMessage(service::ServiceClient&)> call) {
  if (account_state_.account_requests != 0) return;
  account_state_.account_requests = 1;
  account_state_.account_notice.reset();
  start_call(std::move(call));
}

namespace {

// The id of the organisation the person administers among the selected one.
std::optional<std::string> administered(const service::Organization* organization) {
  if (organization == nullptr || organization->role != "admin") return std::nullopt;
  return organization->id;
}

AccountOutcome done(service::ServiceResult<void> result, std::string_view key) {
  if (!result) return std::unexpected(std::move(result.error()));
  return AccountSuccess{key};
}

}  // namespace

void Workspace::account_select_organization(const std::string& id) {
  auto& state = account_state_;
  if (!state.me) return;
  const auto found = std::ranges::find(state.me->organizations, id, &service::Organization::id);
  if (found == state.me->organizations.end()) return;
  state.selected_organization = found->id;
  state.account_notice.reset();
  if (found->kind == "shared") load_members(found->id);
}

void Workspace::account_rename(const std::string& name) {
  const auto decoded = base::decode_utf8(name);
  if (!decoded) return;  // the page sends UTF-8; anything else is not a name
  const auto words_of_name = joined_words(*decoded);
  if (words_of_name.size() > kNameLimit) {
    account_state_.account_notice = Notice{NoticeTone::error, words("error.name_too_long")};
    return;
  }
  start_account_change([name = base::encode_utf8(words_of_name)](service::ServiceClient& c) {
    return WorkerMessage{AccountActionDone{
        done(service::rename(c, name), name.empty() ? "account.name_cleared" : "account.name_saved")}};
  });
}

void Workspace::account_create_organization(const std::string& name) {
  const std::string trimmed(base::trim_white_space(name));
  if (trimmed.empty()) return;
  start_account_change([trimmed](service::ServiceClient& c) {
    return WorkerMessage{AccountActionDone{
        done(service::create_organization(c, trimmed), "account.organization_created")}};
  });
}

void Workspace::account_rename_organization(const std::string& name) {
  const auto id = administered(selected_shared_organization());
  const std::string trimmed(base::trim_white_space(name));
  if (!id || trimmed.empty()) return;
  start_account_change([id = *id, trimmed](service::ServiceClient& c) {
    return WorkerMessage{AccountActionDone{
        done(service::rename_organization(c, id, trimmed), "account.organization_renamed")}};
  });
}

void Workspace::account_invite_member(const std::string& email, const std::string& role) {
  const auto id = administered(selected_shared_organization());
  if (!id) return;
  start_account_change([id = *id, email, role = role_sent(role)](service::ServiceClient& c) {
    auto result = service::invite_member(c, id, email, role);
    if (!result) return WorkerMessage{AccountActionDone{std::unexpected(std::move(result.error()))}};
    // The notice shows the address as typed; the service got it lower-cased.
    return WorkerMessage{AccountActionDone{AccountSuccess{InvitationAddress{
        std::string(base::trim_white_space(email))}}}};
  });
}

void Workspace::account_change_role(const std::string& account_id, const std::string& role) {
  const auto id = administered(selected_shared_organization());
  if (!id) return;
  start_account_change([id = *id, account_id, role = role_sent(role)](service::ServiceClient& c) {
    return WorkerMessage{AccountActionDone{
        done(service::change_role(c, id, account_id, role), "account.role_changed")}};
  });
}

void Workspace::account_remove_member(const std::string& account_id) {
  const auto id = administered(selected_shared_organization());
  if (!id) return;
  start_account_change([id = *id, account_id](service::ServiceClient& c) {
    return WorkerMessage{AccountActionDone{
        done(service::remove_member(c, id, account_id), "account.member_removed")}};
  });
}

void Workspace::account_revoke_invitation(const std::string& invitation_id) {
  const auto id = administered(selected_shared_organization());
  if (!id) return;
  start_account_change([id = *id, invitation_id](service::ServiceClient& c) {
    return WorkerMessage{AccountActionDone{
        done(service::revoke_invitation(c, id, invitation_id), "account.invitation_revoked")}};
  });
}

void Workspace::account_leave_organization() {
  const auto* organization = selected_shared_organization();
  if (organization == nullptr) return;
  start_account_change([id = organization->id](service::ServiceClient& c) {
    return WorkerMessage{
        AccountActionDone{done(service::leave_organization(c, id), "account.left")}};
  });
}

void Workspace::account_accept_invitation(const std::string& id) {
  const auto& me = account_state_.me;
  if (!me) return;
  const auto& invitations = me->pending_member_invitations;
  if (std::ranges::find(invitations, id, &service::PendingMemberInvitation::id) ==
      invitations.end()) {
    return;
  }
  start_account_change([id](service::ServiceClient& c) {
    return WorkerMessage{
        AccountActionDone{done(service::accept_invitation(c, id), "account.joined")}};
  });
}

namespace {

// A record of `list` (deliveries or authorisations) with this id that is not
// in the target organisation already, and a target of the loaded account.
template <class Record>
bool movable(const std::vector<Record>& list, std::string_view id, std::string_view organization,
             const std::optional<service::Me>& me) {
  const bool elsewhere = std::ranges::any_of(
      list, [&](const Record& r) { return r.id == id && r.organization.id != organization; });
  return elsewhere && me &&
         std::ranges::find(me->organizations, organization, &service::Organization::id) !=
             me->organizations.end();
}

}  // namespace

void Workspace::account_move_delivery(const std::string& raw_id, const std::string& organization) {
  const std::string id = clean_id(raw_id);
  if (!movable(upload_deliveries_, id, organization, account_state_.me)) return;
  start_account_change([id, organization](service::ServiceClient& c) {
    return WorkerMessage{DeliveryMoved{service::move_delivery(c, id, organization)}};
  });
}

void Workspace::account_move_authorization(const std::string& raw_id,
                                           const std::string& organization) {
  const std::string id = clean_id(raw_id);
  if (!movable(authorizations_, id, organization, account_state_.me)) return;
  start_account_change([id, organization](service::ServiceClient& c) {
    return WorkerMessage{AuthorizationMoved{service::move_authorization(c, id, organization)}};
  });
}

void Workspace::account_set_language(const std::string& locale) {
  const auto language = text::language_from_code(locale);
  if (!language || !signed_in()) return;
  start_account_change([language = *language](service::ServiceClient& c) {
    return WorkerMessage{LanguageSaved{service::save_language(c, language), language}};
  });
}

void Workspace::apply_account(service::Me me, std::uint64_t languages_saved) {
  if (languages_saved != languages_saved_) {
    // Asked before a language was saved: its locale may be the older one.
    me.account.locale = std::string(text::language_code(language_));
  } else {
    text::Language language = system_language();
    if (me.account.locale) {
      language = text::parse_language(*me.account.locale);
      client_->set_language(language);
    }
    set_language(language);
  }

  auto& state = account_state_;
  const auto previous = state.selected_organization;
  const auto& organizations = me.organizations;
  const bool still_there =
      previous && std::ranges::find(organizations, *previous, &service::Organization::id) !=
                      organizations.end();
  if (!still_there) {
    const auto shared = std::ranges::find(organizations, "shared", &service::Organization::kind);
    if (shared != organizations.end()) {
      state.selected_organization = shared->id;
    } else if (!organizations.empty()) {
      state.selected_organization = organizations.front().id;
    } else {
      state.selected_organization.reset();
    }
  }
  state.me = std::move(me);
  if (screen_.kind == ScreenState::Kind::Account && state.selected_organization != previous) {
    if (const auto* organization = selected_shared_organization()) load_members(organization->id);
  }
}

}  // namespace orvanta::workspace
