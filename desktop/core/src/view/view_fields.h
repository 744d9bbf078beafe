// The view's records as their JSON documents see them: each record's keys
// in document order (the order of desktop/core/view_schema.json), the JSON
// names of the enumerations and the "kind" of each union alternative.
//
// `for_each_field(record, visit)` calls `visit(key, member)` once per key,
// in order, with the member as the record holds it (optionals, lists and
// nested records included); the caller decides how to write each value.
// A union alternative lists only its own keys, without "kind".
#pragma once

#include <string_view>

#include "desktop/core/src/view/artwork.h"
#include "desktop/core/src/view/view.h"

namespace orvanta::view {

// The JSON names of the enumerations.
std::string_view json_name(text::Language language);
std::string_view json_name(Screen screen);
std::string_view json_name(StepStatus status);
std::string_view json_name(TagTone tone);
std::string_view json_name(NoticeTone tone);
std::string_view json_name(SignInStep step);
std::string_view json_name(BadgeTone tone);
std::string_view json_name(UploadFileState state);
std::string_view json_name(FileState state);
std::string_view json_name(DownloadState state);
std::string_view json_name(Tab tab);

// The "kind" of the alternative a union holds.
std::string_view kind_name(const Card& card);
std::string_view kind_name(const ReceptionBadge& badge);

template <typename Visit>
void for_each_field(const View& v, Visit&& f) {
  f("locale", v.locale);
  f("screen", v.screen);
  f("windowTitle", v.window_title);
  f("identity", v.identity);
  f("steps", v.steps);
  f("film", v.film);
  f("card", v.card);
  f("footer", v.footer);
  f("artworkGeneration", v.artwork_generation);
  f("transfers", v.transfers);
  f("authorizations", v.authorizations);
  f("summary", v.summary);
  f("canGoBack", v.can_go_back);
  f("confirmRemove", v.confirm_remove);
  f("confirmAbandon", v.confirm_abandon);
  f("listNotice", v.list_notice);
  f("texts", v.texts);
  f("organizations", v.organizations);
  f("filter", v.filter);
  f("signedIn", v.signed_in);
  f("account", v.account);
  f("tabs", v.tabs);
  f("tab", v.tab);
  f("receptions", v.receptions);
  f("dcps", v.dcps);
  f("dcpsBusy", v.dcps_busy);
  f("shareForm", v.share_form);
  f("confirmDeleteDcp", v.confirm_delete_dcp);
  f("collapsed", v.collapsed);
  f("archives", v.archives);
}

template <typename Visit>
void for_each_field(const Identity& v, Visit&& f) {
  f("name", v.name);
  f("environment", v.environment);
}

template <typename Visit>
void for_each_field(const Step& v, Visit&& f) {
  f("number", v.number);
  f("label", v.label);
  f("status", v.status);
}

template <typename Visit>
void for_each_field(const FilmDetails& v, Visit&& f) {
  f("title", v.title);
  f("distributorName", v.distributor_name);
  f("instructions", v.instructions);
  f("tags", v.tags);
  f("cpls", v.cpls);
  f("note", v.note);
  f("details", v.details);
}

template <typename Visit>
void for_each_field(const Tag& v, Visit&& f) {
  f("text", v.text);
  f("tone", v.tone);
}

template <typename Visit>
void for_each_field(const Footer& v, Visit&& f) {
  f("version", v.version);
  f("build", v.build);
  f("updateStatus", v.update_status);
  f("canCheckUpdates", v.can_check_updates);
  f("offer", v.offer);
}

template <typename Visit>
void for_each_field(const Notice& v, Visit&& f) {
  f("tone", v.tone);
  f("text", v.text);
}

template <typename Visit>
void for_each_field(const ListTexts& v, Visit&& f) {
  f("title", v.title);
  f("account", v.account);
  f("allOrganizations", v.all_organizations);
  f("back", v.back);
  f("empty", v.empty);
  f("cancel", v.cancel);
  f("newUpload", v.new_upload);
  f("confirmAbandonTitle", v.confirm_abandon_title);
  f("confirmAbandonMessage", v.confirm_abandon_message);
  f("confirmAbandon", v.confirm_abandon);
}

template <typename Visit>
void for_each_field(const SignInCard& v, Visit&& f) {
  f("email", v.email);
  f("step", v.step);
  f("error", v.error);
  f("attemptsLeft", v.attempts_left);
  f("busy", v.busy);
}

template <typename Visit>
void for_each_field(const EmptyCard&, Visit&&) {}

template <typename Visit>
void for_each_field(const FolderCard& v, Visit&& f) {
  f("folder", v.folder);
  f("sourceCheck", v.source_check);
  f("canChoose", v.can_choose);
  f("canToggle", v.can_toggle);
  f("startLabel", v.start_label);
  f("canStart", v.can_start);
  f("warning", v.warning);
  f("status", v.status);
  f("cloud", v.cloud);
  f("note", v.note);
  f("title", v.title);
}

template <typename Visit>
void for_each_field(const TextField& v, Visit&& f) {
  f("label", v.label);
  f("placeholder", v.placeholder);
  f("value", v.value);
  f("max", v.max);
  f("editable", v.editable);
}

template <typename Visit>
void for_each_field(const ArrivalCard& v, Visit&& f) {
  f("folder", v.folder);
  f("message", v.message);
  f("percent", v.percent);
  f("fraction", v.fraction);
  f("sizeLabel", v.size_label);
}

template <typename Visit>
void for_each_field(const RefusedCard& v, Visit&& f) {
  f("title", v.title);
  f("message", v.message);
  f("folder", v.folder);
  f("canRetry", v.can_retry);
  f("canChoose", v.can_choose);
  f("canSendAgain", v.can_send_again);
}

template <typename Visit>
void for_each_field(const UploadCard& v, Visit&& f) {
  f("id", v.id);
  f("title", v.title);
  f("recipient", v.recipient);
  f("organization", v.organization);
  f("posterKey", v.poster_key);
  f("tags", v.tags);
  f("statusLabel", v.status_label);
  f("tone", v.tone);
  f("percent", v.percent);
  f("fraction", v.fraction);
  f("moving", v.moving);
  f("canRemove", v.can_remove);
  f("removeNeedsConfirm", v.remove_needs_confirm);
  f("abandon", v.abandon);
  f("shareDcpId", v.share_dcp_id);
  f("sendAgain", v.send_again);
  f("canArchive", v.can_archive);
}

template <typename Visit>
void for_each_field(const AuthorizationCard& v, Visit&& f) {
  f("id", v.id);
  f("title", v.title);
  f("partner", v.partner);
  f("quota", v.quota);
  f("expires", v.expires);
  f("instructions", v.instructions);
  f("organization", v.organization);
  f("stateLabel", v.state_label);
  f("dcpKind", v.dcp_kind);
  f("canNewUpload", v.can_new_upload);
  f("unavailableReason", v.unavailable_reason);
  f("uploads", v.uploads);
  f("collapsed", v.collapsed);
  f("summary", v.summary);
}

template <typename Visit>
void for_each_field(const ReceptionCard& v, Visit&& f) {
  f("id", v.id);
  f("title", v.title);
  f("sender", v.sender);
  f("viaOrvanta", v.via_orvanta);
  f("posterKey", v.poster_key);
  f("totalBytes", v.total_bytes);
  f("sizeLabel", v.size_label);
  f("expiresAt", v.expires_at);
  f("instructions", v.instructions);
  f("badge", v.badge);
  f("statusLabel", v.status_label);
  f("tone", v.tone);
  f("percent", v.percent);
  f("batchId", v.batch_id);
  f("film", v.film);
  f("distributor", v.distributor);
  f("cpls", v.cpls);
  f("canArchive", v.can_archive);
}

// The reception badge's alternatives.
template <typename Visit>
void for_each_field(const reception::Preparing& v, Visit&& f) {
  f("percent", v.percent);
}
template <typename Visit>
void for_each_field(const reception::Ready&, Visit&&) {}
template <typename Visit>
void for_each_field(const reception::Downloading& v, Visit&& f) {
  f("percent", v.percent);
}
template <typename Visit>
void for_each_field(const reception::Verifying& v, Visit&& f) {
  f("percent", v.percent);
}
template <typename Visit>
void for_each_field(const reception::Paused& v, Visit&& f) {
  f("percent", v.percent);
}
template <typename Visit>
void for_each_field(const reception::Downloaded& v, Visit&& f) {
  f("at", v.at);
}
template <typename Visit>
void for_each_field(const reception::Expired&, Visit&&) {}
template <typename Visit>
void for_each_field(const reception::Revoked&, Visit&&) {}

template <typename Visit>
void for_each_field(const CplRow& v, Visit&& f) {
  f("title", v.title);
  f("duration", v.duration);
}

template <typename Visit>
void for_each_field(const DcpRow& v, Visit&& f) {
  f("dcpId", v.dcp_id);
  f("title", v.title);
  f("totalBytes", v.total_bytes);
  f("sizeLabel", v.size_label);
  f("receivedAt", v.received_at);
  f("organization", v.organization);
  f("shares", v.shares);
}

template <typename Visit>
void for_each_field(const ShareRow& v, Visit&& f) {
  f("id", v.id);
  f("recipientEmail", v.recipient_email);
  f("state", v.state);
  f("statusLabel", v.status_label);
  f("tone", v.tone);
  f("expiresAt", v.expires_at);
  f("completedAt", v.completed_at);
  f("revoked", v.revoked);
  f("canRevoke", v.can_revoke);
  f("retryRevoke", v.retry_revoke);
}

template <typename Visit>
void for_each_field(const ShareForm& v, Visit&& f) {
  f("dcpId", v.dcp_id);
  f("title", v.title);
  f("busy", v.busy);
  f("addressCount", v.address_count);
  f("invalid", v.invalid);
  f("tooMany", v.too_many);
  f("error", v.error);
  f("accepted", v.accepted);
  f("failed", v.failed);
}

template <typename Visit>
void for_each_field(const ArchiveRow& v, Visit&& f) {
  f("id", v.id);
  f("direction", v.direction);
  f("title", v.title);
  f("detail", v.detail);
  f("organizationId", v.organization_id);
  f("organization", v.organization);
  f("statusLabel", v.status_label);
  f("tone", v.tone);
  f("busy", v.busy);
}

template <typename Visit>
void for_each_field(const TabEntry& v, Visit&& f) {
  f("id", v.id);
  f("label", v.label);
  f("count", v.count);
}

template <typename Visit>
void for_each_field(const OrganizationOption& v, Visit&& f) {
  f("id", v.id);
  f("name", v.name);
}

template <typename Visit>
void for_each_field(const AccountSummary& v, Visit&& f) {
  f("name", v.name);
  f("email", v.email);
  f("initials", v.initials);
  f("organization", v.organization);
  f("moreOrganizations", v.more_organizations);
  f("organizationsTitle", v.organizations_title);
  f("createOrganization", v.create_organization);
  f("title", v.title);
}

template <typename Visit>
void for_each_field(const AccountView& v, Visit&& f) {
  f("email", v.email);
  f("device", v.device);
  f("organizations", v.organizations);
  f("selected", v.selected);
  f("members", v.members);
  f("invitations", v.invitations);
  f("pendingMemberInvitations", v.pending_member_invitations);
  f("deliveries", v.deliveries);
  f("authorizations", v.authorizations);
  f("canManage", v.can_manage);
  f("canLeave", v.can_leave);
  f("busy", v.busy);
  f("notice", v.notice);
  f("name", v.name);
  f("focusCreate", v.focus_create);
  f("locale", v.locale);
  f("languages", v.languages);
}

template <typename Visit>
void for_each_field(const OrganizationRow& v, Visit&& f) {
  f("id", v.id);
  f("name", v.name);
  f("personal", v.personal);
  f("admin", v.admin);
  f("roleLabel", v.role_label);
}

template <typename Visit>
void for_each_field(const MemberRow& v, Visit&& f) {
  f("accountId", v.account_id);
  f("email", v.email);
  f("role", v.role);
  f("roleLabel", v.role_label);
  f("me", v.me);
}

template <typename Visit>
void for_each_field(const InvitationRow& v, Visit&& f) {
  f("id", v.id);
  f("email", v.email);
  f("roleLabel", v.role_label);
  f("expires", v.expires);
}

template <typename Visit>
void for_each_field(const ReceivedInvitation& v, Visit&& f) {
  f("id", v.id);
  f("organization", v.organization);
  f("invitedBy", v.invited_by);
}

template <typename Visit>
void for_each_field(const AccountItemRow& v, Visit&& f) {
  f("id", v.id);
  f("title", v.title);
  f("organizationId", v.organization_id);
  f("organization", v.organization);
  f("suggestion", v.suggestion);
}

template <typename Visit>
void for_each_field(const LanguageOption& v, Visit&& f) {
  f("locale", v.locale);
  f("name", v.name);
}

template <typename Visit>
void for_each_field(const TransferView& v, Visit&& f) {
  f("title", v.title);
  f("folder", v.folder);
  f("percent", v.percent);
  f("fraction", v.fraction);
  f("sizeLabel", v.size_label);
  f("rate", v.rate);
  f("detailLabel", v.detail_label);
  f("remaining", v.remaining);
  f("status", v.status);
  f("notice", v.notice);
  f("files", v.files);
  f("filesFolded", v.files_folded);
  f("canPause", v.can_pause);
  f("canResume", v.can_resume);
  f("resumeLabel", v.resume_label);
  f("pausing", v.pausing);
  f("moving", v.moving);
  f("ignored", v.ignored);
  f("cloud", v.cloud);
}

template <typename Visit>
void for_each_field(const UploadFileRow& v, Visit&& f) {
  f("name", v.name);
  f("sizeLabel", v.size_label);
  f("fraction", v.fraction);
  f("moving", v.moving);
  f("state", v.state);
}

template <typename Visit>
void for_each_field(const DownloadView& v, Visit&& f) {
  f("id", v.id);
  f("title", v.title);
  f("film", v.film);
  f("distributor", v.distributor);
  f("sender", v.sender);
  f("sizeLabel", v.size_label);
  f("cpls", v.cpls);
  f("destination", v.destination);
  f("files", v.files);
  f("percent", v.percent);
  f("verifiedLabel", v.verified_label);
  f("etaSeconds", v.eta_seconds);
  f("phase", v.phase);
  f("missingBytes", v.missing_bytes);
  f("existing", v.existing);
  f("notice", v.notice);
  f("busy", v.busy);
  f("canChoose", v.can_choose);
  f("canStart", v.can_start);
  f("canPause", v.can_pause);
  f("canReveal", v.can_reveal);
}

template <typename Visit>
void for_each_field(const FileRow& v, Visit&& f) {
  f("path", v.path);
  f("size", v.size);
  f("sizeLabel", v.size_label);
  f("fraction", v.fraction);
  f("state", v.state);
}

template <typename Visit>
void for_each_field(const ExistingDownload& v, Visit&& f) {
  f("path", v.path);
  f("resumable", v.resumable);
}

template <typename Visit>
void for_each_field(const Artwork& v, Visit&& f) {
  f("generation", v.generation);
  f("logo", v.logo);
  f("poster", v.poster);
  f("distributorLogo", v.distributor_logo);
  f("thumbnails", v.thumbnails);
}

template <typename Visit>
void for_each_field(const ArtworkImage& v, Visit&& f) {
  f("key", v.key);
  f("image", v.image);
}

}  // namespace orvanta::view
