#include <algorithm>

#include "base/src/ascii.h"
#include "base/src/unicode.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

namespace {

// The e-mail form both sides are compared in: trimmed, ASCII lower-cased.
std::string comparable_email(std::string_view email) {
  return base::ascii_lower(base::trim_white_space(email));
}

}  // namespace

void Workspace::apply(MeRefreshed&& m) {
  if (!m.result || !client_->is_signed_in()) return;
  const auto email = client_->email();
  if (!email || comparable_email(*email) != comparable_email(m.result->account.email)) return;
  apply_account(std::move(*m.result), m.languages_saved);
}

void Workspace::apply_account_message(WorkerMessage&& message) {
  auto& state = account_state_;
  if (state.account_requests > 0) --state.account_requests;

  // Every kind fails alike: the lost sign-in is the tick's to show.
  const auto failed = [&](const service::ServiceError& error) {
    if (error.kind == service::ServiceError::Kind::Unauthorized) return;
    state.account_notice = Notice{NoticeTone::error, text::service_error_text(error)};
  };
  const auto info = [&](std::string text) {
    state.account_notice = Notice{NoticeTone::info, std::move(text)};
  };
  const auto language = [] { return text::current_language(); };

  std::visit(
      Overloaded{
          [&](AccountLoaded&& m) {
            if (!m.result) return failed(m.result.error());
            apply_account(std::move(*m.result), m.languages_saved);
          },
          [&](MembersLoaded&& m) {
            if (!m.result) return failed(m.result.error());
            state.members.emplace(std::move(m.organization_id), std::move(*m.result));
          },
          [&](AccountActionDone&& m) {
            if (!m.outcome) return failed(m.outcome.error());
            if (const auto* key = std::get_if<std::string_view>(&*m.outcome)) {
              info(text::translate(language(), *key));
            } else {
              const auto& address = std::get<InvitationAddress>(*m.outcome).email;
              info(text::translate(language(), "account.invitation_sent", {{"email", address}}));
            }
            load_account();
            refresh();
          },
          [&](DeliveryMoved&& m) {
            if (!m.result) return failed(m.result.error());
            auto delivery = std::move(*m.result);
            delivery.id = base::to_lower_full(delivery.id);
            if (auto* entry = upload_by_id(delivery.id)) {
              entry->organization.emplace(delivery.organization.id, delivery.organization.name);
            }
            info(text::translate(language(), "account.delivery_moved",
                                 {{"organization", delivery.organization.name}}));
            auto same = std::ranges::find(upload_deliveries_, delivery.id, &service::Delivery::id);
            if (same != upload_deliveries_.end()) {
              *same = std::move(delivery);
            } else {
              upload_deliveries_.push_back(std::move(delivery));
            }
          },
          [&](AuthorizationMoved&& m) {
            if (!m.result) return failed(m.result.error());
            auto authorization = std::move(*m.result);
            authorization.id = base::to_lower_full(authorization.id);
            info(text::translate(language(), "account.authorization_moved",
                                 {{"organization", authorization.organization.name}}));
            auto same =
                std::ranges::find(authorizations_, authorization.id, &service::Authorization::id);
            if (same != authorizations_.end()) {
              *same = std::move(authorization);
            } else {
              authorizations_.push_back(std::move(authorization));
            }
            refresh();
          },
          [&](LanguageSaved&& m) {
            if (!m.result) return failed(m.result.error());
            ++languages_saved_;
            set_language(m.language);
            if (state.me) state.me->account.locale = std::string(text::language_code(m.language));
            info(text::translate(m.language, "account.language_saved"));
          },
          [](auto&&) {},
      },
      std::move(message));
}

}  // namespace orvanta::workspace
