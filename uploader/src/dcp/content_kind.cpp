#include "content_kind.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "base/src/ascii.h"
#include "base/src/unicode.h"

namespace orvanta::dcp {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

constexpr std::array<Pair, 16> kKindWords = {{
    {"feature", "FTR"},
    {"trailer", "TLR"},
    {"teaser", "TSR"},
    {"test", "TST"},
    {"clip", "CLP"},
    {"short", "SHR"},
    {"promo", "PRO"},
    {"event", "EVT"},
    {"rating", "RTG"},
    {"policy", "POL"},
    {"psa", "PSA"},
    {"transitional", "XSN"},
    {"advertisement", "ADV"},
    {"highlights", "HSL"},
    {"episode", "EPS"},
    {"stereocard", "STR"},
}};

constexpr std::array<Pair, 16> kNameCodes = {{
    {"FTR", "FTR"},
    {"TLR", "TLR"},
    {"TSR", "TSR"},
    {"SHR", "SHR"},
    {"ADV", "ADV"},
    {"RTG", "RTG"},
    {"XSN", "XSN"},
    {"PSA", "PSA"},
    {"POL", "POL"},
    {"TST", "TST"},
    {"PRO", "PRO"},
    {"EPS", "EPS"},
    {"HSL", "HSL"},
    {"EVT", "EVT"},
    {"CLP", "CLP"},
    {"HLT", "HSL"},
}};

constexpr std::array<std::string_view, 4> kNoLanguage = {"und", "zxx", "mul", "mis"};

constexpr std::array<Pair, 77> kLanguages = {{
    {"fre", "fr"},        {"fra", "fr"},      {"french", "fr"},     {"francais", "fr"},
    {"français", "fr"},   {"eng", "en"},      {"english", "en"},    {"ger", "de"},
    {"deu", "de"},        {"german", "de"},   {"deutsch", "de"},    {"spa", "es"},
    {"spanish", "es"},    {"espanol", "es"},  {"español", "es"},    {"ita", "it"},
    {"italian", "it"},    {"italiano", "it"}, {"dut", "nl"},        {"nld", "nl"},
    {"dutch", "nl"},      {"flemish", "nl"},  {"nederlands", "nl"}, {"por", "pt"},
    {"portuguese", "pt"}, {"cat", "ca"},      {"catalan", "ca"},    {"baq", "eu"},
    {"eus", "eu"},        {"basque", "eu"},   {"bre", "br"},        {"breton", "br"},
    {"dan", "da"},        {"danish", "da"},   {"swe", "sv"},        {"swedish", "sv"},
    {"nor", "no"},        {"nob", "no"},      {"norwegian", "no"},  {"fin", "fi"},
    {"finnish", "fi"},    {"pol", "pl"},      {"polish", "pl"},     {"cze", "cs"},
    {"ces", "cs"},        {"czech", "cs"},    {"hun", "hu"},        {"hungarian", "hu"},
    {"rum", "ro"},        {"ron", "ro"},      {"romanian", "ro"},   {"gre", "el"},
    {"ell", "el"},        {"greek", "el"},    {"tur", "tr"},        {"turkish", "tr"},
    {"rus", "ru"},        {"russian", "ru"},  {"ukr", "uk"},        {"ukrainian", "uk"},
    {"ara", "ar"},        {"arabic", "ar"},   {"heb", "he"},        {"hebrew", "he"},
    {"per", "fa"},        {"fas", "fa"},      {"persian", "fa"},    {"hin", "hi"},
    {"hindi", "hi"},      {"chi", "zh"},      {"zho", "zh"},        {"cmn", "zh"},
    {"chinese", "zh"},    {"jpn", "ja"},      {"japanese", "ja"},   {"kor", "ko"},
    {"korean", "ko"},
}};

std::optional<std::string_view> look_up(std::span<const Pair> table, std::string_view key) {
  const auto it =
      std::find_if(table.begin(), table.end(), [&](const Pair& row) { return row.first == key; });
  if (it == table.end()) return std::nullopt;
  return it->second;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string content_kind_code(std::string_view text) {
  const std::string lower = base::to_lower_full(base::trim_white_space(text));
  if (const auto code = look_up(kKindWords, lower)) return std::string(*code);
  const auto characters = base::decode_utf8(lower);
  if (!characters) return {};  // not UTF-8: no characters to take
  return base::to_upper_full(base::encode_utf8(std::u32string_view(*characters).substr(0, 3)));
}

std::optional<std::string> known_content_kind_code(std::string_view field) {
  std::string run;
  for (char c : field) {
    if (!is_ascii_letter(c)) break;
    run += base::ascii_upper(c);
    if (run.size() > 3) return std::nullopt;
  }
  if (const auto code = look_up(kNameCodes, run)) return std::string(*code);
  return std::nullopt;
}

std::optional<std::string> content_kind_from_name(std::string_view name) {
  name = base::trim_white_space(name);
  std::size_t at = name.find('_');
  while (at != std::string_view::npos) {
    const std::size_t next = name.find('_', at + 1);
    const std::string_view field = name.substr(
        at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
    if (auto code = known_content_kind_code(field)) return code;
    at = next;
  }
  return std::nullopt;
}

std::string normalize_asset_id(std::string_view text) {
  std::string id = base::ascii_lower(base::trim_white_space(text));
  constexpr std::string_view kPrefix = "urn:uuid:";
  if (id.starts_with(kPrefix)) id.erase(0, kPrefix.size());
  return id;
}

std::optional<std::string> normalize_language(std::string_view text) {
  const std::string lower = base::to_lower_full(base::trim_white_space(text));
  const std::string prefix = lower.substr(0, lower.find_first_of("-_ ,"));
  if (prefix.empty()) return std::nullopt;
  if (std::find(kNoLanguage.begin(), kNoLanguage.end(), prefix) != kNoLanguage.end()) {
    return std::nullopt;
  }
  if (const auto code = look_up(kLanguages, prefix)) return std::string(*code);
  const auto characters = base::decode_utf8(prefix);
  if (!characters) return std::nullopt;
  std::u32string kept;
  for (char32_t c : *characters) {
    if (kept.size() == 3) break;
    if (base::is_alphanumeric(c)) kept += c;
  }
  if (kept.empty()) return std::nullopt;
  return base::encode_utf8(kept);
}

}  // namespace orvanta::dcp
