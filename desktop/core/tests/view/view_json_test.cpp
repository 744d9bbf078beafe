#include "desktop/core/src/view/view_json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "desktop/core/tests/view/golden_views.h"
#include "desktop/core/tests/view/view_schema_check.h"

// Cases name only the fields they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace orvanta::view {
namespace {

using base::JsonValue;
using testing::golden_documents;
using testing::golden_folder;
using testing::ViewSchema;

JsonValue parse(const std::string& document) {
  auto parsed = base::parse_json(document);
  if (!parsed) {
    ADD_FAILURE() << "not JSON: " << parsed.error().text();
    return {};
  }
  return std::move(*parsed);
}

// The member at a path of keys and array positions.
const JsonValue& at(const JsonValue& value, std::initializer_list<std::string_view> path) {
  static const JsonValue missing;
  const JsonValue* v = &value;
  for (std::string_view step : path) {
    if (!step.empty() && step.front() >= '0' && step.front() <= '9') {
      const auto index = static_cast<std::size_t>(std::stoul(std::string(step)));
      if (index >= v->items().size()) return missing;
      v = &v->items()[index];
    } else {
      v = v->find(step);
      if (v == nullptr) return missing;
    }
  }
  return *v;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each golden document is the writer's output byte for byte and conforms to
// the key-order table; together they show every record and every variant
// of the table. ORVANTA_UPDATE_GOLDEN=1 rewrites the files instead.
TEST(ViewDocument, GoldenDocumentsAreWrittenInTheTableOrder) {
  const ViewSchema& schema = ViewSchema::load();
  const char* update = std::getenv("ORVANTA_UPDATE_GOLDEN");
  const bool rewrite = update != nullptr && std::string_view(update) == "1";
  std::set<std::string> seen;
  for (const auto& golden : golden_documents()) {
    SCOPED_TRACE(golden.file);
    const std::string written = golden.write();
    for (const std::string& fault : schema.check(parse(written), golden.root, seen)) {
      ADD_FAILURE() << fault;
    }
    const std::string path = golden_folder() + "/" + golden.file;
    if (rewrite) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << written;
      continue;
    }
    EXPECT_EQ(read_file(path), written) << "rewrite with ORVANTA_UPDATE_GOLDEN=1 when intended";
  }
  for (const auto& [name, keys] : schema.records()) {
    EXPECT_TRUE(seen.contains(name)) << "no golden document holds a " << name;
  }
  for (const auto& [name, variants] : schema.unions()) {
    for (const auto& variant : variants) {
      EXPECT_TRUE(seen.contains(name + "." + variant.kind))
          << "no golden document holds the " << name << " " << variant.kind;
    }
  }
}

// Every value of every enumeration is written as the table's name at the
// same position.
TEST(ViewDocument, EnumerationsAreWrittenByTheirNames) {
  struct Case {
    std::string schema_name;
    std::function<void(View&, std::size_t)> set;
    std::initializer_list<std::string_view> path;
  };
  const Case cases[] = {
      {"Language", [](View& v, std::size_t i) { v.locale = static_cast<text::Language>(i); },
       {"locale"}},
      {"Screen", [](View& v, std::size_t i) { v.screen = static_cast<Screen>(i); }, {"screen"}},
      {"StepStatus",
       [](View& v, std::size_t i) { v.steps = {{1, "", static_cast<StepStatus>(i)}}; },
       {"steps", "0", "status"}},
      {"TagTone",
       [](View& v, std::size_t i) {
         v.film = FilmDetails{};
         v.film->tags = {{"x", static_cast<TagTone>(i)}};
       },
       {"film", "tags", "0", "tone"}},
      {"NoticeTone",
       [](View& v, std::size_t i) { v.list_notice = Notice{static_cast<NoticeTone>(i), ""}; },
       {"listNotice", "tone"}},
      {"SignInStep",
       [](View& v, std::size_t i) { v.card = SignInCard{.step = static_cast<SignInStep>(i)}; },
       {"card", "step"}},
      {"BadgeTone",
       [](View& v, std::size_t i) {
         v.transfers = {UploadCard{}};
         v.transfers[0].tone = static_cast<BadgeTone>(i);
       },
       {"transfers", "0", "tone"}},
      {"UploadFileState",
       [](View& v, std::size_t i) {
         TransferView transfer;
         transfer.files = {UploadFileRow{.state = static_cast<UploadFileState>(i)}};
         v.card = transfer;
       },
       {"card", "files", "0", "state"}},
      {"FileState",
       [](View& v, std::size_t i) {
         DownloadView download;
         download.files = {FileRow{.state = static_cast<FileState>(i)}};
         v.card = download;
       },
       {"card", "files", "0", "state"}},
      {"DownloadState",
       [](View& v, std::size_t i) {
         DownloadView download;
         download.phase = static_cast<DownloadState>(i);
         v.card = download;
       },
       {"card", "phase"}},
      {"Tab", [](View& v, std::size_t i) { v.tab = static_cast<Tab>(i); }, {"tab"}},
  };
  const auto& enums = ViewSchema::load().enums();
  std::set<std::string> tested;
  for (const Case& c : cases) {
    tested.insert(c.schema_name);
    const auto& names = enums.at(c.schema_name);
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(c.schema_name + " " + std::to_string(i));
      View view;
      c.set(view, i);
      EXPECT_EQ(at(parse(write_view(view)), c.path).text(), names[i]);
    }
  }
  for (const auto& [name, values] : enums) EXPECT_TRUE(tested.contains(name)) << name;
}

// Texts keep their UTF-8 as it is and escape only what JSON requires; bytes
// that are not UTF-8 become U+FFFD, so one badly named folder cannot make
// the document unreadable.
TEST(ViewDocument, TextsAreEscapedAndAlwaysValidUtf8) {
  struct Case {
    const char* name;
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"plain", "abc", R"("abc")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"path with backslashes", R"(D:\DCP\Film)", R"("D:\\DCP\\Film")"},
      {"short escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"other controls", std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"slash and delete stay", "a/b\x7f", "\"a/b\x7f\""},
      {"French stays raw", "L’Été à Noël « déjà »", "\"L’Été à Noël « déjà »\""},
      {"four-byte letters stay raw", "🎬", "\"🎬\""},
      {"stray byte", "a\xff" "b", "\"a\xEF\xBF\xBD" "b\""},
      {"Latin-1 folder name", "R\xe9" "ception", "\"R\xEF\xBF\xBD" "ception\""},
      {"cut sequence at the end", "a\xc3", "\"a\xEF\xBF\xBD\""},
      {"cut three-byte sequence", "\xe2\x82x", "\"\xEF\xBF\xBDx\""},
      {"overlong form", "\xc0\xaf", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate", "\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Artwork artwork;
    artwork.logo = c.text;
    const std::string written = write_artwork(artwork);
    EXPECT_EQ(written, R"({"generation":0,"logo":)" + c.json +
                           R"(,"poster":null,"distributorLogo":null,"thumbnails":[]})");
    EXPECT_TRUE(base::parse_json(written).has_value());
  }
}

// Integers are plain digits over their whole range; a 32-bit float is its
// shortest form; a value that is not finite is null where the value may be
// null and 0 in the fractions that are always a number.
TEST(ViewDocument, NumbersAreWrittenByTheirType) {
  Artwork artwork;
  artwork.generation = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(at(parse(write_artwork(artwork)), {"generation"}).text(), "18446744073709551615");

  View view;
  view.card = ArrivalCard{.percent = 255};
  view.steps = {{255, "", StepStatus::done}};
  EXPECT_EQ(at(parse(write_view(view)), {"card", "percent"}).text(), "255");
  EXPECT_EQ(at(parse(write_view(view)), {"steps", "0", "number"}).text(), "255");
  view.card = AccountView{.focus_create = 4294967295U};
  EXPECT_EQ(at(parse(write_view(view)), {"card", "focusCreate"}).text(), "4294967295");

  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  struct Case {
    float value;
    const char* text;  // as written; non-finite: "null" for an optional, "0" for a fraction
  };
  const Case cases[] = {
      {0.1F, "0.1"},
      {0.4F, "0.4"},
      {1.0F / 3.0F, "0.33333334"},
      {1.0F, "1"},
      {0.0F, "0"},
      {16777216.0F, "16777216"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {kInfinity, "null"},
      {-kInfinity, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const bool finite = std::string_view(c.text) != "null";
    View arrival;
    arrival.card = ArrivalCard{.fraction = c.value};
    const JsonValue arrival_document = parse(write_view(arrival));
    const JsonValue& optional = at(arrival_document, {"card", "fraction"});
    EXPECT_EQ(optional.is_null() ? "null" : optional.text(), c.text);

    TransferView transfer;
    transfer.fraction = c.value;
    transfer.files = {UploadFileRow{.fraction = c.value}};
    View card_view;
    card_view.card = transfer;
    card_view.transfers = {UploadCard{}};
    card_view.transfers[0].fraction = c.value;
    const JsonValue document = parse(write_view(card_view));
    const std::string always = finite ? c.text : "0";
    EXPECT_EQ(at(document, {"card", "fraction"}).text(), always);
    EXPECT_EQ(at(document, {"card", "files", "0", "fraction"}).text(), always);
    EXPECT_EQ(at(document, {"transfers", "0", "fraction"}).text(), always);

    DownloadView download;
    download.files = {FileRow{.fraction = c.value}};
    View download_view;
    download_view.card = download;
    EXPECT_EQ(at(parse(write_view(download_view)), {"card", "files", "0", "fraction"}).text(),
              always);
  }
}

}  // namespace
}  // namespace orvanta::view
