// The page in the engine the window runs: every demo fixture, and every
// view of the tests' own (ui/test/views.mjs), at the window's size and at a
// small one, renders without a fault, has no serious accessibility fault,
// draws its own selectors, and can be gone through with Tab; a screenshot of
// each is written into the build folder. Then the forms that Chromium and
// this engine treat differently. Needs a display and a session bus
// (scripts/test runs it under xvfb-run and dbus-run-session), node and the
// built page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/page_in_webkit/page_window.h"

namespace orvanta::testing {
namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fixtures' names: the keys of the two tables of the page's fixtures,
// one a line at the tables' first indentation.
std::vector<std::string> fixture_names() {
  std::istringstream source(read_text(ORVANTA_PAGE_SOURCE "/src/fixtures.ts"));
  std::vector<std::string> names;
  std::regex table(R"(^const [A-Z_]+_FIXTURES: Record<string, Partial<View>> = \{$)");
  std::regex key(R"(^  ([A-Za-z][A-Za-z0-9]*): )");
  bool inside = false;
  for (std::string line; std::getline(source, line);) {
    std::smatch match;
    if (std::regex_match(line, table)) {
      inside = true;
    } else if (line == "};") {
      inside = false;
    } else if (inside && std::regex_search(line, match, key)) {
      names.push_back(match[1]);
    }
  }
  return names;
}

// Serious and critical findings of the accessibility checker, as the page
// tests in Chromium read them (ui/test/serious-findings.js).
constexpr const char* kSeriousFindings = "return await seriousFindings();";

// Selectors the engine would draw as its own widgets.
constexpr const char* kNativeSelectors = R"JS(
  return [...document.querySelectorAll('select')]
    .filter((s) => getComputedStyle(s).getPropertyValue('appearance') !== 'none')
    .map((s) => s.getAttribute('aria-label') ?? s.id);
)JS";

// Starts recording where Tab leads; answers how many places there are to
// reach. A place is a control that takes the focus from the keyboard and is
// shown outside an inert part, or an area that scrolls: it is reached when
// the focus lands on it or inside it.
constexpr const char* kTabStart = R"JS(
  const reached = new Set();
  document.addEventListener('focusin', (event) => reached.add(event.target), true);
  if (document.activeElement && document.activeElement !== document.body) reached.add(document.activeElement);
  const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden' && !el.closest('[inert]');
  const controls = () => [...document.querySelectorAll('button, input, select, textarea, a[href], [tabindex]')]
    .filter((el) => el.tabIndex >= 0 && !el.disabled && shown(el));
  const scrolls = (el) => {
    const style = getComputedStyle(el);
    return (/auto|scroll/.test(style.overflowY) && el.scrollHeight > el.clientHeight + 1) ||
      (/auto|scroll/.test(style.overflowX) && el.scrollWidth > el.clientWidth + 1);
  };
  const areas = () => [...document.querySelectorAll('body *')].filter((el) => shown(el) && scrolls(el));
  const name = (el) => {
    const label = el.getAttribute('aria-label') ?? el.textContent.trim().slice(0, 40);
    return el.tagName.toLowerCase() + (el.classList.length ? '.' + [...el.classList].join('.') : '') + ' "' + label + '"';
  };
  // A date field's focus events come from its parts; the document names
  // the field itself.
  window.__notReached = () => reached.add(document.activeElement) && [
    ...controls().filter((c) => !reached.has(c)).map((c) => 'control ' + name(c)),
    ...areas().filter((a) => ![...reached].some((r) => a.contains(r))).map((a) => 'scroll area ' + name(a)),
  ];
  return controls().length + areas().length;
)JS";

// What a script answered, or why it failed.
std::string answer(const std::expected<std::string, std::string>& result) {
  return result ? *result : "script failed: " + result.error();
}

// What the program `argv` (searched on the path) printed, once it has ended
// well within `limit`, without its last line break; or why not. The main
// loop runs meanwhile: the window answers whoever asks it.
std::expected<std::string, std::string> program_output(
    const std::vector<std::string>& argv, std::chrono::seconds limit = PageWindow::kWaitLimit) {
  std::vector<const char*> args;
  for (const std::string& arg : argv) args.push_back(arg.c_str());
  args.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* program = g_subprocess_newv(
      args.data(),
      GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE), &error);
  if (!program) {
    std::string why = argv[0] + " did not start: " + error->message;
    g_clear_error(&error);
    return std::unexpected(why);
  }
  struct Read {
    bool done = false;
    std::string out;
    std::string err;
    std::string failure;
  } read;
  g_subprocess_communicate_utf8_async(
      program, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* reading = static_cast<Read*>(data);
        char* out = nullptr;
        char* err = nullptr;
        GError* failure = nullptr;
        if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, &err,
                                                 &failure)) {
          reading->out = out ? out : "";
          reading->err = err ? err : "";
        } else {
          reading->failure = failure->message;
          g_clear_error(&failure);
        }
        g_free(out);
        g_free(err);
        reading->done = true;
      },
      &read);
  std::expected<std::string, std::string> printed;
  if (!PageWindow::wait_until(read.done, limit)) {
    g_subprocess_force_exit(program);
    printed = std::unexpected(argv[0] + " did not end");
  } else if (!read.failure.empty()) {
    printed = std::unexpected("reading " + argv[0] + " failed: " + read.failure);
  } else if (!g_subprocess_get_successful(program)) {
    printed = std::unexpected(argv[0] + " failed: " + read.err + read.out);
  } else {
    if (!read.out.empty() && read.out.back() == '\n') read.out.pop_back();
    printed = read.out;
  }
  g_object_unref(program);
  return printed;
}

// The views of the tests' own (views.mjs prints them): "views" the
// screens no demo view shows, "longTitles" every demo view with its titles
// replaced by each long name, "longTitlePasses" what the long-title check
// shows in turn, and "fixtures" the demo views' names as the page has them.
// Built once; node builds them from the page's source in a few seconds.
const nlohmann::json& test_views() {
  static const nlohmann::json views = [] {
    auto printed = program_output({"node", ORVANTA_PAGE_VIEWS}, std::chrono::minutes(3));
    if (!printed) return nlohmann::json{{"error", printed.error()}};
    auto parsed = nlohmann::json::parse(*printed, nullptr, false);
    if (parsed.is_discarded()) return nlohmann::json{{"error", "views.mjs printed no JSON"}};
    return parsed;
  }();
  return views;
}

struct Size {
  int width;
  int height;
};
constexpr Size kSizes[] = {{1120, 820}, {800, 600}};

std::string size_name(Size size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// One window for every test: one web process serves them all.
class WebKitPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
      missing_ = "needs a display and a session bus: run under xvfb-run -a dbus-run-session";
      return;
    }
    std::filesystem::path page = ORVANTA_PAGE_SOURCE "/dist";
    std::filesystem::path axe = ORVANTA_PAGE_SOURCE "/node_modules/axe-core/axe.min.js";
    std::filesystem::path findings = ORVANTA_PAGE_SOURCE "/test/serious-findings.js";
    std::filesystem::path sideways = ORVANTA_PAGE_SOURCE "/test/sideways-faults.js";
    if (!std::filesystem::exists(page / "index.html")) {
      missing_ = "ui/dist is not built (scripts/test-page builds it)";
    } else if (!std::filesystem::exists(axe)) {
      missing_ = "axe-core is missing from ui/node_modules (run scripts/install-deps)";
    } else {
      gtk_init(nullptr, nullptr);
      std::filesystem::create_directories(screenshot_dir());
      window_ = new PageWindow(
          page, read_text(axe) + "\n;\n" + read_text(findings) + "\n;\n" + read_text(sideways),
          kSizes[0].width, kSizes[0].height);
    }
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }

  void SetUp() override {
    if (!window_) GTEST_FAIL() << missing_;
  }

  static std::filesystem::path screenshot_dir() {
    return std::filesystem::path(ORVANTA_SCREENSHOT_DIR) / "page-webkit-screenshots";
  }

  // Goes through the page with Tab until every place has been reached;
  // answers the places never reached.
  static std::string not_reached_by_tab() {
    auto places = window_->run(kTabStart);
    if (!places) return "no tab walk: " + places.error();
    int presses = 2 * std::stoi(*places) + 6;
    std::string missing;
    for (int i = 0; i < presses; ++i) {
      if (auto pressed = window_->press(GDK_KEY_Tab); !pressed) return pressed.error();
      auto left = window_->run("return window.__notReached();");
      if (!left) return left.error();
      missing = *left;
      if (missing == "[]") break;
    }
    return missing;
  }

  // The page as shown now, at `size`: no fault, no serious accessibility
  // fault, no selector drawn by the engine, every place reached by Tab; its
  // screenshot is written as `name` and the size.
  static void expect_sound(const std::string& name, Size size) {
    auto shot = window_->screenshot(screenshot_dir() / (name + "-" + size_name(size) + ".png"));
    EXPECT_TRUE(shot) << shot.error();
    EXPECT_EQ(answer(window_->run(kSeriousFindings)), "[]");
    EXPECT_EQ(answer(window_->run(kNativeSelectors)), "[]");
    EXPECT_EQ(not_reached_by_tab(), "[]");
    EXPECT_EQ(answer(window_->run("return window.__pageFaults;")), "[]");
  }

  static inline PageWindow* window_ = nullptr;
  static inline std::string missing_;
};

class PageInWebKit : public WebKitPage, public ::testing::WithParamInterface<std::string> {};

std::vector<std::string> g_fixtures = fixture_names();

TEST(PageFixtures, AreFoundInThePageSource) {
  // A change of the tables' layout would hide fixtures from the tests below,
  // or walk names that are none.
  const nlohmann::json& views = test_views();
  ASSERT_FALSE(views.contains("error")) << views["error"].get<std::string>();
  auto page_has = views["fixtures"].get<std::vector<std::string>>();
  auto walked = g_fixtures;
  std::sort(page_has.begin(), page_has.end());
  std::sort(walked.begin(), walked.end());
  EXPECT_EQ(walked, page_has);
}

TEST_P(PageInWebKit, FixtureRendersWithoutFaultAndIsReachedByTab) {
  const std::string& fixture = GetParam();
  for (Size size : kSizes) {
    SCOPED_TRACE(size_name(size));
    ASSERT_TRUE(window_->resize(size.width, size.height).has_value());
    auto opened = window_->open("?fixture=" + fixture);
    ASSERT_TRUE(opened) << opened.error();
    expect_sound(fixture, size);
  }
}

// The same for the screens that only the tests show: a transfer whose many
// files scroll, a list under an update offer of several lines.
TEST_F(WebKitPage, TheTestsOwnViewsRenderWithoutFaultAndAreReachedByTab) {
  const nlohmann::json& views = test_views();
  ASSERT_FALSE(views.contains("error")) << views["error"].get<std::string>();
  for (const auto& [name, shown] : views["views"].items()) {
    for (Size size : kSizes) {
      SCOPED_TRACE(name + " " + size_name(size));
      ASSERT_TRUE(window_->resize(size.width, size.height).has_value());
      ASSERT_TRUE(window_->open_shell().has_value());
      auto drawn = window_->show(shown.dump());
      ASSERT_TRUE(drawn) << drawn.error();
      expect_sound(name, size);
    }
  }
  ASSERT_TRUE(window_->resize(kSizes[0].width, kSizes[0].height).has_value());
}

// On every screen and in every language, a title made of one long package
// name wraps or is cut with an ellipsis and a tooltip: neither the page nor
// any of its areas scrolls sideways and every control stays inside the
// window. Each pass shows one of the long names (views.mjs turns them so
// that every screen shows each name at each size); one test per size, so
// that the sizes go to different processes. Screenshots: every screen in
// French in the small window, and the download screens and the dialogs with
// the longest name.
class ALongTitle : public WebKitPage, public ::testing::WithParamInterface<Size> {};

TEST_P(ALongTitle, LeavesEveryControlInsideTheWindow) {
  const nlohmann::json& views = test_views();
  ASSERT_FALSE(views.contains("error")) << views["error"].get<std::string>();
  const Size size = GetParam();
  std::string longest;
  for (const auto& [name, shown] : views["longTitles"].items()) {
    if (name.size() > longest.size()) longest = name;
  }
  ASSERT_TRUE(window_->resize(size.width, size.height).has_value());
  for (const auto& pass : views["longTitlePasses"]) {
    if (pass["size"]["width"] != size.width || pass["size"]["height"] != size.height) continue;
    const auto fixture = pass["fixture"].get<std::string>();
    const auto locale = pass["locale"].get<std::string>();
    const auto name = pass["name"].get<std::string>();
    SCOPED_TRACE(fixture + " " + locale + ", " + std::to_string(name.size()) + " characters");
    const nlohmann::json& shown = views["longTitles"][name][fixture];
    auto drawn = window_->show(shown.dump(), locale);
    ASSERT_TRUE(drawn) << drawn.error();
    EXPECT_EQ(answer(window_->run("return sidewaysFaults(" + pass["name"].dump() + ");")), "[]");
    const nlohmann::json& view = shown["view"];
    bool dialog = !view["shareForm"].is_null() || !view["confirmDeleteDcp"].is_null();
    bool small = size.width == kSizes[1].width;
    if ((small && locale == "fr") ||
        (name == longest && (dialog || view["screen"] == "download"))) {
      auto shot = window_->screenshot(screenshot_dir() / ("long-title-" + fixture + "-" + locale +
                                                          "-" + size_name(size) + ".png"));
      EXPECT_TRUE(shot) << shot.error();
    }
  }
  ASSERT_TRUE(window_->resize(kSizes[0].width, kSizes[0].height).has_value());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ALongTitle, ::testing::ValuesIn(kSizes),
                         [](const auto& size) { return size_name(size.param); });

// Enter in an address field submits whatever holds an "@": the engine's own
// check of e-mail fields (which blocks the form with a bubble in its own
// language) must not judge it, nor rewrite an accented domain.
TEST_F(WebKitPage, AddressFieldsSubmitWhatIsTyped) {
  struct Case {
    const char* fixture;
    const char* field;
  } cases[] = {
      {"signIn", ".sign-in form input"},
      {"account", "input[placeholder='Adresse e-mail à inviter']"},
  };
  for (const Case& c : cases) {
    for (std::string address : {"camille@", "zoé@cinema.fr", "camille@cinéma.fr"}) {
      SCOPED_TRACE(std::string(c.fixture) + " " + address);
      ASSERT_TRUE(window_->open(std::string("?fixture=") + c.fixture).has_value());
      auto typed = window_->run(std::string(R"JS(
        window.__forms = { submits: 0, refusals: 0 };
        document.addEventListener('submit', () => { window.__forms.submits += 1; }, true);
        document.addEventListener('invalid', () => { window.__forms.refusals += 1; }, true);
        const field = document.querySelector(")JS") +
                                c.field + R"JS(");
        field.focus();
        field.value = ')JS" + address +
                                R"JS(';
        field.dispatchEvent(new Event('input', { bubbles: true }));
        return true;
      )JS");
      ASSERT_TRUE(typed) << typed.error();
      ASSERT_TRUE(window_->press(GDK_KEY_Return).has_value());
      auto seen =
          window_->run(std::string("return [window.__forms.submits, window.__forms.refusals, "
                                   "document.querySelector(\"") +
                       c.field + "\").value];");
      // The form was sent once (and emptied, for the invitation).
      std::string kept = std::string(c.fixture) == "account" ? "" : address;
      EXPECT_EQ(answer(seen), "[1,0,\"" + kept + "\"]");
    }
  }
}

// Bars scrolled out of sight stand still, moving or not: stripes stop and a
// fill takes a new value at once (an animation this engine cannot run on its
// compositor costs a frame whether or not it is seen); they move again once
// back. A row without a poster shows the masked drawing.
TEST_F(WebKitPage, ListBarsStandStillOffTheScreenAndPlaceholdersAreMasked) {
  ASSERT_TRUE(window_->resize(kSizes[1].width, kSizes[1].height).has_value());
  ASSERT_TRUE(window_->open("?fixture=list").has_value());
  auto seen = window_->run(R"JS(
    const bar = document.querySelector('.bar-moving');
    const still = document.querySelector('.row .bar:not(.bar-striped)');
    if (!bar || !still) return 'no moving bar or no still bar';
    // The stripes of the moving bar, and how long each fill eases to a new value.
    const play = () =>
      [
        getComputedStyle(bar.querySelector('.bar-fill'), '::before').animationName,
        getComputedStyle(bar.querySelector('.bar-fill')).transitionDuration,
        getComputedStyle(still.querySelector('.bar-fill')).transitionDuration,
      ].join(' ');
    const until = async (state) => {
      for (let frame = 0; frame < 300 && play() !== state; frame++) {
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      return play() === state;
    };
    let scroller = bar.parentElement;
    while (scroller && !(scroller.scrollHeight > scroller.clientHeight && getComputedStyle(scroller).overflowY === 'auto')) {
      scroller = scroller.parentElement;
    }
    if (!scroller) return 'nothing scrolls';
    const mask = getComputedStyle(document.querySelector('.thumb .placeholder'), '::after').maskImage;
    if (!mask.startsWith('url(')) return 'placeholder mask: ' + mask;
    if (!(await until('stripes 0.15s 0.15s'))) return 'on the screen: ' + play();
    scroller.scrollTop = scroller.scrollHeight;
    if (!(await until('none 0s 0s'))) return 'off the screen: ' + play();
    scroller.scrollTop = 0;
    if (!(await until('stripes 0.15s 0.15s'))) return 'once back: ' + play();
    return 'ok';
  )JS");
  EXPECT_EQ(answer(seen), "\"ok\"");
  ASSERT_TRUE(window_->resize(kSizes[0].width, kSizes[0].height).has_value());
}

// A file's bar moves only while its download receives: a paused download
// keeps its partly received file "downloading", with a bar that stands still.
TEST_F(WebKitPage, DownloadFileBarsMoveOnlyWhileTheDownloadReceives) {
  struct Case {
    const char* fixture;
    const char* moving;
  } cases[] = {
      {"downloadWaiting", R"(["MAREE-HAUTE_r1_video.mxf"])"},
      {"downloadPaused", "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    ASSERT_TRUE(window_->open(std::string("?fixture=") + c.fixture).has_value());
    auto moving = window_->run(R"JS(
      return [...document.querySelectorAll('.download .files .file')]
        .filter((file) => getComputedStyle(file.querySelector('.bar-fill'), '::before').animationName !== 'none')
        .map((file) => file.querySelector('.file-name').textContent);
    )JS");
    EXPECT_EQ(answer(moving), c.moving);
  }
}

// The focus indicator of the control that has the focus, when it is not the
// 2 px ring of its kind alone (accent on fields, mint on buttons, links and
// the other controls); null when nothing has the focus.
constexpr const char* kFocusRing = R"JS(
  const el = document.activeElement;
  if (!el || el === document.body) return null;
  const style = getComputedStyle(el);
  const ring = style.outlineStyle === 'none' ? 'none' : `${style.outlineWidth} ${style.outlineStyle} ${style.outlineColor}`;
  const expected = el.matches('.field, .select') ? '2px solid rgb(22, 119, 111)' : '2px solid rgb(145, 200, 186)';
  const what = el.outerHTML.slice(0, 80);
  return { what, fault: ring === expected && style.boxShadow === 'none' ? '' : `${ring}, shadow ${style.boxShadow}` };
)JS";

// Every control reached with Tab shows the ring of its kind and no other
// mark, on the dark sidebar as on the light page; a screenshot of a few
// focused buttons and links is written beside the fixtures'.
TEST_F(WebKitPage, ControlsReachedByTabShowTheRingOfTheirKind) {
  struct Shot {
    const char* selector;
    const char* name;
    bool taken = false;
  } shots[] = {
      {".create-link", "focus-create-link"},
      {".archives-link", "focus-archives-link"},
      {".row-main", "focus-row"},
      {".screen .button-secondary, .screen .button-primary", "focus-button"},
  };
  ASSERT_TRUE(window_->resize(kSizes[0].width, kSizes[0].height).has_value());
  for (const char* fixture : {"listEmailOnly", "account", "transfer"}) {
    SCOPED_TRACE(fixture);
    ASSERT_TRUE(window_->open(std::string("?fixture=") + fixture).has_value());
    std::vector<std::string> seen;
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(window_->press(GDK_KEY_Tab).has_value());
      auto focused = window_->run(kFocusRing);
      ASSERT_TRUE(focused) << focused.error();
      if (*focused == "null" || std::find(seen.begin(), seen.end(), *focused) != seen.end())
        continue;
      seen.push_back(*focused);
      EXPECT_NE(focused->find(R"("fault":"")"), std::string::npos) << *focused;
      for (Shot& shot : shots) {
        if (shot.taken) continue;
        auto matches = window_->run(std::string("return document.activeElement.matches('") +
                                    shot.selector + "');");
        if (matches && *matches == "true") {
          auto taken = window_->screenshot(screenshot_dir() / (std::string(shot.name) + ".png"));
          EXPECT_TRUE(taken) << taken.error();
          shot.taken = true;
        }
      }
    }
    EXPECT_GT(seen.size(), 3u);
  }
  for (const Shot& shot : shots) EXPECT_TRUE(shot.taken) << shot.name;
}

// The list's rows replaced by `count` copies of its first row, titled
// "Film 0" to "Film <count - 1>", once the engine has drawn them.
std::string long_list(int count) {
  return R"JS(
    const rows = document.querySelector('.rows:not(.nested)');
    const model = rows.querySelector(':scope > .row');
    rows.replaceChildren(...Array.from({ length: )JS" +
         std::to_string(count) + R"JS( }, (_, n) => {
      const row = model.cloneNode(true);
      const title = row.querySelector('.row-title');
      title.textContent = title.title = 'Film ' + n;
      return row;
    }));
    for (let frame = 0; frame < 3; frame++) await new Promise((resolve) => requestAnimationFrame(resolve));
    return rows.children.length;
  )JS";
}

// Which of `texts` the window gives to screen readers, as the reader
// (accessible_texts.py, through AT-SPI) prints them, or with `names` the
// names of the objects that hold one of them; or why it could not read. The
// window answers the reader meanwhile.
std::string texts_for_screen_readers(const std::vector<std::string>& texts, bool names = false) {
  std::vector<std::string> argv{ORVANTA_ACCESSIBLE_TEXTS};
  if (names) argv.push_back("--names");
  argv.push_back(std::to_string(getpid()));
  argv.insert(argv.end(), texts.begin(), texts.end());
  auto read = program_output(argv);
  return read ? *read : "the accessibility reader (it needs /usr/bin/python3): " + read.error();
}

// Every drawn row of a long list is given to screen readers, the rows far
// below the screen as well as the first.
TEST_F(WebKitPage, EveryRowOfALongListIsGivenToScreenReaders) {
  ASSERT_TRUE(window_->resize(kSizes[0].width, kSizes[0].height).has_value());
  ASSERT_TRUE(window_->open("?fixture=list").has_value());
  ASSERT_EQ(answer(window_->run(long_list(300))), "300");
  EXPECT_EQ(texts_for_screen_readers({"Film 0", "Film 149", "Film 299"}),
            R"(["Film 0","Film 149","Film 299"])");
}

// A list row's bar is a progress bar labelled with the row's status. This
// engine gives a button's content to screen readers as the button's name
// only, so a row with a bar is read with its status twice (its badge, then
// its bar's label) and a row without one with its status once.
TEST_F(WebKitPage, ARowsBarIsReadWithItsStatus) {
  struct Case {
    const char* fixture;
    std::vector<std::string> statuses;
    const char* names;
  } cases[] = {
      {"list",
       {"Envoi en cours", "En pause", "À démarrer"},
       R"(["La Marée haute FTR 182,4 Go Cinéma Le Phare · Les Films du Héron Envoi en cours Envoi en cours",)"
       R"("Un été à Port-Louis FTR 182,4 Go Cinéma Lumière · Les Films du Héron En pause En pause",)"
       R"("Courts métrages 2026 SHR Ciné Valmont · Les Films du Héron À démarrer"])"},
      {"receptions",
       {"Téléchargement", "Expiré"},
       R"(["Nord Sauvage Expéditeur : Les Films du Héron · 182,4 Go · jusqu’au 20 décembre 2026 )"
       R"(Téléchargement Téléchargement",)"
       R"("Le Dernier Bal Expéditeur : Les Films du Héron · 182,4 Go Expiré"])"},
  };
  ASSERT_TRUE(window_->resize(kSizes[0].width, kSizes[0].height).has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    ASSERT_TRUE(window_->open(std::string("?fixture=") + c.fixture).has_value());
    EXPECT_EQ(texts_for_screen_readers(c.statuses, true), c.names);
  }
}

// A new artwork with one thumbnail changed draws again that row alone. A
// drawn row reads its title, here through a counter that the comparison of
// records does not see (it is not enumerable).
TEST_F(WebKitPage, ANewArtworkDrawsAgainOnlyTheRowWhoseThumbnailChanged) {
  const nlohmann::json& views = test_views();
  ASSERT_FALSE(views.contains("error")) << views["error"].get<std::string>();
  ASSERT_TRUE(window_->open_shell().has_value());
  auto drawn = window_->run("const view = " + views["views"]["listUpdateOffer"]["view"].dump() +
                            ";\n" + R"JS(
    const drawn = new Set();
    view.transfers.forEach((row, n) => {
      row.posterKey = 'poster/' + n;
      const title = row.title;
      Object.defineProperty(row, 'title', { enumerable: false, get: () => (drawn.add(n), title) });
    });
    const artwork = (versions) => ({
      generation: view.artworkGeneration, logo: null, poster: null, distributorLogo: null,
      thumbnails: versions.map((version, n) => ({
        key: 'poster/' + n, image: `data:image/gif;base64,R0lGODlhAQABAAAAACw=#${n}-${version}` })),
    });
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    await window.__show(view, artwork([1, 1]));
    await frame();
    const images = document.querySelectorAll('.row img').length;
    drawn.clear();
    await window.__show(view, artwork([1, 2]));
    await frame();
    return { images, drawn: [...drawn] };
  )JS");
  ASSERT_TRUE(drawn) << drawn.error();
  EXPECT_EQ(nlohmann::json::parse(*drawn), nlohmann::json::parse(R"({"images":2,"drawn":[1]})"))
      << *drawn;
}

// While the view of a choice is on its way the tab bar still draws the tab
// before: each tab chosen from the keyboard meanwhile is sent, the last one
// last, and only the tab drawn while the page asked for no other sends
// nothing.
TEST_F(WebKitPage, TabsChosenBeforeTheirViewArrivesAreEachSent) {
  const nlohmann::json& views = test_views();
  ASSERT_FALSE(views.contains("error")) << views["error"].get<std::string>();
  ASSERT_TRUE(window_->open_shell().has_value());
  auto shown = window_->show(views["demoViews"]["dcps"].dump());
  ASSERT_TRUE(shown) << shown.error();
  for (const char* label : {"DCP conservés", "Envois", "DCP conservés", "DCP conservés"}) {
    SCOPED_TRACE(label);
    auto focused = window_->run("const label = " + nlohmann::json(label).dump() + ";\n" + R"JS(
      const tab = [...document.querySelectorAll('[role=tab]')]
        .find((t) => t.textContent.startsWith(label));
      tab.focus();
      return document.activeElement === tab;
    )JS");
    ASSERT_EQ(answer(focused), "true");
    ASSERT_TRUE(window_->press(GDK_KEY_Return).has_value());
  }
  EXPECT_EQ(answer(window_->run("return window.__sent;")),
            R"([["set_tab",{"tab":"uploads"}],["set_tab",{"tab":"dcps"}]])");
}

// A file partly in reads the same whether its download runs or stands
// still, and the panel shows no state badge of its own.
TEST_F(WebKitPage, ADownloadsPartlyReceivedFileReadsTheSameRunningOrPaused) {
  for (const char* fixture : {"downloadWaiting", "downloadPaused"}) {
    SCOPED_TRACE(fixture);
    ASSERT_TRUE(window_->open(std::string("?fixture=") + fixture).has_value());
    auto told = window_->run(R"JS(
      const file = [...document.querySelectorAll('.download .file')]
        .find((f) => f.querySelector('.file-name').textContent === 'MAREE-HAUTE_r1_video.mxf');
      return [document.querySelectorAll('.download .badge').length, file.querySelector('.file-state').textContent];
    )JS");
    EXPECT_EQ(answer(told), R"([0,"92,1 Go · Reçu en partie"])");
  }
}

// At both sizes a movable list of the account screen keeps each item on one
// line: its name, cut with an ellipsis where the line is short, then its
// controls beside it.
TEST_F(WebKitPage, TheAccountScreensMovableItemsKeepToOneLine) {
  for (Size size : kSizes) {
    SCOPED_TRACE(size_name(size));
    ASSERT_TRUE(window_->resize(size.width, size.height).has_value());
    ASSERT_TRUE(window_->open("?fixture=account").has_value());
    auto off = window_->run(R"JS(
      const names = ['La Marée haute — Cinéma Le Phare', 'Nord Sauvage — Le Grand Écran', 'Cinéma Le Phare — saison 2026'];
      return names.filter((name) => {
        const title = [...document.querySelectorAll('li span[title]')].find((s) => s.title === name);
        if (!title || getComputedStyle(title).textOverflow !== 'ellipsis') return true;
        const line = title.closest('li').getBoundingClientRect();
        const t = title.getBoundingClientRect();
        const controls = [...title.closest('li').querySelectorAll('button, select')].map((e) => e.getBoundingClientRect());
        return controls.length === 0 || controls.some((c) =>
          c.left < t.right || c.right > line.right + 0.5 || c.top + c.height / 2 < t.top || c.top + c.height / 2 > t.bottom);
      });
    )JS");
    EXPECT_EQ(answer(off), "[]");
  }
  ASSERT_TRUE(window_->resize(kSizes[0].width, kSizes[0].height).has_value());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PageInWebKit, ::testing::ValuesIn(g_fixtures),
                         [](const auto& fixture) { return fixture.param; });

}  // namespace
}  // namespace orvanta::testing
