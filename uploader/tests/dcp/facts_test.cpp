#include "uploader/src/dcp/facts.h"

#include <gtest/gtest.h>

#include "testing/src/dcp_fixture.h"
#include "testing/src/temp_dir.h"

namespace orvanta::dcp {
namespace {

namespace fs = std::filesystem;
using testing::Composition;
using testing::CompositionReel;
using testing::DcpPackage;
using testing::DcpStandard;
using testing::inventory_of;
using testing::sample_dcp;
using testing::TempDir;
using testing::write_file;

using Texts = std::vector<std::string>;
using Seconds = std::vector<std::uint64_t>;

DcpFacts facts_of(const TempDir& dir, std::string_view folder_name = "") {
  const testing::Inventory inventory = inventory_of(dir.path());
  return read_dcp_facts(inventory.files, inventory.locations, folder_name);
}

CompositionReel picture_reel(std::string picture_id, std::uint64_t frames) {
  CompositionReel reel;
  reel.picture_id = std::move(picture_id);
  reel.duration = frames;
  return reel;
}

// A composition of one reel with a picture of `frames` at 24 fps.
Composition composition(std::string title, std::uint64_t frames) {
  Composition cpl;
  cpl.title = std::move(title);
  cpl.reels.push_back(picture_reel("urn:uuid:picture", frames));
  return cpl;
}

TEST(ReadDcpFacts, SummarisesTheSamplePackage) {
  for (DcpStandard standard : {DcpStandard::interop, DcpStandard::smpte}) {
    SCOPED_TRACE(static_cast<int>(standard));
    TempDir dir;
    sample_dcp(standard).write(dir.path());
    DcpFacts expected;
    expected.kind = "FTR";
    expected.content_kinds = {"feature"};
    expected.audio_languages = {"fr"};
    expected.subtitle_languages = {"en"};
    expected.durations = {100};
    expected.versions = {DcpVersion::ov};
    expected.title = "Fixture";
    expected.cpls = {CplFacts{"Fixture", {"fr"}, {"en"}, 100}};
    EXPECT_EQ(facts_of(dir), expected);
  }
}

TEST(ReadDcpFacts, WithoutCompositionsOnlyTheNamesGiveAKind) {
  TempDir dir;
  DcpPackage dcp;
  dcp.folder = "Film_TLR-1_F_EN-XX";
  dcp.annotation = "";
  dcp.add("reel.mxf", "essence");
  dcp.write(dir.path());
  DcpFacts expected;
  expected.kind = "TLR";
  EXPECT_EQ(facts_of(dir), expected);

  expected.kind = "SHR";  // the folder name argument comes after the ASSETMAPs' folders
  fs::rename(dir / "Film_TLR-1_F_EN-XX", dir / "Film");
  EXPECT_EQ(facts_of(dir, "Other_SHR"), expected);

  expected.kind = "";
  EXPECT_EQ(facts_of(dir, "Other"), expected);
}

TEST(ReadDcpFacts, TakesCompositionsByExtensionAndRoot) {
  const std::string cpl = testing::composition_xml(composition("Found", 24));
  struct Case {
    const char* name;
    const char* path;
    std::string text;
    bool found;
  };
  const Case cases[] = {
      {"lower-case extension", "cpl.xml", cpl, true},
      {"upper-case extension", "CPL.XML", cpl, true},
      {"mixed-case extension", "a/b/cpl.Xml", cpl, true},
      {"hidden name only", ".xml", cpl, false},
      {"other extension", "cpl.xml.bak", cpl, false},
      {"no extension", "cpl", cpl, false},
      {"other root", "pkl.xml", "<PackingList/>", false},
      {"not XML", "bad.xml", "<CompositionPlaylist>", false},
      {"ASSETMAP.xml with a composition root", "ASSETMAP.xml", cpl, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / c.path, c.text);
    const DcpFacts facts = facts_of(dir);
    EXPECT_EQ(facts.cpls.size(), c.found ? 1u : 0u);
  }
}

TEST(ReadDcpFacts, ComputesDurationsFromPictureFramesAndEditRates) {
  auto reel = [](std::optional<std::uint64_t> duration, std::string edit_rate,
                 std::optional<std::uint64_t> intrinsic = std::nullopt,
                 std::optional<std::uint64_t> entry_point = std::nullopt) {
    CompositionReel r = picture_reel("urn:uuid:p", 0);
    r.duration = duration;
    r.edit_rate = std::move(edit_rate);
    r.intrinsic_duration = intrinsic;
    r.entry_point = entry_point;
    return r;
  };
  struct Case {
    const char* name;
    std::vector<CompositionReel> reels;
    std::optional<std::uint64_t> seconds;
  };
  const Case cases[] = {
      {"Duration", {reel(2400, "24 1")}, 100},
      {"Duration before IntrinsicDuration", {reel(2400, "24 1", 9600)}, 100},
      {"IntrinsicDuration minus EntryPoint", {reel(std::nullopt, "24 1", 2500, 100)}, 100},
      {"EntryPoint beyond IntrinsicDuration", {reel(std::nullopt, "24 1", 2500, 3000)}, 0},
      {"no frames", {reel(std::nullopt, "24 1")}, std::nullopt},
      {"NTSC rate", {reel(1440, "24000 1001")}, 60},
      {"fractions add up before rounding",
       {reel(1440, "24000 1001"), reel(1440, "24000 1001")},
       120},
      {"a half rounds up", {reel(1, "2 1")}, 1},
      {"blanks and plus signs", {reel(48, " +24 \t 1 ")}, 2},
      {"one word", {reel(2400, "24")}, std::nullopt},
      {"three words", {reel(2400, "24 1 1")}, std::nullopt},
      {"zero numerator", {reel(2400, "0 1")}, std::nullopt},
      {"zero denominator", {reel(2400, "24 0")}, std::nullopt},
      {"sign alone", {reel(2400, "+ 1")}, std::nullopt},
      {"no edit rate", {reel(2400, "")}, std::nullopt},
      {"a reel without rate still leaves the other", {reel(2400, ""), reel(240, "24 1")}, 10},
      {"products beyond 64 bits",
       {reel(1'000'000'000'000, "1000000000 1000000000")},
       1'000'000'000'000},
      {"saturates", {reel(UINT64_MAX, "1 18446744073709551615")}, UINT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Composition cpl;
    cpl.reels = c.reels;
    write_file(dir / "cpl.xml", testing::composition_xml(cpl));
    const DcpFacts facts = facts_of(dir);
    ASSERT_EQ(facts.cpls.size(), 1u);
    EXPECT_EQ(facts.cpls[0].duration, c.seconds);
    EXPECT_EQ(facts.durations, c.seconds ? Seconds{*c.seconds} : Seconds{});
  }
}

// Writes a composition playlist whose AssetList is `assets`, in one reel.
void write_cpl(const TempDir& dir, std::string_view path, std::string_view assets) {
  write_file(dir / path,
             "<CompositionPlaylist><ContentTitleText>T</ContentTitleText>"
             "<ReelList><Reel><AssetList>" +
                 std::string(assets) + "</AssetList></Reel></ReelList></CompositionPlaylist>");
}

TEST(ReadDcpFacts, TakesOnlyTheFirstPictureOfAReel) {
  TempDir dir;
  write_cpl(dir, "cpl.xml",
            "<MainPicture><Id>a</Id><EditRate>24 1</EditRate></MainPicture>"
            "<MainStereoscopicPicture><Id>b</Id><EditRate>24 1</EditRate>"
            "<Duration>240</Duration></MainStereoscopicPicture>");
  EXPECT_EQ(facts_of(dir).cpls.at(0).duration, std::nullopt);

  write_cpl(dir, "cpl.xml",
            "<MainStereoscopicPicture><Id>b</Id><EditRate>24 1</EditRate>"
            "<Duration>240</Duration></MainStereoscopicPicture>"
            "<MainPicture><Id>a</Id><EditRate>24 1</EditRate><Duration>2400</Duration>"
            "</MainPicture>");
  EXPECT_EQ(facts_of(dir).cpls.at(0).duration, 10u);
}

TEST(ReadDcpFacts, GathersLanguagesOfSoundSubtitlesAndCaptions) {
  TempDir dir;
  write_cpl(dir, "1.xml",
            "<MainSound><Id>s1</Id><Language>fr-FR</Language></MainSound>"
            "<MainSound><Id>s2</Id><Language>English</Language></MainSound>"
            "<MainSound><Id>s3</Id><Language>und</Language></MainSound>"
            "<MainSound><Id>s4</Id><Language>fr</Language><Language>de</Language></MainSound>"
            "<MainCaption><Id>c</Id><Language>es</Language></MainCaption>"
            "<MainMarkers><Id>m</Id><Language>it</Language></MainMarkers>"
            "<AuxData><Id>x</Id><Language>pt</Language></AuxData>");
  write_cpl(dir, "2.xml",
            "<MainSound><Id>s</Id><Language>eng</Language></MainSound>"
            "<MainSound><Id>t</Id><Language>deu</Language></MainSound>"
            "<ClosedCaption><Id>a</Id><Language>nl</Language></ClosedCaption>"
            "<MainOpenCaption><Id>b</Id><Language>ja</Language></MainOpenCaption>"
            "<MainClosedCaption><Id>c</Id><Language>ko</Language></MainClosedCaption>"
            "<MainSubtitle><Id>d</Id><Language>es</Language></MainSubtitle>"
            "<CompositionMetadataAsset><Id>e</Id><Language>pl</Language><Extension>"
            "<MainSubtitleLanguageList>fr en und</MainSubtitleLanguageList></Extension>"
            "<MainSubtitleLanguageList>it</MainSubtitleLanguageList>"
            "</CompositionMetadataAsset>");
  const DcpFacts facts = facts_of(dir);
  EXPECT_EQ(facts.audio_languages, (Texts{"fr", "en", "de"}));
  EXPECT_EQ(facts.subtitle_languages, (Texts{"es", "nl", "ja", "ko", "fr", "en", "it"}));
  ASSERT_EQ(facts.cpls.size(), 2u);
  EXPECT_EQ(facts.cpls[0].audio_languages, (Texts{"fr", "en"}));
  EXPECT_EQ(facts.cpls[0].subtitle_languages, (Texts{"es"}));
  EXPECT_EQ(facts.cpls[1].audio_languages, (Texts{"en", "de"}));
  EXPECT_EQ(facts.cpls[1].subtitle_languages, (Texts{"nl", "ja", "ko", "es", "fr", "en", "it"}));
}

TEST(ReadDcpFacts, TitlesTheLongestCompositionAndKeepsEveryDuration) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::optional<std::uint64_t>>> compositions;  // frames
    std::string title;
    Seconds durations;
  };
  const Case cases[] = {
      {"the longer second", {{"Short", 2400}, {"Long", 172800}}, "Long", {100, 7200}},
      {"a tie keeps the first", {{"First", 2400}, {"Second", 2400}}, "First", {100, 100}},
      {"no duration counts as zero", {{"None", std::nullopt}, {"Some", 24}}, "Some", {1}},
      {"no duration, then zero", {{"None", std::nullopt}, {"Zero", 0}}, "None", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < c.compositions.size(); ++i) {
      Composition cpl = composition(c.compositions[i].first, 0);
      cpl.reels[0].duration = c.compositions[i].second;
      files.push_back("cpl_" + std::to_string(i) + ".xml");
      write_file(dir / files.back(), testing::composition_xml(cpl));
    }
    const DcpFacts facts = read_dcp_facts(files, inventory_of(dir.path()).locations, "");
    EXPECT_EQ(facts.title, c.title);
    EXPECT_EQ(facts.durations, c.durations);
    EXPECT_EQ(facts.cpls.size(), c.compositions.size());
  }
}

TEST(ReadDcpFacts, KeepsTheTitleAsWritten) {
  TempDir dir;
  write_file(dir / "cpl.xml",
             "<CompositionPlaylist><ContentTitleText>  Caf\xC3\xA9 &amp; co <!-- x --> more"
             "</ContentTitleText><ContentTitleText>Second</ContentTitleText>"
             "</CompositionPlaylist>");
  EXPECT_EQ(facts_of(dir).title, "  Caf\xC3\xA9 & co ");
}

TEST(ReadDcpFacts, JudgesEachCompositionAgainstItsPackage) {
  // OV: every asset in its package; VF: an asset found in no package.
  TempDir dir;
  DcpPackage ov = sample_dcp();
  ov.folder = "OV";
  ov.write(dir.path());
  DcpPackage vf;
  vf.folder = "VF";
  const std::string sound = vf.add("sound_de.mxf", "sound").id;
  CompositionReel reel = picture_reel(ov.assets[0].id, 24);  // the OV's picture
  reel.sound_id = sound;
  reel.sound_language = "de";
  Composition cpl;
  cpl.reels = {reel};
  vf.add_composition("CPL_vf.xml", cpl);
  vf.write(dir.path());

  const testing::Inventory inventory = inventory_of(dir.path());
  auto versions_of = [&](std::vector<std::string> files) {
    return read_dcp_facts(files, inventory.locations, "").versions;
  };
  using Versions = std::vector<DcpVersion>;
  EXPECT_EQ(versions_of(inventory.files), (Versions{DcpVersion::ov, DcpVersion::vf}));
  EXPECT_EQ(
      versions_of({"VF/ASSETMAP.xml", "OV/ASSETMAP.xml", "VF/CPL_vf.xml", "OV/CPL_fixture.xml"}),
      (Versions{DcpVersion::vf, DcpVersion::ov}));
  // A composition outside every package is judged with the ids of all of
  // them; one that is not in the inventory is no composition.
  EXPECT_EQ(versions_of({"OV/ASSETMAP.xml", "VF/ASSETMAP.xml", "CPL_vf.xml"}), (Versions{}));
  fs::copy_file(dir / "VF/CPL_vf.xml", dir / "CPL_vf.xml");
  const testing::Inventory with_copy = inventory_of(dir.path());
  EXPECT_EQ(
      read_dcp_facts(std::vector<std::string>{"OV/ASSETMAP.xml", "VF/ASSETMAP.xml", "CPL_vf.xml"},
                     with_copy.locations, "")
          .versions,
      (Versions{DcpVersion::ov}));
  // Without a readable ASSETMAP there is no verdict.
  EXPECT_EQ(versions_of({"OV/CPL_fixture.xml", "VF/CPL_vf.xml"}), (Versions{}));
}

TEST(ReadDcpFacts, FindsTheKindInNamesThenInContentKinds) {
  struct Case {
    const char* name;
    std::string annotation;
    std::vector<std::string> kinds;  // one composition each
    std::string titles_prefix;
    std::string kind;
    Texts content_kinds;
  };
  const Case cases[] = {
      {"annotation first", "Film_TLR-1_F_EN-XX", {"feature"}, "Film", "TLR", {"feature"}},
      {"then composition titles", "Fixture", {"feature"}, "Film_ADV", "ADV", {"feature"}},
      {"then the content kind", "Fixture", {"feature"}, "Film", "FTR", {"feature"}},
      {"an unknown kind", "Fixture", {"documentary"}, "Film", "DOC", {"documentary"}},
      {"kinds lower-cased once",
       "Fixture",
       {" Feature ", "FEATURE", "Trailer"},
       "Film",
       "FTR",
       {"feature", "trailer"}},
      {"an empty kind", "Fixture", {""}, "Film", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    DcpPackage dcp;
    dcp.annotation = c.annotation;
    for (std::size_t i = 0; i < c.kinds.size(); ++i) {
      Composition cpl = composition(c.titles_prefix + "_" + std::to_string(i), 24);
      cpl.content_kind = c.kinds[i];
      dcp.add_composition("cpl_" + std::to_string(i) + ".xml", cpl);
    }
    dcp.write(dir.path());
    const DcpFacts facts = facts_of(dir, "Folder");
    EXPECT_EQ(facts.kind, c.kind);
    EXPECT_EQ(facts.content_kinds, c.content_kinds);
  }
}

TEST(ReadAssetMapAnnotation, GivesTheFirstAnnotationTrimmed) {
  TempDir dir;
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"<AssetMap><AnnotationText> Film_FTR </AnnotationText></AssetMap>", "Film_FTR"},
      {"<AssetMap><AnnotationText>A</AnnotationText><AnnotationText>B</AnnotationText>"
       "</AssetMap>",
       "A"},
      {"<AssetMap><AnnotationText> </AnnotationText></AssetMap>", std::nullopt},
      {"<AssetMap/>", std::nullopt},
      {"<PackingList><AnnotationText>A</AnnotationText></PackingList>", std::nullopt},
  };
  for (const auto& [text, annotation] : cases) {
    SCOPED_TRACE(text);
    write_file(dir / "ASSETMAP", text);
    EXPECT_EQ(read_asset_map_annotation(inventory_of(dir.path()).locations, "ASSETMAP"),
              annotation);
  }
  EXPECT_EQ(read_asset_map_annotation({}, "ASSETMAP"), std::nullopt);
}

TEST(DcpVersion, IsWrittenInLowerCase) {
  EXPECT_EQ(version_text(DcpVersion::ov), "ov");
  EXPECT_EQ(version_text(DcpVersion::vf), "vf");
}

}  // namespace
}  // namespace orvanta::dcp
