#include "desktop/core/src/view/view_json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/src/check.h"
#include "base/src/json.h"

namespace orvanta::view {
namespace {

template <typename Enum, std::size_t N>
std::string_view enum_name(const std::array<std::string_view, N>& names, Enum value) {
  const auto index = static_cast<std::size_t>(value);
  ORVANTA_CHECK(index < N);
  return names[index];
}

constexpr std::array<std::string_view, 7> kScreenNames = {
    "signIn", "list", "account", "newUpload", "delivery", "download", "archives"};
constexpr std::array<std::string_view, 6> kStepStatusNames = {
    "done", "current", "upcoming", "skippedWarning", "skipped", "failed"};
constexpr std::array<std::string_view, 2> kTagToneNames = {"kind", "detail"};
constexpr std::array<std::string_view, 3> kNoticeToneNames = {"info", "warning", "error"};
constexpr std::array<std::string_view, 2> kSignInStepNames = {"email", "code"};
constexpr std::array<std::string_view, 5> kBadgeToneNames = {"active", "neutral", "warning",
                                                             "success", "error"};
constexpr std::array<std::string_view, 4> kUploadFileStateNames = {"waiting", "sending", "paused",
                                                                   "sent"};
constexpr std::array<std::string_view, 4> kFileStateNames = {"waiting", "pending", "downloading",
                                                             "done"};
constexpr std::array<std::string_view, 11> kDownloadStateNames = {
    "ready",  "choosingDestination", "downloading", "waiting", "verifying",   "paused",
    "interrupted", "completed",      "revoked",     "expired", "importFailed"};
// In the order of the Card and ReceptionBadge alternatives.
constexpr std::array<std::string_view, 8> kCardKinds = {
    "signIn", "empty", "folder", "transfer", "account", "download", "arrival", "refused"};
constexpr std::array<std::string_view, 8> kBadgeKinds = {
    "preparing", "ready", "downloading", "verifying", "paused", "downloaded", "expired", "revoked"};
static_assert(kCardKinds.size() == std::variant_size_v<Card>);
static_assert(kBadgeKinds.size() == std::variant_size_v<ReceptionBadge>);

// Writes the records field by field over base's streaming writer. Each
// record's `fields` writes its keys in document order without the braces,
// so that a card can put a whole record's keys right after its "kind".
class DocumentWriter {
 public:
  std::string take() { return out_.take(); }

  template <typename T>
  void field(std::string_view key, const T& v) {
    out_.key(key);
    value(v);
  }

  template <typename Record>
  void record(const Record& r) {
    out_.begin_object();
    fields(r);
    out_.end_object();
  }

  // Plain values.
  void value(const std::string& s) { out_.string(s); }
  void value(bool b) { out_.boolean(b); }
  void value(std::uint8_t n) { out_.unsigned_integer(n); }
  void value(std::uint32_t n) { out_.unsigned_integer(n); }
  void value(std::uint64_t n) { out_.unsigned_integer(n); }
  // A fraction that is always a number: 0 when it is not finite.
  void value(float f) { number(std::isfinite(f) ? f : 0.0F); }
  void value(const std::optional<float>& f) {
    if (f && std::isfinite(*f)) {
      number(*f);
    } else {
      out_.null();
    }
  }
  template <typename T>
  void value(const std::optional<T>& v) {
    if (v) {
      value(*v);
    } else {
      out_.null();
    }
  }
  template <typename T>
  void value(const std::vector<T>& items) {
    out_.begin_array();
    for (const T& item : items) value(item);
    out_.end_array();
  }

  // Enumerations.
  void value(text::Language l) { out_.string(text::language_code(l)); }
  void value(Screen s) { out_.string(enum_name(kScreenNames, s)); }
  void value(StepStatus s) { out_.string(enum_name(kStepStatusNames, s)); }
  void value(TagTone t) { out_.string(enum_name(kTagToneNames, t)); }
  void value(NoticeTone t) { out_.string(enum_name(kNoticeToneNames, t)); }
  void value(SignInStep s) { out_.string(enum_name(kSignInStepNames, s)); }
  void value(BadgeTone t) { out_.string(enum_name(kBadgeToneNames, t)); }
  void value(UploadFileState s) { out_.string(enum_name(kUploadFileStateNames, s)); }
  void value(FileState s) { out_.string(enum_name(kFileStateNames, s)); }
  void value(DownloadState s) { out_.string(enum_name(kDownloadStateNames, s)); }
  void value(Tab t) { out_.string(tab_name(t)); }

  // Records: every other type (optionals and lists are more specialised
  // above and win).
  template <typename Record>
  void value(const Record& r) {
    record(r);
  }

  // Tagged unions: "kind", then the alternative's own keys.
  void value(const Card& card) { tagged(card, kCardKinds); }
  void value(const ReceptionBadge& badge) { tagged(badge, kBadgeKinds); }

  void fields(const View& v) {
    field("locale", v.locale);
    field("screen", v.screen);
    field("windowTitle", v.window_title);
    field("identity", v.identity);
    field("steps", v.steps);
    field("film", v.film);
    field("card", v.card);
    field("footer", v.footer);
    field("artworkGeneration", v.artwork_generation);
    field("transfers", v.transfers);
    field("authorizations", v.authorizations);
    field("summary", v.summary);
    field("canGoBack", v.can_go_back);
    field("confirmRemove", v.confirm_remove);
    field("confirmAbandon", v.confirm_abandon);
    field("listNotice", v.list_notice);
    field("texts", v.texts);
    field("organizations", v.organizations);
    field("filter", v.filter);
    field("signedIn", v.signed_in);
    field("account", v.account);
    field("tabs", v.tabs);
    field("tab", v.tab);
    field("receptions", v.receptions);
    field("dcps", v.dcps);
    field("dcpsBusy", v.dcps_busy);
    field("shareForm", v.share_form);
    field("confirmDeleteDcp", v.confirm_delete_dcp);
    field("collapsed", v.collapsed);
    field("archives", v.archives);
  }

  void fields(const Identity& v) {
    field("name", v.name);
    field("environment", v.environment);
  }

  void fields(const Step& v) {
    field("number", v.number);
    field("label", v.label);
    field("status", v.status);
  }

  void fields(const FilmDetails& v) {
    field("title", v.title);
    field("distributorName", v.distributor_name);
    field("instructions", v.instructions);
    field("tags", v.tags);
    field("cpls", v.cpls);
    field("note", v.note);
    field("details", v.details);
  }

  void fields(const Tag& v) {
    field("text", v.text);
    field("tone", v.tone);
  }

  void fields(const Footer& v) {
    field("version", v.version);
    field("build", v.build);
    field("updateStatus", v.update_status);
    field("canCheckUpdates", v.can_check_updates);
    field("offer", v.offer);
  }

  void fields(const Notice& v) {
    field("tone", v.tone);
    field("text", v.text);
  }

  void fields(const ListTexts& v) {
    field("title", v.title);
    field("account", v.account);
    field("allOrganizations", v.all_organizations);
    field("back", v.back);
    field("empty", v.empty);
    field("cancel", v.cancel);
    field("newUpload", v.new_upload);
    field("confirmAbandonTitle", v.confirm_abandon_title);
    field("confirmAbandonMessage", v.confirm_abandon_message);
    field("confirmAbandon", v.confirm_abandon);
  }

  void fields(const SignInCard& v) {
    field("email", v.email);
    field("step", v.step);
    field("error", v.error);
    field("attemptsLeft", v.attempts_left);
    field("busy", v.busy);
  }

  void fields(const EmptyCard&) {}

  void fields(const FolderCard& v) {
    field("folder", v.folder);
    field("sourceCheck", v.source_check);
    field("canChoose", v.can_choose);
    field("canToggle", v.can_toggle);
    field("startLabel", v.start_label);
    field("canStart", v.can_start);
    field("warning", v.warning);
    field("status", v.status);
    field("cloud", v.cloud);
    field("note", v.note);
    field("title", v.title);
  }

  void fields(const TextField& v) {
    field("label", v.label);
    field("placeholder", v.placeholder);
    field("value", v.value);
    field("max", v.max);
    field("editable", v.editable);
  }

  void fields(const ArrivalCard& v) {
    field("folder", v.folder);
    field("message", v.message);
    field("percent", v.percent);
    field("fraction", v.fraction);
    field("sizeLabel", v.size_label);
  }

  void fields(const RefusedCard& v) {
    field("title", v.title);
    field("message", v.message);
    field("folder", v.folder);
    field("canRetry", v.can_retry);
    field("canChoose", v.can_choose);
    field("canSendAgain", v.can_send_again);
  }

  void fields(const UploadCard& v) {
    field("id", v.id);
    field("title", v.title);
    field("recipient", v.recipient);
    field("organization", v.organization);
    field("posterKey", v.poster_key);
    field("tags", v.tags);
    field("statusLabel", v.status_label);
    field("tone", v.tone);
    field("percent", v.percent);
    field("fraction", v.fraction);
    field("moving", v.moving);
    field("canRemove", v.can_remove);
    field("removeNeedsConfirm", v.remove_needs_confirm);
    field("abandon", v.abandon);
    field("shareDcpId", v.share_dcp_id);
    field("sendAgain", v.send_again);
    field("canArchive", v.can_archive);
  }

  void fields(const AuthorizationCard& v) {
    field("id", v.id);
    field("title", v.title);
    field("partner", v.partner);
    field("quota", v.quota);
    field("expires", v.expires);
    field("instructions", v.instructions);
    field("organization", v.organization);
    field("stateLabel", v.state_label);
    field("dcpKind", v.dcp_kind);
    field("canNewUpload", v.can_new_upload);
    field("unavailableReason", v.unavailable_reason);
    field("uploads", v.uploads);
    field("collapsed", v.collapsed);
    field("summary", v.summary);
  }

  void fields(const ReceptionCard& v) {
    field("id", v.id);
    field("title", v.title);
    field("sender", v.sender);
    field("viaOrvanta", v.via_orvanta);
    field("posterKey", v.poster_key);
    field("totalBytes", v.total_bytes);
    field("sizeLabel", v.size_label);
    field("expiresAt", v.expires_at);
    field("instructions", v.instructions);
    field("badge", v.badge);
    field("statusLabel", v.status_label);
    field("tone", v.tone);
    field("percent", v.percent);
    field("batchId", v.batch_id);
    field("film", v.film);
    field("distributor", v.distributor);
    field("cpls", v.cpls);
    field("canArchive", v.can_archive);
  }

  // The reception badge's alternatives.
  void fields(const reception::Preparing& v) { field("percent", v.percent); }
  void fields(const reception::Ready&) {}
  void fields(const reception::Downloading& v) { field("percent", v.percent); }
  void fields(const reception::Verifying& v) { field("percent", v.percent); }
  void fields(const reception::Paused& v) { field("percent", v.percent); }
  void fields(const reception::Downloaded& v) { field("at", v.at); }
  void fields(const reception::Expired&) {}
  void fields(const reception::Revoked&) {}

  void fields(const CplRow& v) {
    field("title", v.title);
    field("duration", v.duration);
  }

  void fields(const DcpRow& v) {
    field("dcpId", v.dcp_id);
    field("title", v.title);
    field("totalBytes", v.total_bytes);
    field("sizeLabel", v.size_label);
    field("receivedAt", v.received_at);
    field("organization", v.organization);
    field("shares", v.shares);
  }

  void fields(const ShareRow& v) {
    field("id", v.id);
    field("recipientEmail", v.recipient_email);
    field("state", v.state);
    field("statusLabel", v.status_label);
    field("tone", v.tone);
    field("expiresAt", v.expires_at);
    field("completedAt", v.completed_at);
    field("revoked", v.revoked);
    field("canRevoke", v.can_revoke);
    field("retryRevoke", v.retry_revoke);
  }

  void fields(const ShareForm& v) {
    field("dcpId", v.dcp_id);
    field("title", v.title);
    field("busy", v.busy);
    field("addressCount", v.address_count);
    field("invalid", v.invalid);
    field("tooMany", v.too_many);
    field("error", v.error);
    field("accepted", v.accepted);
    field("failed", v.failed);
  }

  void fields(const ArchiveRow& v) {
    field("id", v.id);
    field("direction", v.direction);
    field("title", v.title);
    field("detail", v.detail);
    field("organizationId", v.organization_id);
    field("organization", v.organization);
    field("statusLabel", v.status_label);
    field("tone", v.tone);
    field("busy", v.busy);
  }

  void fields(const TabEntry& v) {
    field("id", v.id);
    field("label", v.label);
    field("count", v.count);
  }

  void fields(const OrganizationOption& v) {
    field("id", v.id);
    field("name", v.name);
  }

  void fields(const AccountSummary& v) {
    field("name", v.name);
    field("email", v.email);
    field("initials", v.initials);
    field("organization", v.organization);
    field("moreOrganizations", v.more_organizations);
    field("organizationsTitle", v.organizations_title);
    field("createOrganization", v.create_organization);
    field("title", v.title);
  }

  void fields(const AccountView& v) {
    field("email", v.email);
    field("device", v.device);
    field("organizations", v.organizations);
    field("selected", v.selected);
    field("members", v.members);
    field("invitations", v.invitations);
    field("pendingMemberInvitations", v.pending_member_invitations);
    field("deliveries", v.deliveries);
    field("authorizations", v.authorizations);
    field("canManage", v.can_manage);
    field("canLeave", v.can_leave);
    field("busy", v.busy);
    field("notice", v.notice);
    field("name", v.name);
    field("focusCreate", v.focus_create);
    field("locale", v.locale);
    field("languages", v.languages);
  }

  void fields(const OrganizationRow& v) {
    field("id", v.id);
    field("name", v.name);
    field("personal", v.personal);
    field("admin", v.admin);
    field("roleLabel", v.role_label);
  }

  void fields(const MemberRow& v) {
    field("accountId", v.account_id);
    field("email", v.email);
    field("role", v.role);
    field("roleLabel", v.role_label);
    field("me", v.me);
  }

  void fields(const InvitationRow& v) {
    field("id", v.id);
    field("email", v.email);
    field("roleLabel", v.role_label);
    field("expires", v.expires);
  }

  void fields(const ReceivedInvitation& v) {
    field("id", v.id);
    field("organization", v.organization);
    field("invitedBy", v.invited_by);
  }

  void fields(const AccountItemRow& v) {
    field("id", v.id);
    field("title", v.title);
    field("organizationId", v.organization_id);
    field("organization", v.organization);
    field("suggestion", v.suggestion);
  }

  void fields(const LanguageOption& v) {
    field("locale", v.locale);
    field("name", v.name);
  }

  void fields(const TransferView& v) {
    field("title", v.title);
    field("folder", v.folder);
    field("percent", v.percent);
    field("fraction", v.fraction);
    field("sizeLabel", v.size_label);
    field("rate", v.rate);
    field("detailLabel", v.detail_label);
    field("remaining", v.remaining);
    field("status", v.status);
    field("notice", v.notice);
    field("files", v.files);
    field("filesFolded", v.files_folded);
    field("canPause", v.can_pause);
    field("canResume", v.can_resume);
    field("resumeLabel", v.resume_label);
    field("pausing", v.pausing);
    field("moving", v.moving);
    field("ignored", v.ignored);
    field("cloud", v.cloud);
  }

  void fields(const UploadFileRow& v) {
    field("name", v.name);
    field("sizeLabel", v.size_label);
    field("fraction", v.fraction);
    field("moving", v.moving);
    field("state", v.state);
  }

  void fields(const DownloadView& v) {
    field("id", v.id);
    field("title", v.title);
    field("film", v.film);
    field("distributor", v.distributor);
    field("sender", v.sender);
    field("sizeLabel", v.size_label);
    field("cpls", v.cpls);
    field("destination", v.destination);
    field("files", v.files);
    field("percent", v.percent);
    field("verifiedLabel", v.verified_label);
    field("etaSeconds", v.eta_seconds);
    field("phase", v.phase);
    field("missingBytes", v.missing_bytes);
    field("existing", v.existing);
    field("notice", v.notice);
    field("busy", v.busy);
    field("canChoose", v.can_choose);
    field("canStart", v.can_start);
    field("canPause", v.can_pause);
    field("canReveal", v.can_reveal);
  }

  void fields(const FileRow& v) {
    field("path", v.path);
    field("size", v.size);
    field("sizeLabel", v.size_label);
    field("fraction", v.fraction);
    field("state", v.state);
  }

  void fields(const ExistingDownload& v) {
    field("path", v.path);
    field("resumable", v.resumable);
  }

  void fields(const Artwork& v) {
    field("generation", v.generation);
    field("logo", v.logo);
    field("poster", v.poster);
    field("distributorLogo", v.distributor_logo);
    field("thumbnails", v.thumbnails);
  }

  void fields(const ArtworkImage& v) {
    field("key", v.key);
    field("image", v.image);
  }

 private:
  // The shortest decimal form that reads back as the same float.
  void number(float f) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, f).ptr;
    out_.value(base::JsonValue::number(std::string(buffer, end), false));
  }

  template <typename Variant, std::size_t N>
  void tagged(const Variant& v, const std::array<std::string_view, N>& kinds) {
    out_.begin_object();
    out_.key("kind").string(kinds[v.index()]);
    std::visit([this](const auto& alternative) { fields(alternative); }, v);
    out_.end_object();
  }

  base::JsonWriter out_;
};

}  // namespace

std::string write_view(const View& view) {
  DocumentWriter writer;
  writer.record(view);
  return writer.take();
}

std::string write_artwork(const Artwork& artwork) {
  DocumentWriter writer;
  writer.record(artwork);
  return writer.take();
}

}  // namespace orvanta::view
