// The real window: the page served from the program, the bridge, events,
// navigation refusal, second starts and start-up failures. Needs a display
// and a session bus (scripts/test runs these under xvfb-run and
// dbus-run-session).
#include <gtest/gtest.h>

#include <cairo.h>

#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstdlib>

#include "base/src/json.h"
#include "desktop/app/src/gtk_app.h"
#include "desktop/app/tests/recording_workspace.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator reports this (the compiler ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace orvanta::app {
namespace {

using testing::RecordingWorkspace;

bool has_display_and_bus() {
  return std::getenv("DISPLAY") && std::getenv("DBUS_SESSION_BUS_ADDRESS");
}

#define REQUIRE_DISPLAY()                                                                  \
  if (!has_display_and_bus()) {                                                            \
    FAIL() << "needs a display and a session bus: run under xvfb-run -a dbus-run-session"; \
  }

// Runs the real program (the built executable) with `arguments` and an
// environment changed by `changes` (name, value; an empty value unsets);
// answers its exit status.
int run_program(const std::vector<std::string>& arguments,
                const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> args = {ORVANTA_DESKTOP_EXECUTABLE};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  char** envp = g_get_environ();
  for (const auto& [name, value] : changes) {
    envp = value.empty() ? g_environ_unsetenv(envp, name.c_str())
                         : g_environ_setenv(envp, name.c_str(), value.c_str(), TRUE);
  }
  int wait_status = 0;
  GError* error = nullptr;
  gboolean spawned = g_spawn_sync(nullptr, argv.data(), envp, G_SPAWN_DEFAULT, nullptr, nullptr,
                                  nullptr, nullptr, &wait_status, &error);
  g_strfreev(envp);
  if (!spawned) {
    ADD_FAILURE() << error->message;
    g_clear_error(&error);
    return -1;
  }
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

TEST(WindowStartupTest, StartUpFailuresEndWithStatusOneAndALogLine) {
  orvanta::testing::TempDir dir;
  std::filesystem::path log = dir / "startup.log";
  orvanta::testing::write_file(dir / "not a folder", "x");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> changes;
    std::string line;
  } cases[] = {
      {"no display",
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
       "Desktop startup failed: No display is available\n"},
      {"no session bus",
       {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no bus").string()}},
       "Desktop startup failed: The session bus is not available\n"},
      {"unusable data folder", {{"XDG_DATA_HOME", (dir / "not a folder").string()}}, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.what != std::string("no display")) REQUIRE_DISPLAY();
    std::filesystem::remove(log);
    c.changes.emplace_back("ORVANTA_STARTUP_LOG", log.string());
    c.changes.emplace_back("HOME", dir.path().string());
    EXPECT_EQ(run_program({}, c.changes), 1);
    ASSERT_TRUE(std::filesystem::exists(log));
    std::string written = orvanta::testing::read_file(log);
    if (c.line.empty()) {
      EXPECT_TRUE(written.starts_with("Desktop startup failed: ")) << written;
      EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1);
    } else {
      EXPECT_EQ(written, c.line);
    }
  }
}

// A sign-in link given at start does not stay readable by every local
// account in /proc/<pid>/cmdline while the program runs.
TEST(WindowStartupTest, TheStartLinkLeavesTheVisibleCommandLine) {
  REQUIRE_DISPLAY();
  orvanta::testing::TempDir dir;
  std::string program = ORVANTA_DESKTOP_EXECUTABLE;
  std::string link = "orvanta://open?email=claire%40example.com&code=483920";
  char* argv[] = {program.data(), link.data(), nullptr};
  char** envp = g_environ_setenv(g_get_environ(), "XDG_DATA_HOME", dir.path().c_str(), TRUE);
  GPid pid = 0;
  ASSERT_TRUE(g_spawn_async(nullptr, argv, envp, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                            nullptr));
  g_strfreev(envp);
  const std::string proc = "/proc/" + std::to_string(pid) + "/cmdline";
  // Waits until the program has taken its arguments (it is then running).
  std::string shown;
  for (int i = 0; i < 600; ++i) {
    shown = orvanta::testing::read_file(proc);
    if (shown.starts_with(program + '\0') && shown.find("orvanta://") == std::string::npos) break;
    g_usleep(50 * 1000);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  g_spawn_close_pid(pid);
  EXPECT_EQ(shown.find("483920"), std::string::npos);
  EXPECT_TRUE(shown.starts_with(program)) << shown;
}

// The calls of the commands and handlers, without the publisher's.
std::vector<std::string> actions(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const std::string& call : calls) {
    if (call != "tick()" && call != "build_view()" && call != "write_view()" &&
        call != "take_artwork()" && call != "write_artwork()") {
      out.push_back(call);
    }
  }
  return out;
}

// One run of the window with a recording workspace: the steps below are
// chained on the main loop, each recording what it saw.
struct WindowRun {
  orvanta::testing::TempDir dir;
  RecordingWorkspace* workspace = nullptr;
  GtkShell* shell = nullptr;
  std::string script_result;
  std::string uri_after_navigation;
  bool screenshot_written = false;
  int second_start_status = -1;
  std::vector<std::string> calls_after_second_start;
  std::string title;
  bool picker_shown = false;
  bool close_refused_while_picking = false;
  bool dialog_flag_after_cancel = true;
  std::vector<std::string> calls_after_cancel;
  Host* host = nullptr;
  bool timed_out = false;
  std::vector<int> icon_sizes;
  // Whether a cut write's temporary file was still there when the workspace
  // was built.
  bool left_temp_at_setup = true;
};

WindowRun* g_run = nullptr;

// Calls, waits for and answers the page-side checks as one JSON text.
constexpr const char* kBridgeChecks = R"JS(
  const bridge = window.orvantaBridge;
  const views = [];
  await bridge.listen('view', (event) => views.push(event.payload));
  const view = await bridge.invoke('view', {});
  const artwork = await bridge.invoke('artwork', {});
  const rejection = async (name, args) => {
    try { await bridge.invoke(name, args); return ''; } catch (e) { return String(e.message ?? e); }
  };
  // Messages posted past the bridge object, as a hostile page could; the
  // token is given to this test only.
  const raw = async (text, target = window) => {
    try { await target.webkit.messageHandlers.orvanta.postMessage(text); return 'answered'; }
    catch (e) { return String(e.message ?? e); }
  };
  const signOut = (args) => JSON.stringify({ command: 'sign_out', args, token });
  const withNul = await raw(signOut({}) + '\u0000junk');
  const notAnObject = await raw(signOut([]));
  const frame = document.createElement('iframe');
  document.body.append(frame);
  const fromFrame = await raw(JSON.stringify({ command: 'sign_out', args: {} }), frame.contentWindow);
  frame.remove();
  const unknown = await rejection('View', {});
  const badArgument = await rejection('open_delivery', {});
  const before = views.length;
  const start = performance.now();
  const refreshed = await bridge.invoke('refresh', {});
  while (views.length === before && performance.now() - start < 30000) {
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  const waitedMs = performance.now() - start;
  const index = await fetch('./index.html');
  const missing = await fetch('./assets/missing.js');
  const served = { indexStatus: index.status, indexType: index.headers.get('content-type'),
                   policy: index.headers.get('content-security-policy'),
                   missingStatus: missing.status,
                   missingPolicy: missing.headers.get('content-security-policy') };
  // Compared as the page sees both: the same parse of the same text.
  const same = (value, text) => JSON.stringify(value) === JSON.stringify(JSON.parse(text));
  return JSON.stringify({ served, viewMatches: same(view, expectedView),
                          artworkMatches: same(artwork, expectedArtwork), refreshed, unknown, badArgument,
                          withNul, notAnObject, fromFrame,
                          eventAfterWake: views.length > before,
                          eventMatches: views.length > 0 && same(views[views.length - 1], expectedView),
                          waitedMs });
)JS";

void finish(GtkShell& shell) {
  if (GtkWindow* window = shell.window()) gtk_window_close(window);
}

// Closes the window of `run` after `seconds`, noting that the run timed out:
// a test that never reaches its end fails instead of hanging.
template <typename Run>
void end_after(guint seconds, Run& run) {
  g_timeout_add_seconds(
      seconds,
      [](gpointer data) -> gboolean {
        auto& r = *static_cast<Run*>(data);
        r.timed_out = true;
        if (r.shell) finish(*r.shell);
        return G_SOURCE_REMOVE;
      },
      &run);
}

// Ends a script run for its effect only, dropping what it gave back.
void drop_script_result(GObject* view, GAsyncResult* result) {
  if (JSCValue* value =
          webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
    g_object_unref(value);
  }
}

// The folder picker opened by the page: while it is open the window refuses
// to close; cancelling it clears the flag and hands the workspace no folder.
GtkWidget* shown_picker() {
  GtkWidget* picker = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      picker = GTK_WIDGET(item->data);
    }
  }
  g_list_free(windows);
  return picker;
}

void cancel_picker(GtkWidget* picker) {
  g_run->picker_shown = true;
  g_run->workspace->take_calls();
  // A close request as the window manager sends it, handled at once.
  GdkEvent* request = gdk_event_new(GDK_DELETE);
  request->any.window =
      GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(g_run->shell->window()))));
  gboolean refused = FALSE;
  g_signal_emit_by_name(g_run->shell->window(), "delete-event", request, &refused);
  gdk_event_free(request);
  g_run->close_refused_while_picking = refused;
  gtk_dialog_response(GTK_DIALOG(picker), GTK_RESPONSE_CANCEL);
  g_run->dialog_flag_after_cancel = g_run->host->dialog_open();
  g_run->calls_after_cancel = g_run->workspace->calls();
  finish(*g_run->shell);
}

void open_picker() {
  webkit_web_view_evaluate_javascript(g_run->shell->web_view(),
                                      "window.orvantaBridge.invoke('choose_folder', {});", -1,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  g_timeout_add(
      50,
      [](gpointer) -> gboolean {
        GtkWidget* picker = shown_picker();
        if (!picker)
          return G_SOURCE_CONTINUE;  // the run's time limit ends a picker that never shows
        cancel_picker(picker);
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

// A second start of the real program with a link. The first copy (this
// process) must keep its main loop running meanwhile, so the child is
// watched, not waited for.
void second_start() {
  std::string program = ORVANTA_DESKTOP_EXECUTABLE;
  std::string link = "orvanta://delivery/0f8e2a4c-1111-4222-8333-444455556666";
  char* argv[] = {program.data(), link.data(), nullptr};
  GPid pid = 0;
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                     nullptr)) {
    finish(*g_run->shell);
    return;
  }
  g_child_watch_add(
      pid,
      [](GPid child, gint wait_status, gpointer) {
        g_spawn_close_pid(child);
        g_run->second_start_status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        g_run->calls_after_second_start = g_run->workspace->calls();
        open_picker();
      },
      nullptr);
}

void take_screenshot() {
  webkit_web_view_get_snapshot(
      g_run->shell->web_view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
      nullptr,
      [](GObject* view, GAsyncResult* result, gpointer) {
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        if (surface) {
          std::string path = std::string(ORVANTA_SCREENSHOT_DIR) + "/orvanta-window.png";
          g_run->screenshot_written =
              cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
          cairo_surface_destroy(surface);
        }
        second_start();
      },
      nullptr);
}

void try_to_leave() {
  webkit_web_view_evaluate_javascript(
      g_run->shell->web_view(),
      "window.open('https://example.org/'); window.location.href = 'https://example.org/';", -1,
      nullptr, nullptr, nullptr, nullptr, nullptr);
  g_timeout_add(
      500,
      [](gpointer) -> gboolean {
        const char* uri = webkit_web_view_get_uri(g_run->shell->web_view());
        g_run->title = gtk_window_get_title(g_run->shell->window());
        g_run->uri_after_navigation = uri ? uri : "";
        take_screenshot();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void run_bridge_checks(GtkShell& shell) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "token", "s", shell.bridge_token().c_str());
  g_variant_dict_insert(&arguments, "expectedView", "s",
                        orvanta::testing::read_file(ORVANTA_GOLDEN_VIEW).c_str());
  g_variant_dict_insert(&arguments, "expectedArtwork", "s",
                        orvanta::testing::read_file(ORVANTA_GOLDEN_ARTWORK).c_str());
  // The engine does not take the arguments over.
  GVariant* call_arguments = g_variant_ref_sink(g_variant_dict_end(&arguments));
  webkit_web_view_call_async_javascript_function(
      shell.web_view(), kBridgeChecks, -1, call_arguments, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error);
        if (value) {
          char* text = jsc_value_to_string(value);
          g_run->script_result = text;
          g_free(text);
          g_object_unref(value);
        } else {
          g_run->script_result = std::string("script failed: ") + error->message;
          g_clear_error(&error);
        }
        try_to_leave();
      },
      nullptr);
  g_variant_unref(call_arguments);
}

TEST(WindowTest, ThePageRunsInTheWindowAndTalksThroughTheBridge) {
  REQUIRE_DISPLAY();
  if (!ORVANTA_PAGE_BUILT) std::printf("ui/dist is not built: the window shows the tests' page\n");
  WindowRun run;
  g_run = &run;
  setenv("XDG_DATA_HOME", (run.dir / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (run.dir / "config").c_str(), 1);

  const std::filesystem::path left_temp = run.dir / "preferences.json.tmp-Ab3xY9";
  orvanta::testing::write_file(left_temp, "{}");

  AppHooks hooks;
  hooks.open_data_folder = [&]() -> base::Result<std::filesystem::path> { return run.dir.path(); };
  hooks.make_workspace = [&](const std::filesystem::path&, const CoreConfig&,
                             WakeCallback) -> base::Result<std::unique_ptr<WorkspacePort>> {
    run.left_temp_at_setup = std::filesystem::exists(left_temp);
    auto workspace = std::make_unique<RecordingWorkspace>();
    workspace->change([](RecordingWorkspace::State& s) {
      s.view = {"Orvanta · Uploads", orvanta::testing::read_file(ORVANTA_GOLDEN_VIEW)};
      s.artwork = orvanta::testing::read_file(ORVANTA_GOLDEN_ARTWORK);
    });
    run.workspace = workspace.get();
    return workspace;
  };
  hooks.on_page_loaded = [&](GtkShell& shell, Host& host) {
    run.shell = &shell;
    run.host = &host;
    GList* icons = gtk_window_get_icon_list(shell.window());
    for (GList* icon = icons; icon; icon = icon->next) {
      run.icon_sizes.push_back(gdk_pixbuf_get_width(GDK_PIXBUF(icon->data)));
      run.icon_sizes.push_back(gdk_pixbuf_get_height(GDK_PIXBUF(icon->data)));
    }
    g_list_free(icons);
    run_bridge_checks(shell);
  };
  end_after(60, run);

  // Started with a link among its arguments.
  char program[] = "orvanta-desktop";
  char start_link[] = "orvanta://open?email=claire%40example.com";
  char* argv[] = {program, start_link, nullptr};
  EXPECT_EQ(run_desktop(2, argv, std::move(hooks)), 0);
  EXPECT_FALSE(run.timed_out);
  // The first copy's start clears what cut writes of its own files left.
  EXPECT_FALSE(run.left_temp_at_setup);

  auto result = base::parse_json(run.script_result);
  ASSERT_TRUE(result) << run.script_result;
  // The page receives the documents the workspace wrote.
  EXPECT_TRUE(result->find("viewMatches")->boolean());
  EXPECT_TRUE(result->find("artworkMatches")->boolean());
  EXPECT_TRUE(result->find("refreshed")->is_null());
  EXPECT_EQ(result->find("unknown")->text(), "unknown command");
  EXPECT_NE(result->find("badArgument")->text().find("argument id"), std::string::npos);
  // Read with its length: the part before a NUL never runs on its own.
  EXPECT_EQ(result->find("withNul")->text(), "malformed call");
  EXPECT_EQ(result->find("notAnObject")->text(),
            "command sign_out: arguments must be one JSON object");
  // A frame inside the page reaches the handler, but is not the page.
  EXPECT_EQ(result->find("fromFrame")->text(), "call refused");
  const auto& all_calls = run.workspace->calls();
  EXPECT_EQ(std::find(all_calls.begin(), all_calls.end(), "sign_out()"), all_calls.end());
  EXPECT_TRUE(result->find("eventAfterWake")->boolean()) << run.script_result;
  // An event hands the listener the view itself, as a reply does.
  EXPECT_TRUE(result->find("eventMatches")->boolean()) << run.script_result;
  // At most one throttle interval after the wake, plus the time to get there.
  EXPECT_LT(std::stod(result->find("waitedMs")->text()), 2000.0);

  const base::JsonValue& served = *result->find("served");
  EXPECT_EQ(served.find("indexStatus")->text(), "200");
  EXPECT_EQ(served.find("indexType")->text(), "text/html");
  EXPECT_EQ(served.find("policy")->text(), kContentSecurityPolicy);
  EXPECT_EQ(served.find("missingStatus")->text(), "404");
  EXPECT_EQ(served.find("missingPolicy")->text(), kContentSecurityPolicy);

  // The brand icon, in both sizes.
  EXPECT_EQ(run.icon_sizes, (std::vector<int>{128, 128, 256, 256}));
  EXPECT_EQ(run.uri_after_navigation, std::string(kPageAddress));
  EXPECT_EQ(run.title, "Orvanta · Uploads");
  EXPECT_TRUE(run.screenshot_written);
  EXPECT_EQ(run.second_start_status, 0);
  std::vector<std::string> links;
  for (const std::string& call : run.calls_after_second_start) {
    if (call.starts_with("handle_deep_link")) links.push_back(call);
  }
  // The start link once, then the second start's.
  EXPECT_EQ(links,
            (std::vector<std::string>{
                R"(handle_deep_link("orvanta://open?email=claire%40example.com"))",
                R"(handle_deep_link("orvanta://delivery/0f8e2a4c-1111-4222-8333-444455556666"))"}));
  EXPECT_TRUE(run.picker_shown);
  EXPECT_TRUE(run.close_refused_while_picking);
  EXPECT_FALSE(run.dialog_flag_after_cancel);
  EXPECT_EQ(actions(run.calls_after_cancel),
            (std::vector<std::string>{"request_close()", "shown_upload_folder_chosen(none)"}));
  const auto& before = run.calls_after_second_start;
  EXPECT_EQ(actions(before).front(), "check_updates()");
  EXPECT_NE(std::find(before.begin(), before.end(), "refresh()"), before.end());
  // The last close request went through.
  EXPECT_EQ(actions(run.workspace->calls()).back(), "request_close()");
}

// A page busy with one event (held in an alert that the test closes) is
// sent a burst of artwork and view events meanwhile: it is handed, once free,
// only the newest of each kind, the artwork before the view.
struct BusyPageRun {
  GtkShell* shell = nullptr;
  WebKitScriptDialog* hold = nullptr;
  std::string seen;
  bool timed_out = false;
};

BusyPageRun* g_busy = nullptr;
constexpr int kBurst = 20;

std::string burst_artwork(int n) {
  return R"({"generation":)" + std::to_string(n) +
         R"(,"logo":null,"poster":null,"distributorLogo":null,"thumbnails":[]})";
}

// Reads what the page's listeners saw, until the burst's last artwork and a
// view after it have arrived.
gboolean read_seen(gpointer) {
  webkit_web_view_evaluate_javascript(
      g_busy->shell->web_view(), "JSON.stringify(window.__seen)", -1, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer) {
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        if (value) {
          char* text = jsc_value_to_string(value);
          g_busy->seen = text;
          g_free(text);
          g_object_unref(value);
        }
        const std::string last = "\"artwork " + std::to_string(kBurst) + "\"";
        const auto at = g_busy->seen.find(last);
        if (at != std::string::npos && g_busy->seen.find("\"view\"", at) != std::string::npos) {
          finish(*g_busy->shell);
        } else {
          g_timeout_add(20, read_seen, nullptr);
        }
      },
      nullptr);
  return G_SOURCE_REMOVE;
}

gboolean on_busy_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  g_busy->hold = webkit_script_dialog_ref(dialog);
  const std::string view = orvanta::testing::read_file(ORVANTA_GOLDEN_VIEW);
  for (int n = 1; n <= kBurst; ++n) {
    g_busy->shell->emit("artwork", burst_artwork(n));
    g_busy->shell->emit("view", view);
  }
  // After the shell's own tasks for the burst, which run at a higher priority.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer) -> gboolean {
        webkit_script_dialog_close(g_busy->hold);
        webkit_script_dialog_unref(g_busy->hold);
        g_busy->hold = nullptr;
        read_seen(nullptr);
        return G_SOURCE_REMOVE;
      },
      nullptr, nullptr);
  return TRUE;
}

TEST(WindowTest, APageBusyWithAnEventIsHandedOnlyTheNewestOfEachKindSentMeanwhile) {
  REQUIRE_DISPLAY();
  orvanta::testing::TempDir dir;
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  BusyPageRun run;
  g_busy = &run;
  AppHooks hooks;
  hooks.open_data_folder = [&]() -> base::Result<std::filesystem::path> { return dir.path(); };
  hooks.make_workspace = [&](const std::filesystem::path&, const CoreConfig&,
                             WakeCallback) -> base::Result<std::unique_ptr<WorkspacePort>> {
    auto workspace = std::make_unique<RecordingWorkspace>();
    workspace->change([](RecordingWorkspace::State& s) {
      s.view = {"Orvanta", orvanta::testing::read_file(ORVANTA_GOLDEN_VIEW)};
      s.artwork = burst_artwork(0);
    });
    return workspace;
  };
  hooks.on_page_loaded = [&](GtkShell& shell, Host&) {
    run.shell = &shell;
    g_signal_connect(shell.web_view(), "script-dialog", G_CALLBACK(on_busy_dialog), nullptr);
    // The listeners first, then the alert that keeps the page busy.
    webkit_web_view_evaluate_javascript(
        shell.web_view(),
        "window.__seen = [];"
        "window.orvantaBridge.listen('artwork', (e) => __seen.push('artwork ' + "
        "e.payload.generation));"
        "window.orvantaBridge.listen('view', () => __seen.push('view'));",
        -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer) {
          drop_script_result(view, result);
          webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "alert('busy');", -1, nullptr,
                                              nullptr, nullptr, nullptr, nullptr);
        },
        nullptr);
  };
  end_after(60, run);
  char program[] = "orvanta-desktop";
  char* argv[] = {program, nullptr};
  EXPECT_EQ(run_desktop(1, argv, std::move(hooks)), 0);
  EXPECT_FALSE(run.timed_out) << run.seen;

  auto seen = base::parse_json(run.seen);
  ASSERT_TRUE(seen && seen->type() == base::JsonValue::Type::array) << run.seen;
  std::vector<std::string> burst;
  for (const auto& item : seen->items()) {
    const std::string text = item.text();
    if (text == "view" || (text.starts_with("artwork ") && text != "artwork 0")) {
      burst.push_back(text);
    }
  }
  // The page ends on the newest of each, the artwork first.
  ASSERT_GE(burst.size(), 2u) << run.seen;
  EXPECT_EQ((std::vector<std::string>(burst.end() - 2, burst.end())),
            (std::vector<std::string>{"artwork " + std::to_string(kBurst), "view"}))
      << run.seen;
  // One event at most was in the busy page's hands, and the publisher's own
  // views may come too; far fewer than the burst's events.
  EXPECT_LE(burst.size(), 5u) << run.seen;
}

// A window whose page reports to the test: once the page has loaded,
// `listeners` runs in it, with `note(text)` to send a text to `on_note`,
// then `started`. The workspace is a recording one, in a data folder of its
// own, set up by `setup` when given. Ends when the test closes the window,
// or after `seconds`, noting that the run timed out.
struct NotingRun {
  GtkShell* shell = nullptr;
  std::function<void(const std::string&)> on_note;
  std::function<void()> started;
  bool timed_out = false;
};

void run_noting_page(NotingRun& run, const std::string& listeners, guint seconds,
                     const std::function<void(RecordingWorkspace::State&)>& setup = nullptr) {
  orvanta::testing::TempDir dir;
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  AppHooks hooks;
  hooks.open_data_folder = [&]() -> base::Result<std::filesystem::path> { return dir.path(); };
  hooks.make_workspace = [&](const std::filesystem::path&, const CoreConfig&,
                             WakeCallback) -> base::Result<std::unique_ptr<WorkspacePort>> {
    auto workspace = std::make_unique<RecordingWorkspace>();
    if (setup) workspace->change(setup);
    return workspace;
  };
  hooks.on_page_loaded = [&](GtkShell& shell, Host&) {
    run.shell = &shell;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(shell.web_view());
    g_signal_connect(
        content, "script-message-received::note",
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
          char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
          const std::string note = text;
          g_free(text);
          static_cast<NotingRun*>(data)->on_note(note);
        }),
        &run);
    webkit_user_content_manager_register_script_message_handler(content, "note");
    const std::string script =
        "const note = (text) => window.webkit.messageHandlers.note.postMessage(text);" + listeners;
    webkit_web_view_evaluate_javascript(
        shell.web_view(), script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          drop_script_result(view, result);
          static_cast<NotingRun*>(data)->started();
        },
        &run);
  };
  end_after(seconds, run);
  char program[] = "orvanta-desktop";
  char* argv[] = {program, nullptr};
  EXPECT_EQ(run_desktop(1, argv, std::move(hooks)), 0);
}

// Artwork streaming in: each time the page's listener has an artwork, the
// next artwork and a view are emitted, so that whenever the page answers for
// a hand-over, a newer artwork and a newer view wait. Each view still reaches
// the page in the hand-over after the one in its hands when it was emitted,
// that is before the artwork emitted after it.
TEST(WindowTest, AViewReachesThePageWhileArtworkStreamsIn) {
  REQUIRE_DISPLAY();
  constexpr int kStreamed = 30;
  const std::string view = orvanta::testing::read_file(ORVANTA_GOLDEN_VIEW);
  NotingRun run;
  const auto emit_streamed = [&](int n) {
    run.shell->emit("artwork", burst_artwork(n));
    // The view numbered as its artwork; the page ignores the extra member.
    run.shell->emit("view",
                    "{\"streamed\":" + std::to_string(n) + "," + view.substr(view.find('{') + 1));
  };
  // "artwork <n>" and "view <n>", as the page's listeners had them, up to
  // the last artwork.
  std::vector<std::string> seen;
  bool done = false;
  run.on_note = [&](const std::string& text) {
    if (done) return;
    seen.push_back(text);
    if (!text.starts_with("artwork ")) return;
    const int n = std::stoi(text.substr(8));
    if (n < kStreamed) {
      emit_streamed(n + 1);
    } else {
      done = true;
      finish(*run.shell);
    }
  };
  run.started = [&] { emit_streamed(1); };
  run_noting_page(run,
                  "window.orvantaBridge.listen('artwork', (e) => {"
                  "  if (e.payload.generation > 0) note('artwork ' + e.payload.generation); });"
                  "window.orvantaBridge.listen('view', (e) => {"
                  "  if (e.payload.streamed) note('view ' + e.payload.streamed); });",
                  60, [&](RecordingWorkspace::State& s) {
                    s.view = {"Orvanta", view};
                    s.artwork = burst_artwork(0);
                  });
  ASSERT_FALSE(run.timed_out);

  // Every artwork arrives, as each was emitted only once the one before it
  // was with the page; each view comes after its artwork and before the
  // next, that is with the hand-over after the one in the page's hands when
  // it was emitted.
  std::vector<std::string> expected;
  for (int n = 1; n <= kStreamed; ++n) {
    expected.push_back("artwork " + std::to_string(n));
    if (n < kStreamed) expected.push_back("view " + std::to_string(n));
  }
  EXPECT_EQ(seen, expected);
}

// Events offered together reach the page in one hand-over, in order, each
// to its listeners: a payload that is not UTF-8 is repaired, and neither a
// payload that does not parse nor a listener that throws keeps the events
// after it from the page.
TEST(WindowTest, EventsHandedOverTogetherEachReachTheirListenersInOrder) {
  REQUIRE_DISPLAY();
  NotingRun run;
  std::vector<std::string> seen;
  run.on_note = [&](const std::string& text) {
    seen.push_back(text);
    if (text.starts_with("third")) finish(*run.shell);
  };
  run.started = [&] {
    // Offered in one go: the shell hands them over from its next task.
    run.shell->emit("first", "\"caf\xe9\"");
    run.shell->emit("second", "not JSON");
    run.shell->emit("third", R"({"n":3})");
  };
  run_noting_page(run,
                  "window.orvantaBridge.listen('first', (e) => { note('first ' + e.payload);"
                  "  throw new Error('a listener fault'); });"
                  "window.orvantaBridge.listen('second', () => note('second'));"
                  "window.orvantaBridge.listen('third', (e) => note('third ' + e.payload.n));",
                  60);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(seen, (std::vector<std::string>{"first caf\uFFFD", "third 3"}));
}

// The bytes of the blocks that the process's allocator holds for live
// objects. Freed blocks count no more, those that a sanitizer holds back
// after their release to catch late uses included (resident memory would
// count them).
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// Events of a mebibyte each, handed to the page one after another: the
// window's process keeps none of them once they are handed over.
TEST(WindowTest, TheWindowKeepsNoEventItHandedToThePage) {
  REQUIRE_DISPLAY();
  // The first events warm the engine's own buffers up; the growth is
  // measured over those after them.
  constexpr int kWarmUpEvents = 5;
  constexpr int kMeasuredEvents = 100;
  constexpr std::size_t kLargePayload = std::size_t{1} << 20;
  NotingRun run;
  int seen = 0;
  std::size_t heap_before = 0;
  std::size_t heap_after = 0;
  const auto emit_large = [&](int n) {
    run.shell->emit("large", "\"" + std::string(kLargePayload, char('a' + n % 26)) + "\"");
  };
  // The page's listener has run for one more event: the next is offered.
  run.on_note = [&](const std::string&) {
    ++seen;
    if (seen == kWarmUpEvents) heap_before = heap_in_use();
    if (seen < kWarmUpEvents + kMeasuredEvents) {
      emit_large(seen);
      return;
    }
    heap_after = heap_in_use();
    finish(*run.shell);
  };
  run.started = [&] { emit_large(0); };
  run_noting_page(run, "window.orvantaBridge.listen('large', (e) => note(e.payload.length));", 120);
  ASSERT_FALSE(run.timed_out) << seen << " events seen";
  // 100 MiB were handed over meanwhile; none of it stays.
  const double growth_mib = (double(heap_after) - double(heap_before)) / double(1 << 20);
  EXPECT_LT(growth_mib, 25.0);
}

// A web process that dies after the page has loaded is replaced: the page
// loads again and talks to the workspace as before.
struct ReloadRun {
  GtkShell* shell = nullptr;
  std::string answer;
  bool timed_out = false;
};

void on_reloaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_call_async_javascript_function(
      view, "return await window.orvantaBridge.invoke('view', {});", -1, nullptr, nullptr, nullptr,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer run_data) {
        auto& run = *static_cast<ReloadRun*>(run_data);
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value) {
          char* text = jsc_value_to_json(value, 0);
          run.answer = text ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        finish(*run.shell);
      },
      data);
}

TEST(WindowTest, AWebProcessThatDiesIsReplacedAndThePageComesBack) {
  REQUIRE_DISPLAY();
  orvanta::testing::TempDir dir;
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  ReloadRun run;
  AppHooks hooks;
  hooks.open_data_folder = [&]() -> base::Result<std::filesystem::path> { return dir.path(); };
  hooks.make_workspace = [&](const std::filesystem::path&, const CoreConfig&,
                             WakeCallback) -> base::Result<std::unique_ptr<WorkspacePort>> {
    auto workspace = std::make_unique<RecordingWorkspace>();
    workspace->change([](RecordingWorkspace::State& s) { s.view.json = R"({"screen":"back"})"; });
    return workspace;
  };
  hooks.on_page_loaded = [&](GtkShell& shell, Host&) {
    run.shell = &shell;
    g_signal_connect(shell.web_view(), "load-changed", G_CALLBACK(on_reloaded), &run);
    webkit_web_view_terminate_web_process(shell.web_view());
  };
  end_after(60, run);
  char program[] = "orvanta-desktop";
  char* argv[] = {program, nullptr};
  EXPECT_EQ(run_desktop(1, argv, std::move(hooks)), 0);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.answer, R"({"screen":"back"})");
}

}  // namespace
}  // namespace orvanta::app
