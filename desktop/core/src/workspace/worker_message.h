// The result of one workspace job, as it travels on the result channel to the
// tick (jobs.h starts the jobs, Workspace::apply_message applies them).
//
// A job never interprets a ServiceError: it carries it as the call gave it.
// Payload fields are moved in from the job's own context.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "desktop/core/src/service/records.h"
#include "desktop/core/src/service/service_error.h"
#include "desktop/core/src/session/download_failure.h"
#include "desktop/core/src/values/language.h"
#include "uploader/src/dcp/facts.h"
#include "uploader/src/engine/download/records.h"
#include "uploader/src/engine/records.h"

namespace orvanta::workspace {

// What one service call answered: the value or the service's error.
template <class T>
using CallResult = std::expected<T, service::ServiceError>;

// The success of an account action: a fixed text key of the program
// ("account.name_saved", ...), or the address an invitation went to.
struct InvitationAddress {
  std::string email;
  bool operator==(const InvitationAddress&) const = default;
};
using AccountSuccess = std::variant<std::string_view, InvitationAddress>;
using AccountOutcome = CallResult<AccountSuccess>;

// The share's details once its download session is open at the storage, or
// why not: a service error (no access token could be had, or the service
// refused) or, for any other failure of the engine, the transfer failure it
// stands for.
using PrepareOutcome = std::expected<engine::DownloadDetails, session::DownloadError>;

struct CodeRequested {
  CallResult<void> result;
};
struct CodeVerified {
  CallResult<void> result;
};
struct SignedOut {};
struct DeliveriesLoaded {
  CallResult<std::vector<service::Delivery>> result;
};
struct DeliveryOpened {
  std::string delivery_id;
  CallResult<engine::Grant> result;
};
// `languages_saved`: Workspace::languages_saved_ when the request started; a
// language saved since is newer than the answer's.
struct AccountLoaded {
  CallResult<service::Me> result;
  std::uint64_t languages_saved = 0;
};
struct MeRefreshed {
  CallResult<service::Me> result;
  std::uint64_t languages_saved = 0;
};
struct MembersLoaded {
  std::string organization_id;
  CallResult<service::Members> result;
};
struct AccountActionDone {
  AccountOutcome outcome;
};
struct DeliveryMoved {
  CallResult<service::Delivery> result;
};
struct AuthorizationsLoaded {
  CallResult<std::vector<service::Authorization>> result;
};
struct UploadCreated {
  CallResult<service::Delivery> result;
};
struct FactsReported {
  std::string delivery_id;
  dcp::DcpFacts facts;  // the facts that were sent
  CallResult<void> result;
};
struct NoteSaved {
  std::string delivery_id;
  std::string note;  // the note sent
  CallResult<void> result;
};
struct TitleSaved {
  std::string delivery_id;
  std::string title;  // the title sent
  CallResult<void> result;
};
struct Abandoned {
  std::string delivery_id;
  CallResult<void> result;
};
// The grant of the re-read is dropped by the job; only the outcome travels.
struct DeliveryReread {
  std::string delivery_id;
  CallResult<void> result;
};
struct AuthorizationMoved {
  CallResult<service::Authorization> result;
};
struct LanguageSaved {
  CallResult<void> result;
  text::Language language = text::Language::en;  // the language sent
};
struct DcpsLoaded {
  CallResult<std::vector<service::StoredDcp>> result;
};
struct DcpShared {
  std::string dcp_id;
  CallResult<service::Shared> result;
};
struct DcpDeleted {
  CallResult<void> result;
};
struct ShareRevoked {
  std::string share_id;
  CallResult<void> result;
};
struct DownloadPrepared {
  PrepareOutcome outcome;
  std::string download_id;
  std::filesystem::path folder;  // the folder the person chose
  std::uint64_t number = 0;      // the preparation's number (Workspace::download_folder_chosen)
};
struct ArtworkFetched {
  std::string address;
  std::optional<std::string> thumbnail;  // a data URL; none when the fetch failed
};
struct ArchiveSet {
  std::string delivery_id;
  CallResult<void> result;
  bool archived = false;  // the flag that was sent
};

// The 26 kinds, in this order.
using WorkerMessage =
    std::variant<CodeRequested, CodeVerified, SignedOut, DeliveriesLoaded, DeliveryOpened,
                 AccountLoaded, MeRefreshed, MembersLoaded, AccountActionDone, DeliveryMoved,
                 AuthorizationsLoaded, UploadCreated, FactsReported, NoteSaved, TitleSaved,
                 Abandoned, DeliveryReread, AuthorizationMoved, LanguageSaved, DcpsLoaded,
                 DcpShared, DcpDeleted, ShareRevoked, DownloadPrepared, ArtworkFetched,
                 ArchiveSet>;

// One visitor of a WorkerMessage made of several lambdas, one per kind it
// handles (a generic lambda for the rest).
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// A message as it travels on the result channel, with the sign-in
// generation that its job was started under (the workspace bumps it at each
// sign-in and sign-out).
struct JobResult {
  std::uint64_t generation = 0;
  WorkerMessage message;
};

// Whether `message` answers a request of one sign-in: every kind but the
// sign-in's own (CodeRequested, CodeVerified, SignedOut) and ArtworkFetched,
// whose images belong to no account.
bool belongs_to_sign_in(const WorkerMessage& message);

// True for the errors that another try cannot mend: InvalidEmail,
// CodeExpired, AccountDisabled, NoAccess, DeliveryUnavailable,
// AuthorizationUnavailable, DcpUnavailable, and Http with status 403, 404,
// 409, 410 or 422. Every other error may be retried.
bool is_final_service_error(const service::ServiceError& error);

}  // namespace orvanta::workspace
