// Content kinds and language codes: pure text functions that turn the free
// text of DCP files and names into the short codes the client stores, posts
// and shows. None fails or keeps state. The desktop side calls
// `content_kind_code` (tag chips) and `known_content_kind_code` (its DCP
// name splitter) directly, so their results are fixed exactly as below.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanta::dcp {

// A composition's ContentKind text as a code: the text trimmed of White_Space
// and fully lower-cased; a whole-text match of one of the 16 kind words gives
// its code ("feature" FTR, "trailer" TLR, "teaser" TSR, "test" TST, "clip"
// CLP, "short" SHR, "promo" PRO, "event" EVT, "rating" RTG, "policy" POL,
// "psa" PSA, "transitional" XSN, "advertisement" ADV, "highlights" HSL,
// "episode" EPS, "stereocard" STR); any other text gives its first three
// characters fully upper-cased ("Documentary" DOC); "" gives "".
std::string content_kind_code(std::string_view text);

// The content-kind code that a field of a DCP name starts with: the leading
// run of ASCII letters (no trimming), ASCII upper-cased, when it is exactly
// one of FTR TLR TSR SHR ADV RTG XSN PSA POL TST PRO EPS HSL EVT CLP, or
// "HLT" (which gives "HSL"). "STR" is not a name code. Nothing otherwise.
std::optional<std::string> known_content_kind_code(std::string_view field);

// The code of the first '_'-separated field of a (trimmed) DCP name, the
// first field excepted, for which `known_content_kind_code` gives one.
// "MyFilm_FTR-1_F_EN-XX" -> "FTR"; "FTR_MyFilm" -> nothing.
std::optional<std::string> content_kind_from_name(std::string_view name);

// The one form in which asset and composition ids are compared: trimmed,
// ASCII lower-cased, without one leading "urn:uuid:".
std::string normalize_asset_id(std::string_view text);

// A language tag or name as a short lower-case code: trimmed and lower-cased,
// cut at the first '-', '_', ' ' or ','; "und", "zxx", "mul" and "mis" give
// nothing; a known code or name of 29 languages gives its two-letter code
// ("Français" fr, "deu" de); any other prefix its first three alphanumeric
// characters, nothing when it has none ("qaa" qaa, "(fr)" fr).
std::optional<std::string> normalize_language(std::string_view text);

}  // namespace orvanta::dcp
