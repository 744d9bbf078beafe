// Words about a DCP: the fields of its title written by the digital cinema
// naming convention, its film name, its languages and the chips that the
// lists and the upload screen show for it (content kind, languages, longest
// duration, size). All texts are in CURRENT_LANGUAGE; nothing here fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/core/src/service/records.h"
#include "desktop/core/src/values/badges.h"
#include "uploader/src/dcp/facts.h"

namespace orvanta::text {

// The DCP size limit of a delivery: the upload passes `max_bytes` to the
// transfer, and the too-large refusal names the kind and whether the limit
// is the authorisation's or the invitation's.
struct SizeLimit {
  std::uint64_t max_bytes = 0;
  service::DcpKind kind = service::DcpKind::any;
  bool from_authorization = false;

  bool operator==(const SizeLimit&) const = default;
};

// The words of a kind and of its size limit: ("dcp_kind.trailer",
// "dcp_kind.max" {size: 4 GB}), likewise short films with 40 GB and feature
// films with 400 GB; nothing for any kind.
struct KindLimitText {
  std::string kind;
  std::string max;
};
std::optional<KindLimitText> dcp_kind_limit(service::DcpKind kind);

// The authorisation card's line: "dcp_kind.card" {kind in capitals first,
// max} ("Trailers: 4 GB max"); nothing for any kind.
std::optional<std::string> dcp_kind_card_text(service::DcpKind kind);

// The refusal of a DCP of `size` bytes larger than its delivery accepts:
// with a limit of a given kind, "refusal.too_large_authorization" or
// "refusal.too_large_invitation" {kind: "dcp_kind.limit", size}; otherwise
// "refusal.too_large" {size}. The size is format_size_short.
std::string too_large_refusal_text(const std::optional<SizeLimit>& limit, std::uint64_t size);

// What the naming convention tells of a title. Language codes are ASCII
// lower case; "xx" stands for none (no audio, or no subtitles).
struct TitleFields {
  std::optional<std::string> film;
  std::optional<std::string> audio;
  std::optional<std::string> subtitles;

  bool operator==(const TitleFields&) const = default;
};

// Reads a title split at every "_" (after trimming). The kind field is the
// first field, the first one excepted, that starts with a known content-kind
// code ("MOVIE_FTR-2_..."); without one, nothing is known. The film is the
// fields before it joined with " ". The language field is the first of the
// two fields after the kind field that holds "-" between an audio and a
// subtitle part of two or three ASCII letters each ("EN-FR", "ENG-FRA",
// "FR-XX-CCAP"); fields further on are not read.
TitleFields naming_convention_fields(std::string_view title);

// The film's name in a DCP name: nothing for a blank text; the film of the
// naming convention when it gives one; otherwise the text itself, untrimmed.
std::optional<std::string> film_name(std::string_view text);

// A language code as the texts look it up: trimmed, cut at the first "-" or
// "_", ASCII lower case ("pt-BR" gives "pt"); nothing when absent or empty.
std::optional<std::string> language_code(std::optional<std::string_view> code);

// The name of a language code: "dcp_language.{code}" when the English table
// has it, in the current language; otherwise the code in ASCII capitals.
std::string language_name(std::string_view code);

// The languages chip: audio alone, audio with subtitles, audio without
// subtitles ("xx"), or subtitles alone, with its first character in capitals;
// nothing when there is neither an audio language nor subtitles.
std::optional<std::string> languages_chip(std::optional<std::string_view> audio,
                                          std::optional<std::string_view> subtitles);

// The languages of a DCP or a composition: those of the title's naming
// convention when it names any, else `audio` and `subtitles` (the first
// languages of the facts).
std::optional<std::string> dcp_languages_text(std::string_view title,
                                              std::optional<std::string_view> audio,
                                              std::optional<std::string_view> subtitles);

// The chips of a DCP, in this order, each only when it has a text (and not
// twice the same): the content kind (tone kind; the facts' kind, else the
// code of the first content kind that gives one), the languages, the longest
// duration, and the size (`dcp_bytes`, else `fallback_bytes`, when not 0).
std::vector<view::Tag> dcp_tags(const dcp::DcpFacts& facts, std::uint64_t fallback_bytes);

}  // namespace orvanta::text
