#include "desktop/core/src/state/dcp_facts_json.h"

#include <gtest/gtest.h>

#include "base/src/json.h"
#include "desktop/core/src/state/local_json.h"

namespace orvanta::state {
namespace {

using dcp::CplFacts;
using dcp::DcpFacts;
using dcp::DcpVersion;

DcpFacts full_facts() {
  DcpFacts f;
  f.kind = "FTR";
  f.content_kinds = {"feature"};
  f.audio_languages = {"fr", "en"};
  f.subtitle_languages = {"de"};
  f.durations = {5400, 60};
  f.versions = {DcpVersion::ov, DcpVersion::vf, DcpVersion::ov};
  f.dcp_bytes = 18446744073709551615u;
  f.title = "Film_FTR_F_FR-DE";
  f.cpls = {CplFacts{"Reel \"1\"", {"fr"}, {"de"}, 5400}, CplFacts{}};
  return f;
}

std::string flat(const DcpFacts& facts) {
  base::JsonWriter w;
  w.begin_object();
  serialize_flat(facts, w);
  w.end_object();
  return w.take();
}

base::Result<DcpFacts> read_back(std::string_view object_text) {
  auto parsed = parse_local_json(object_text);
  if (!parsed) return base::fail(parsed.error());
  return deserialize_dcp_facts(parsed->members());
}

TEST(DcpFactsJson, BothFormsLeaveOutWhatIsEmpty) {
  struct Case {
    const char* name;
    DcpFacts facts;
    const char* flat;
    const char* object;
  };
  DcpFacts title_only;
  title_only.title = "T";
  DcpFacts empty_cpl;
  empty_cpl.cpls = {CplFacts{}};
  const Case cases[] = {
      {"empty", {}, "{}", "{}"},
      {"title only", title_only, R"({"title":"T"})", R"({"title":"T"})"},
      {"empty composition", empty_cpl, R"({"cpls":[{}]})", R"({"cpls":[{}]})"},
      {"full", full_facts(),
       R"({"kind":"FTR","content_kinds":["feature"],"audio_languages":["fr","en"],)"
       R"("subtitle_languages":["de"],"durations":[5400,60],"versions":["ov","vf","ov"],)"
       R"("dcp_bytes":18446744073709551615,"title":"Film_FTR_F_FR-DE","cpls":[{"title":"Reel \"1\"",)"
       R"("audio_languages":["fr"],"subtitle_languages":["de"],"duration":5400},{}]})",
       R"({"audio_languages":["fr","en"],"content_kinds":["feature"],"cpls":[{"audio_languages":["fr"],)"
       R"("duration":5400,"subtitle_languages":["de"],"title":"Reel \"1\""},{}],)"
       R"("dcp_bytes":18446744073709551615,"durations":[5400,60],"kind":"FTR",)"
       R"("subtitle_languages":["de"],"title":"Film_FTR_F_FR-DE","versions":["ov","vf","ov"]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(flat(c.facts), c.flat);
    EXPECT_EQ(base::to_json(serialize(c.facts)), c.object);
    auto back = read_back(c.flat);
    ASSERT_TRUE(back) << back.error().full_text();
    EXPECT_EQ(*back, c.facts);
  }
}

TEST(DcpFactsJson, ReadsWhatTheFileMayHold) {
  struct Case {
    const char* text;
    DcpFacts expected;
  };
  DcpFacts title_cpl;
  title_cpl.cpls = {CplFacts{"A", {}, {}, std::nullopt}};
  DcpFacts cpl_array;
  cpl_array.cpls = {CplFacts{"A", {"fr"}, {}, 7}};
  DcpFacts versions;
  versions.versions = {DcpVersion::vf, DcpVersion::ov};
  const Case cases[] = {
      // Keys that are not facts are dropped; a missing dcp_bytes reads 0.
      {R"({"film":"x","other":[1,{"a":null}]})", {}},
      {R"({"cpls":[["A"]]})", title_cpl},
      {R"({"cpls":[{"title":"A","duration":null,"extra":{"x":1}}]})", title_cpl},
      {R"({"cpls":[["A",["fr"],[],7]]})", cpl_array},
      {R"({"versions":[{"vf":null},{"ov":{}}]})", versions},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto back = read_back(c.text);
    ASSERT_TRUE(back) << back.error().full_text();
    EXPECT_EQ(*back, c.expected);
  }
}

TEST(DcpFactsJson, RefusesMalformedFacts) {
  const char* cases[] = {
      R"({"kind":null})",
      R"({"title":5})",
      R"({"kind":"A","kind":"A"})",
      R"({"audio_languages":null})",
      R"({"audio_languages":"fr"})",
      R"({"audio_languages":[1]})",
      R"({"durations":[1.0]})",
      R"({"durations":[-1]})",
      R"({"dcp_bytes":18446744073709551616})",
      R"({"dcp_bytes":1e3})",
      R"({"versions":["OV"]})",
      R"({"versions":["xx"]})",
      R"({"versions":[{"ov":1}]})",
      R"({"versions":[{"ov":{"a":null}}]})",
      R"({"cpls":null})",
      R"({"cpls":["A"]})",
      R"({"cpls":[["A",[],[],null,1]]})",
      R"({"cpls":[{"title":"A","title":"B"}]})",
      R"({"cpls":[{"duration":-5}]})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_back(text));
  }
}

TEST(DcpFactsJson, CompositionListsCompareInOrder) {
  const std::vector<CplFacts> a = {CplFacts{"A", {}, {}, 1}, CplFacts{"B", {}, {}, std::nullopt}};
  const std::vector<CplFacts> swapped = {a[1], a[0]};
  std::vector<CplFacts> other_duration = a;
  other_duration[1].duration = 0;
  EXPECT_TRUE(cpl_facts_slice_eq(a, a));
  EXPECT_FALSE(cpl_facts_slice_eq(a, swapped));
  EXPECT_FALSE(cpl_facts_slice_eq(a, other_duration));
  EXPECT_FALSE(cpl_facts_slice_eq(a, std::span(a).first(1)));
}

}  // namespace
}  // namespace orvanta::state
