#include "uploader/src/dcp/content_kind.h"

#include <gtest/gtest.h>

namespace orvanta::dcp {
namespace {

TEST(ContentKindCode, MatchesWholeWordsElseTakesThreeCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {" Feature\t", "FTR"},
      {"ADVERTISEMENT", "ADV"},
      {"stereocard", "STR"},
      {"highlights", "HSL"},
      {"transitional", "XSN"},
      {"Documentary", "DOC"},
      {"feature film", "FEA"},
      {"ab", "AB"},
      {"", ""},
      {" \xE3\x80\x80 ", ""},
      {"\xC3\xA9t\xC3\xA9s", "\xC3\x89T\xC3\x89"},  // étés -> ÉTÉ
      {"stra\xC3\x9F"
       "e",
       "STR"},
      {"\xC3\x9F"
       "ab",
       "SSAB"},  // ß upper-cases to two letters
  };
  for (const auto& [text, code] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(content_kind_code(text), code);
  }
}

TEST(KnownContentKindCode, AcceptsTheFixedCodesAtTheStartOfAField) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"hlt", "HSL"},
      {"HSL", "HSL"},
      {"STR", std::nullopt},
      {" FTR", std::nullopt},
      {"FTR-2", "FTR"},
      {"ftr", "FTR"},
      {"Tlr2D", "TLR"},
      {"FTR_", "FTR"},
      {"FTRX", std::nullopt},
      {"F T R", std::nullopt},
      {"\xC3\x89"
       "FTR",
       std::nullopt},
      {"", std::nullopt},
      {"XX", std::nullopt},
      {"psa", "PSA"},
      {"Clp", "CLP"},
  };
  for (const auto& [field, code] : cases) {
    SCOPED_TRACE(field);
    EXPECT_EQ(known_content_kind_code(field), code);
  }
}

TEST(ContentKindFromName, SkipsTheFirstFieldAndTakesTheFirstCode) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"MyFilm_FTR-1_F_EN-XX", "FTR"}, {"FTR_MyFilm", std::nullopt},
      {"FTR", std::nullopt},           {"Title_2D_TLR", "TLR"},
      {"Title__SHR", "SHR"},           {"  Film_TLR-1_F_EN-XX \n", "TLR"},
      {"Title_", std::nullopt},        {"", std::nullopt},
  };
  for (const auto& [name, code] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(content_kind_from_name(name), code);
  }
}

TEST(NormalizeAssetId, TrimsLowerCasesAndDropsTheUrnPrefixOnce) {
  const std::pair<std::string, std::string> cases[] = {
      {"  URN:UUID:0A1B-C2 ", "0a1b-c2"},
      {"urn:uuid:", ""},
      {"URN:UUID", "urn:uuid"},
      {"uuid:x", "uuid:x"},
      {"urn:uuid:urn:uuid:x", "urn:uuid:x"},
      {"\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},  // ASCII letters only
  };
  for (const auto& [text, id] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(normalize_asset_id(text), id);
  }
}

TEST(NormalizeLanguage, GivesShortCodesOrNothing) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"en-US", "en"},
      {"FR", "fr"},
      {"fr_FR", "fr"},
      {"fr,de", "fr"},
      {"Fran\xC3\xA7"
       "ais",
       "fr"},
      {"ESPA\xC3\x91OL", "es"},
      {"deu", "de"},
      {"Flemish", "nl"},
      {"cmn", "zh"},
      {"und", std::nullopt},
      {"und-Latn", std::nullopt},
      {"ZXX", std::nullopt},
      {"-fr", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"qaa", "qaa"},
      {"xx", "xx"},
      {"swiss german", "swi"},
      {"(fr)", "fr"},
      {"***", std::nullopt},
      {"fr\tFR", "frf"},
      {" en ", "en"},
      {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
       "\xCE\xB5\xCE\xBB\xCE\xBB"},  // Ελληνικά -> ελλ
  };
  for (const auto& [text, code] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(normalize_language(text), code);
  }
}

}  // namespace
}  // namespace orvanta::dcp
