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

void Workspace::apply_result(JobResult result) {
  // An answer to another person, or to a sign-in that has ended, reaches
  // none of the lists, forms or screens of the one signed in now.
  if (result.generation != sign_in_generation_ && belongs_to_sign_in(result.message)) {
    give_back(result.message);
    return;
  }
  if (auto* fetched = std::get_if<ArtworkFetched>(&result.message);
      fetched != nullptr && result.generation != sign_in_generation_) {
    apply_ended_artwork(std::move(*fetched));
    return;
  }
  apply_message(std::move(result.message));
}

void Workspace::give_back(const WorkerMessage& message) {
  // The other marks of a request (the account's requests, the opening, the
  // creation, the re-read, the share form, the preparation's mark) went with
  // the sign-in that started it. What the service did, or refused, still
  // reaches what this computer keeps: the uploads' files, the pending
  // revocations, the archive flag that the lists kept for the request.
  std::visit(Overloaded{
                 [this](const DcpDeleted&) { end_dcp_request(); },
                 [this](const ShareRevoked& m) {
                   end_dcp_request();
                   record_revocation(m);
                 },
                 [this](const ArchiveSet& m) {
                   pending_archive_.erase(m.delivery_id);
                   if (!m.result) (void)set_archived(m.delivery_id, !m.archived);
                 },
                 [this](const Abandoned& m) {
                   if (m.result) let_go_of_abandoned(m.delivery_id);
                 },
                 [this](const DownloadPrepared& m) { (void)end_preparation(m); },
                 [](const auto&) {},
             },
             message);
}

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
