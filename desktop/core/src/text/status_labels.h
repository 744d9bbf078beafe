// The state of an upload, a received delivery or a share in a few words
// with its tone, the count of an authorisation's uploads by state, and the
// titles the lists give a DCP or a delivery. All texts are in
// CURRENT_LANGUAGE; nothing here fails. Plain functions, called under the
// host lock by the workspace and the view builder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/core/src/view/badges.h"

namespace orvanta::text {

struct StatusLabel {
  std::string text;
  view::BadgeTone tone = view::BadgeTone::neutral;

  bool operator==(const StatusLabel&) const = default;
};

struct ReceptionLabel {
  std::string text;
  view::BadgeTone tone = view::BadgeTone::neutral;
  std::optional<std::uint8_t> percent;

  bool operator==(const ReceptionLabel&) const = default;
};

// floor(min(done, total) * 100 / total), exact for any 64-bit counts; 0 when
// total is 0.
std::uint8_t progress_percent(std::uint64_t done, std::uint64_t total);

// An upload whose delivery is no longer open, by the delivery's state:
// "abandoning", "abandoned", "revoked", and any other state as expired.
std::string closed_upload_status_text(std::string_view state);

// The words and tone of a received delivery's badge, with its percent.
ReceptionLabel reception_status_label(const view::ReceptionBadge& badge);

// A share by its state: "revoked", "expired", "downloading", "completed";
// any other state is waiting.
StatusLabel share_status_label(std::string_view state);

// "role.admin" for exactly "admin", "role.member" for any other role.
std::string role_label(std::string_view role);

// The text as it is, when it is given and not blank (White_Space only).
std::optional<std::string> non_blank(std::optional<std::string_view> text);

// The first of the two texts, in order, from which film_name reads a name,
// and that name.
std::optional<std::string> candidate_title(std::optional<std::string_view> first,
                                           std::optional<std::string_view> second);

// The film name of a folder's last component; nothing when the path has no
// last component or it is not valid UTF-8.
std::optional<std::string> folder_title(const std::filesystem::path& folder);

// The preferred title trimmed when it is not blank, else candidate_title of
// the two others, else "dcp.untitled".
std::string upload_title(std::optional<std::string_view> preferred,
                         std::optional<std::string_view> first,
                         std::optional<std::string_view> second);

}  // namespace orvanta::text
