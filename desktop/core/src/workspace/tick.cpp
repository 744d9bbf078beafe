#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

void Workspace::tick() {
  while (auto message = results_.receiver.try_receive()) apply_message(std::move(*message));

  if (auto vault = client_->take_vault_error(); !vault) {
    list_notice_ = Notice{NoticeTone::warning, text::service_error_text(vault.error())};
  }

  if (!client_->is_signed_in() && screen_.kind != ScreenState::Kind::SignIn) {
    screen_ = ScreenState::of(ScreenState::Kind::SignIn);
    set_language(system_language());
    if (!sign_in_busy_ && !sign_in_error_) sign_in_error_ = words("error.session_expired");
  }
}

bool Workspace::request_close() { return true; }

bool Workspace::close_ready() const { return close_pending_; }

}  // namespace orvanta::workspace
