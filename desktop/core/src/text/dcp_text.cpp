#include "desktop/core/src/text/dcp_text.h"

#include <algorithm>
#include <span>

#include "base/src/ascii.h"
#include "base/src/unicode.h"
#include "desktop/core/src/text/format.h"
#include "desktop/core/src/text/refusal_text.h"
#include "desktop/core/src/text/translate.h"
#include "uploader/src/dcp/content_kind.h"

namespace orvanta::text {
namespace {

// "xx" stands for no language.
constexpr std::string_view kNoLanguage = "xx";

std::vector<std::string_view> split_fields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t at = text.find('_'); at != std::string_view::npos; at = text.find('_', start)) {
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  fields.push_back(text.substr(start));
  return fields;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Two or three ASCII letters.
bool is_language_part(std::string_view part) {
  return (part.size() == 2 || part.size() == 3) && std::ranges::all_of(part, is_ascii_letter);
}

// The audio and subtitle codes of a language field ("EN-FR", "FR-XX-CCAP").
struct LanguagePair {
  std::string audio;
  std::string subtitles;
};

std::optional<LanguagePair> language_field(std::string_view field) {
  const std::size_t dash = field.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view audio = field.substr(0, dash);
  std::string_view subtitles = field.substr(dash + 1);
  subtitles = subtitles.substr(0, subtitles.find('-'));
  if (!is_language_part(audio) || !is_language_part(subtitles)) return std::nullopt;
  return LanguagePair{base::ascii_lower(audio), base::ascii_lower(subtitles)};
}

std::string join_with_spaces(std::span<const std::string_view> fields) {
  std::string joined;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += fields[i];
  }
  return joined;
}

std::optional<std::string_view> first_of(const std::vector<std::string>& values) {
  if (values.empty()) return std::nullopt;
  return values.front();
}

std::optional<std::string> kind_chip(const dcp::DcpFacts& facts) {
  if (!facts.kind.empty()) return facts.kind;
  for (const std::string& kind : facts.content_kinds) {
    std::string code = dcp::content_kind_code(kind);
    if (!code.empty()) return code;
  }
  return std::nullopt;
}

struct KindLimit {
  std::string_view key;
  std::uint64_t gigabytes;
};

std::optional<KindLimit> kind_limit(service::DcpKind kind) {
  switch (kind) {
    case service::DcpKind::trailer:
      return KindLimit{"dcp_kind.trailer", 4};
    case service::DcpKind::short_:
      return KindLimit{"dcp_kind.short", 40};
    case service::DcpKind::feature:
      return KindLimit{"dcp_kind.feature", 400};
    case service::DcpKind::any:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<KindLimitText> dcp_kind_limit(service::DcpKind kind) {
  const std::optional<KindLimit> limit = kind_limit(kind);
  if (!limit) return std::nullopt;
  const std::string size = format_size_value(std::to_string(limit->gigabytes), "unit.gb");
  return KindLimitText{current_text(limit->key), current_text("dcp_kind.max", {{"size", size}})};
}

std::optional<std::string> dcp_kind_card_text(service::DcpKind kind) {
  const std::optional<KindLimitText> limit = dcp_kind_limit(kind);
  if (!limit) return std::nullopt;
  return current_text("dcp_kind.card",
                      {{"kind", capitalize_first(limit->kind)}, {"max", limit->max}});
}

std::string too_large_refusal_text(const std::optional<SizeLimit>& limit, std::uint64_t size) {
  const std::string size_text = format_size_short(size);
  const std::optional<KindLimitText> kind = limit ? dcp_kind_limit(limit->kind) : std::nullopt;
  if (!kind) return current_text("refusal.too_large", {{"size", size_text}});
  const std::string kind_label =
      current_text("dcp_kind.limit", {{"kind", kind->kind}, {"max", kind->max}});
  return current_text(limit->from_authorization ? "refusal.too_large_authorization"
                                                : "refusal.too_large_invitation",
                      {{"kind", kind_label}, {"size", size_text}});
}

TitleFields naming_convention_fields(std::string_view title) {
  const std::vector<std::string_view> fields = split_fields(base::trim_white_space(title));
  const auto kind = std::find_if(fields.begin() + 1, fields.end(), [](std::string_view field) {
    return dcp::known_content_kind_code(field).has_value();
  });
  if (kind == fields.end()) return {};

  TitleFields result;
  const std::string film(base::trim_white_space(join_with_spaces(std::span(fields.begin(), kind))));
  if (!film.empty()) result.film = film;
  const auto last = std::min(kind + 3, fields.end());
  for (auto field = kind + 1; field != last; ++field) {
    if (std::optional<LanguagePair> pair = language_field(*field)) {
      result.audio = std::move(pair->audio);
      result.subtitles = std::move(pair->subtitles);
      break;
    }
  }
  return result;
}

std::optional<std::string> film_name(std::string_view text) {
  if (base::trim_white_space(text).empty()) return std::nullopt;
  if (std::optional<std::string> film = naming_convention_fields(text).film) return film;
  return std::string(text);
}

std::optional<std::string> language_code(std::optional<std::string_view> code) {
  if (!code) return std::nullopt;
  std::string_view trimmed = base::trim_white_space(*code);
  trimmed = trimmed.substr(0, trimmed.find_first_of("-_"));
  if (trimmed.empty()) return std::nullopt;
  return base::ascii_lower(trimmed);
}

std::string language_name(std::string_view code) {
  const std::string key = "dcp_language." + std::string(code);
  if (!language_table(Language::en).contains(key)) return base::ascii_upper(code);
  return current_text(key);
}

std::optional<std::string> languages_chip(std::optional<std::string_view> audio,
                                          std::optional<std::string_view> subtitles) {
  std::optional<std::string> a = language_code(audio);
  if (a == kNoLanguage) a.reset();
  const std::optional<std::string> s = language_code(subtitles);

  std::string text;
  if (!a) {
    if (!s || *s == kNoLanguage) return std::nullopt;
    text = current_text("dcp_languages.subtitles_only", {{"subtitles", language_name(*s)}});
  } else if (!s) {
    text = language_name(*a);
  } else if (*s == kNoLanguage) {
    text = current_text("dcp_languages.no_subtitles", {{"audio", language_name(*a)}});
  } else {
    text = current_text("dcp_languages.subtitled",
                        {{"audio", language_name(*a)}, {"subtitles", language_name(*s)}});
  }
  return capitalize_first(text);
}

std::optional<std::string> dcp_languages_text(std::string_view title,
                                              std::optional<std::string_view> audio,
                                              std::optional<std::string_view> subtitles) {
  const TitleFields fields = naming_convention_fields(title);
  if (fields.audio || fields.subtitles) return languages_chip(fields.audio, fields.subtitles);
  return languages_chip(audio, subtitles);
}

std::vector<view::Tag> dcp_tags(const dcp::DcpFacts& facts, std::uint64_t fallback_bytes) {
  std::vector<view::Tag> tags;
  if (std::optional<std::string> kind = kind_chip(facts)) {
    view::push_tag(tags, std::move(*kind), view::TagTone::kind);
  }
  if (std::optional<std::string> languages = dcp_languages_text(
          facts.title, first_of(facts.audio_languages), first_of(facts.subtitle_languages))) {
    view::push_tag(tags, std::move(*languages), view::TagTone::detail);
  }
  if (!facts.durations.empty()) {
    view::push_tag(tags, format_duration(std::ranges::max(facts.durations)), view::TagTone::detail);
  }
  const std::uint64_t size = facts.dcp_bytes != 0 ? facts.dcp_bytes : fallback_bytes;
  if (size != 0) view::push_tag(tags, format_size_short(size), view::TagTone::detail);
  return tags;
}

}  // namespace orvanta::text
