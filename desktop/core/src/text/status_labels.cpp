#include "desktop/core/src/text/status_labels.h"

#include <algorithm>
#include <type_traits>

#include "base/src/unicode.h"
#include "desktop/core/src/text/dcp_text.h"
#include "desktop/core/src/text/translate.h"

namespace orvanta::text {
namespace {

using view::BadgeTone;

// A percent with its text: "{key}_percent" {percent} when there is one,
// else the plain key.
ReceptionLabel with_optional_percent(std::string_view key, BadgeTone tone,
                                     std::optional<std::uint8_t> percent) {
  if (!percent) return {current_text(key), tone, std::nullopt};
  return {current_text(std::string(key) + "_percent", {{"percent", *percent}}), tone, percent};
}

}  // namespace

std::uint8_t progress_percent(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  // 100 times a 64-bit count needs more than 64 bits.
  __extension__ using Wide = unsigned __int128;
  const Wide hundredfold = static_cast<Wide>(std::min(done, total)) * 100;
  return static_cast<std::uint8_t>(hundredfold / total);
}

std::string closed_upload_status_text(std::string_view state) {
  if (state == "abandoning") return current_text("status.abandoning");
  if (state == "abandoned") return current_text("status.abandoned");
  if (state == "revoked") return current_text("status.revoked");
  return current_text("status.expired");
}

ReceptionLabel reception_status_label(const view::ReceptionBadge& badge) {
  namespace reception = view::reception;
  return std::visit(
      [](const auto& state) -> ReceptionLabel {
        using State = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<State, reception::Preparing>) {
          return {current_text("reception.preparing", {{"percent", state.percent}}),
                  BadgeTone::neutral, state.percent};
        } else if constexpr (std::is_same_v<State, reception::Ready>) {
          return {current_text("reception.ready"), BadgeTone::active, std::nullopt};
        } else if constexpr (std::is_same_v<State, reception::Downloading>) {
          return with_optional_percent("reception.downloading", BadgeTone::active, state.percent);
        } else if constexpr (std::is_same_v<State, reception::Verifying>) {
          return with_optional_percent("reception.verifying", BadgeTone::active, state.percent);
        } else if constexpr (std::is_same_v<State, reception::Paused>) {
          return with_optional_percent("reception.paused", BadgeTone::neutral, state.percent);
        } else if constexpr (std::is_same_v<State, reception::Downloaded>) {
          if (!state.at) return {current_text("reception.downloaded"), BadgeTone::success, std::nullopt};
          return {current_text("reception.downloaded_on", {{"date", *state.at}}), BadgeTone::success,
                  std::nullopt};
        } else if constexpr (std::is_same_v<State, reception::Expired>) {
          return {current_text("reception.expired"), BadgeTone::neutral, std::nullopt};
        } else {
          static_assert(std::is_same_v<State, reception::Revoked>);
          return {current_text("reception.revoked"), BadgeTone::warning, std::nullopt};
        }
      },
      badge);
}

StatusLabel share_status_label(std::string_view state) {
  if (state == "revoked") return {current_text("reception.revoked"), BadgeTone::warning};
  if (state == "expired") return {current_text("reception.expired"), BadgeTone::neutral};
  if (state == "downloading") return {current_text("reception.downloading"), BadgeTone::active};
  if (state == "completed") return {current_text("reception.downloaded"), BadgeTone::success};
  return {current_text("share.pending"), BadgeTone::neutral};
}

std::string role_label(std::string_view role) {
  return current_text(role == "admin" ? "role.admin" : "role.member");
}

std::optional<std::string> non_blank(std::optional<std::string_view> text) {
  if (!text || base::trim_white_space(*text).empty()) return std::nullopt;
  return std::string(*text);
}

std::optional<std::string> candidate_title(std::optional<std::string_view> first,
                                           std::optional<std::string_view> second) {
  for (const std::optional<std::string_view>& candidate : {first, second}) {
    if (!candidate) continue;
    if (std::optional<std::string> name = film_name(*candidate)) return name;
  }
  return std::nullopt;
}

std::optional<std::string> folder_title(const std::filesystem::path& folder) {
  // A folder written with a trailing separator still names its last folder.
  std::filesystem::path last = folder.filename();
  if (last.empty()) last = folder.parent_path().filename();
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  const std::string name = last.string();
  if (!base::is_valid_utf8(name)) return std::nullopt;
  return film_name(name);
}

std::string upload_title(std::optional<std::string_view> preferred,
                         std::optional<std::string_view> first,
                         std::optional<std::string_view> second) {
  if (preferred) {
    const std::string_view trimmed = base::trim_white_space(*preferred);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  if (std::optional<std::string> candidate = candidate_title(first, second)) return *candidate;
  return current_text("dcp.untitled");
}

}  // namespace orvanta::text
