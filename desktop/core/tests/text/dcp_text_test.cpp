#include "desktop/core/src/text/dcp_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/core/tests/text/text_test_support.h"

namespace orvanta::text {
namespace {

using testing::ScopedLanguage;
using view::Tag;
using view::TagTone;

constexpr auto none = std::nullopt;

TEST(NamingConvention, ReadsFilmAndLanguagesAroundTheKindField) {
  struct Case {
    const char* title;
    TitleFields expected;
  };
  const Case cases[] = {
      // The language field is the second field after the kind.
      {"MOVIE_FTR_F_EN-FR_FR-15_51_2K_ST_20240101_FAC_IOP_OV", {"MOVIE", "en", "fr"}},
      {"MY_GREAT_FILM_TLR-1_S_FR-XX", {"MY GREAT FILM", "fr", "xx"}},
      // The third field after the kind is not read.
      {"MOVIE_FTR_F_51_EN-FR", {"MOVIE", none, none}},
      // The first field is never the kind field.
      {"FTR_MOVIE_EN-FR", {none, none, none}},
      {"FTR_MOVIE_TLR_EN-FR", {"FTR MOVIE", "en", "fr"}},
      {"MOVIE_FTR_ENG-FRA", {"MOVIE", "eng", "fra"}},
      {"MOVIE_FTR_EN-F", {"MOVIE", none, none}},
      {"MOVIE_FTR_E1-FR", {"MOVIE", none, none}},
      {"MOVIE_FTR_ENGL-FR", {"MOVIE", none, none}},
      {"MOVIE_FTR_EN", {"MOVIE", none, none}},
      // The subtitle part ends at the next "-".
      {"MOVIE_FTR_fr-en-CCAP", {"MOVIE", "fr", "en"}},
      // Leading letters name the kind, whatever follows and whatever the case.
      {"Movie_ftr-2-3D_F_EN-XX", {"Movie", "en", "xx"}},
      {"MOVIE_FEATURE_EN-FR", {none, none, none}},
      // Blank and empty fields before the kind make no film.
      {"  _FTR_EN-FR  ", {none, "en", "fr"}},
      {"MOVIE__ _FTR", {"MOVIE", none, none}},
      {"", {none, none, none}},
      {"MOVIE", {none, none, none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(naming_convention_fields(c.title), c.expected);
  }
}

TEST(FilmName, TakesTheConventionsFilmElseTheWholeText) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"MY_GREAT_FILM_TLR-1_S_FR-XX", "MY GREAT FILM"},
      {"FTR_MOVIE_EN-FR", "FTR_MOVIE_EN-FR"},
      {" My film ", " My film "},  // untrimmed
      {"_FTR_EN-FR", "_FTR_EN-FR"},
      {"", none},
      {" \t\u3000", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(film_name(c.text), c.expected);
  }
}

TEST(LanguageCode, TrimsCutsAndLowerCases) {
  struct Case {
    std::optional<std::string_view> code;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {" pt-BR ", "pt"}, {"en_US", "en"}, {"FRA", "fra"}, {"xx", "xx"},
      {"", none},        {"-FR", none},   {"  ", none},   {none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code.value_or("(none)"));
    EXPECT_EQ(language_code(c.code), c.expected);
  }
}

TEST(LanguageName, KnownCodesAreTranslatedOthersCapitalised) {
  struct Case {
    Language language;
    const char* code;
    const char* expected;
  };
  const Case cases[] = {
      {Language::en, "fr", "French"},
      {Language::fr, "fr", "français"},
      {Language::es, "fr", "francés"},
      {Language::de, "fr", "Französisch"},
      {Language::en, "qbp", "Brazilian Portuguese"},
      {Language::en, "eng", "ENG"},
      {Language::fr, "xyz", "XYZ"},
      {Language::en, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(language_code(c.language)) + " " + c.code);
    ScopedLanguage language(c.language);
    EXPECT_EQ(language_name(c.code), c.expected);
  }
}

TEST(LanguagesChip, EachCombinationInEveryLanguage) {
  struct Case {
    std::optional<std::string_view> audio;
    std::optional<std::string_view> subtitles;
    const char* fr;
    const char* en;
    const char* es;
    const char* de;
  };
  const char* no_chip = nullptr;
  const Case cases[] = {
      {"fr", "en", "Français sous-titré anglais", "French, English subtitles",
       "Francés subtitulado en inglés", "Französisch, Untertitel Englisch"},
      {"fr", "xx", "Français, sans sous-titres", "French, no subtitles", "Francés, sin subtítulos",
       "Französisch, ohne Untertitel"},
      {"fr", none, "Français", "French", "Francés", "Französisch"},
      {"xx", "de", "Sous-titres allemand", "German subtitles", "Subtítulos en alemán",
       "Untertitel Deutsch"},
      {none, "de", "Sous-titres allemand", "German subtitles", "Subtítulos en alemán",
       "Untertitel Deutsch"},
      {" FR-ca ", "EN_gb", "Français sous-titré anglais", "French, English subtitles",
       "Francés subtitulado en inglés", "Französisch, Untertitel Englisch"},
      {"eng", "fra", "ENG sous-titré FRA", "ENG, FRA subtitles", "ENG subtitulado en FRA",
       "ENG, Untertitel FRA"},
      {none, "xx", no_chip, no_chip, no_chip, no_chip},
      {none, none, no_chip, no_chip, no_chip, no_chip},
      {"xx", none, no_chip, no_chip, no_chip, no_chip},
      {"", "", no_chip, no_chip, no_chip, no_chip},
  };
  for (const Case& c : cases) {
    const char* expected[] = {c.fr, c.en, c.es, c.de};
    for (Language language : kAllLanguages) {
      SCOPED_TRACE(std::string(language_code(language)) + " " + std::string(c.audio.value_or("-")) +
                   "/" + std::string(c.subtitles.value_or("-")));
      ScopedLanguage current(language);
      const char* want = expected[language_index(language)];
      EXPECT_EQ(languages_chip(c.audio, c.subtitles),
                want ? std::optional<std::string>(want) : std::nullopt);
    }
  }
}

TEST(DcpLanguagesText, TheTitleWinsOverTheFacts) {
  ScopedLanguage english(Language::en);
  struct Case {
    const char* title;
    std::optional<std::string_view> audio;
    std::optional<std::string_view> subtitles;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"MY_GREAT_FILM_TLR-1_S_FR-XX", "de", "en", "French, no subtitles"},
      // The language field is too far: the facts' languages are used.
      {"MOVIE_FTR_F_51_EN-FR", "de", "en", "German, English subtitles"},
      {"Not a convention name", "de", none, "German"},
      {"Not a convention name", none, none, none},
      {"MOVIE_FTR_ENG-FRA", none, none, "ENG, FRA subtitles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(dcp_languages_text(c.title, c.audio, c.subtitles), c.expected);
  }
}

TEST(PushTag, DropsBlankAndRepeatedTexts) {
  std::vector<Tag> tags;
  view::push_tag(tags, "FTR", TagTone::kind);
  view::push_tag(tags, " \t", TagTone::detail);
  view::push_tag(tags, "", TagTone::detail);
  view::push_tag(tags, "FTR", TagTone::detail);
  view::push_tag(tags, "ftr", TagTone::detail);  // compared byte for byte
  view::push_tag(tags, " FTR", TagTone::detail);
  EXPECT_EQ(tags,
            (std::vector<Tag>{
                {"FTR", TagTone::kind}, {"ftr", TagTone::detail}, {" FTR", TagTone::detail}}));
}

TEST(DcpTags, KindLanguagesDurationAndSizeInOrder) {
  dcp::DcpFacts full;
  full.kind = "FTR";
  full.content_kinds = {"trailer"};
  full.title = "MOVIE_FTR_F_EN-FR";
  full.audio_languages = {"de"};
  full.durations = {5400, 7200, 60};
  full.dcp_bytes = 1'234'567'890;

  dcp::DcpFacts from_content_kinds;
  from_content_kinds.content_kinds = {"", "feature", "trailer"};

  dcp::DcpFacts from_fallback;
  from_fallback.audio_languages = {"fr-FR"};
  from_fallback.subtitle_languages = {"xx"};

  dcp::DcpFacts unknown;  // nothing known yet

  struct Case {
    const char* name;
    const dcp::DcpFacts& facts;
    std::uint64_t fallback;
    std::vector<Tag> expected;
  };
  const Case cases[] = {
      {"full",
       full,
       99,
       {{"FTR", TagTone::kind},
        {"English, French subtitles", TagTone::detail},
        {"2 h 00", TagTone::detail},
        {"1.2 GB", TagTone::detail}}},
      {"content kinds", from_content_kinds, 0, {{"FTR", TagTone::kind}}},
      {"fallback size",
       from_fallback,
       2'600'000,
       {{"French, no subtitles", TagTone::detail}, {"3 MB", TagTone::detail}}},
      {"unknown", unknown, 0, {}},
  };
  ScopedLanguage english(Language::en);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dcp_tags(c.facts, c.fallback), c.expected);
  }

  ScopedLanguage french(Language::fr);
  EXPECT_EQ(dcp_tags(full, 0), (std::vector<Tag>{{"FTR", TagTone::kind},
                                                 {"Anglais sous-titré français", TagTone::detail},
                                                 {"2 h 00", TagTone::detail},
                                                 {"1,2 Go", TagTone::detail}}));
}

TEST(DcpKindTexts, LimitsAndCardInEveryLanguage) {
  using service::DcpKind;
  struct Case {
    Language language;
    DcpKind kind;
    const char* kind_text;
    const char* max;
    const char* card;
  };
  const Case cases[] = {
      {Language::en, DcpKind::trailer, "trailers", "4 GB max", "Trailers: 4 GB max"},
      {Language::en, DcpKind::short_, "short films", "40 GB max", "Short films: 40 GB max"},
      {Language::en, DcpKind::feature, "feature films", "400 GB max", "Feature films: 400 GB max"},
      {Language::fr, DcpKind::trailer, "bandes-annonces", "4 Go max", "Bandes-annonces : 4 Go max"},
      {Language::es, DcpKind::short_, "cortometrajes", "máx. 40 GB", "Cortometrajes: máx. 40 GB"},
      {Language::de, DcpKind::feature, "Langfilme", "max. 400 GB", "Langfilme: max. 400 GB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    ScopedLanguage language(c.language);
    const std::optional<KindLimitText> limit = dcp_kind_limit(c.kind);
    ASSERT_TRUE(limit.has_value());
    EXPECT_EQ(limit->kind, c.kind_text);
    EXPECT_EQ(limit->max, c.max);
    EXPECT_EQ(dcp_kind_card_text(c.kind), c.card);
  }
  EXPECT_FALSE(dcp_kind_limit(DcpKind::any).has_value());
  EXPECT_EQ(dcp_kind_card_text(DcpKind::any), none);
}

TEST(TooLargeRefusal, NamesTheKindAndWhoseLimit) {
  using service::DcpKind;
  struct Case {
    Language language;
    std::optional<SizeLimit> limit;
    const char* expected;
  };
  const Case cases[] = {
      {Language::en, SizeLimit{400'000'000'000, DcpKind::feature, true},
       "This authorisation only accepts feature films (400 GB max). This DCP is 412.3 GB."},
      {Language::en, SizeLimit{4'000'000'000, DcpKind::trailer, false},
       "This invitation only accepts trailers (4 GB max). This DCP is 412.3 GB."},
      {Language::en, SizeLimit{1, DcpKind::any, true},
       "This DCP is larger than this authorisation or invitation accepts. It is 412.3 GB."},
      {Language::en, none,
       "This DCP is larger than this authorisation or invitation accepts. It is 412.3 GB."},
      {Language::fr, SizeLimit{0, DcpKind::short_, true},
       "Cette autorisation n’accepte que les courts métrages (40 Go max). Ce DCP fait 412,3 Go."},
      {Language::es, SizeLimit{0, DcpKind::short_, false},
       "Esta invitación solo acepta cortometrajes (máx. 40 GB). Este DCP ocupa 412,3 GB."},
      {Language::de, none,
       "Dieses DCP ist größer, als diese Autorisierung oder Einladung zulässt. Es ist 412,3 GB "
       "groß."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedLanguage language(c.language);
    EXPECT_EQ(too_large_refusal_text(c.limit, 412'345'678'901), c.expected);
  }
}

}  // namespace
}  // namespace orvanta::text
