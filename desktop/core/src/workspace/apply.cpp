#include <type_traits>

#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

namespace {

template <class M>
constexpr bool is_account_kind =
    std::is_same_v<M, AccountLoaded> || std::is_same_v<M, MembersLoaded> ||
    std::is_same_v<M, AccountActionDone> || std::is_same_v<M, DeliveryMoved> ||
    std::is_same_v<M, AuthorizationMoved> || std::is_same_v<M, LanguageSaved>;

}  // namespace

void Workspace::apply_message(WorkerMessage message) {
  const bool account = std::visit(
      []<class M>(const M&) { return is_account_kind<std::decay_t<M>>; }, message);
  if (account) {
    apply_account_message(std::move(message));
    return;
  }
  std::visit(
      [this]<class M>(M&& kind) {
        if constexpr (!is_account_kind<std::decay_t<M>>) apply(std::forward<M>(kind));
      },
      std::move(message));
}

}  // namespace orvanta::workspace
