#include "desktop/core/src/view/view_fields.h"

#include <array>

#include "base/src/check.h"

namespace orvanta::view {
namespace {

template <typename Enum, std::size_t N>
std::string_view name_at(const std::array<std::string_view, N>& names, Enum value) {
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
    "ready",       "choosingDestination", "downloading", "waiting", "verifying",   "paused",
    "interrupted", "completed",           "revoked",     "expired", "importFailed"};
// In the order of the alternatives of Card and ReceptionBadge.
constexpr std::array<std::string_view, 8> kCardKinds = {
    "signIn", "empty", "folder", "transfer", "account", "download", "arrival", "refused"};
constexpr std::array<std::string_view, 8> kBadgeKinds = {
    "preparing", "ready", "downloading", "verifying", "paused", "downloaded", "expired", "revoked"};
static_assert(kCardKinds.size() == std::variant_size_v<Card>);
static_assert(kBadgeKinds.size() == std::variant_size_v<ReceptionBadge>);

}  // namespace

std::string_view json_name(text::Language language) { return text::language_code(language); }
std::string_view json_name(Screen screen) { return name_at(kScreenNames, screen); }
std::string_view json_name(StepStatus status) { return name_at(kStepStatusNames, status); }
std::string_view json_name(TagTone tone) { return name_at(kTagToneNames, tone); }
std::string_view json_name(NoticeTone tone) { return name_at(kNoticeToneNames, tone); }
std::string_view json_name(SignInStep step) { return name_at(kSignInStepNames, step); }
std::string_view json_name(BadgeTone tone) { return name_at(kBadgeToneNames, tone); }
std::string_view json_name(UploadFileState state) { return name_at(kUploadFileStateNames, state); }
std::string_view json_name(FileState state) { return name_at(kFileStateNames, state); }
std::string_view json_name(DownloadState state) { return name_at(kDownloadStateNames, state); }
std::string_view json_name(Tab tab) { return tab_name(tab); }

std::string_view kind_name(const Card& card) { return kCardKinds[card.index()]; }
std::string_view kind_name(const ReceptionBadge& badge) { return kBadgeKinds[badge.index()]; }

}  // namespace orvanta::view
