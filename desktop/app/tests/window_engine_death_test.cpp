// The web engine's process killed under the real window: once it is
// replaced and the program runs on; killed again soon after it was replaced,
// the program tells that its page stopped and ends with status 1, whatever
// the moment of the second death. Needs a display and a session bus (run
// under xvfb-run -a dbus-run-session).
//
// Each second death is tied to an event of the replacement (its process
// appearing, its load starting, its load ending), never to a wait, and the
// minute after a replacement passes on the page's own clock.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "desktop/app/src/gtk_app.h"
#include "desktop/app/tests/recording_workspace.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/values/language.h"
#include "testing/src/temp_dir.h"

namespace orvanta::app {
namespace {

using testing::RecordingWorkspace;

// The running web processes among this process's descendants (a killed one
// stays listed, as a zombie, until the engine reaps it).
std::set<pid_t> live_web_processes() {
  std::map<pid_t, pid_t> parent_of;
  std::set<pid_t> web;
  GDir* proc = g_dir_open("/proc", 0, nullptr);
  if (!proc) return {};
  while (const char* name = g_dir_read_name(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    // A process may end between the listing and the reading: it is left out.
    gchar* contents = nullptr;
    gsize length = 0;
    const std::string path = std::string("/proc/") + name + "/stat";
    if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) continue;
    const std::string stat(contents, length);
    g_free(contents);
    // "pid (command) state ppid ...": the command may hold spaces and parentheses.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    parent_of[pid_t(pid)] = ppid;
    // The kernel keeps 15 bytes of the name.
    if (stat.compare(open + 1, close - open - 1, "WebKitWebProces") == 0 && state != 'Z') {
      web.insert(pid_t(pid));
    }
  }
  g_dir_close(proc);
  std::set<pid_t> ours;
  for (pid_t pid : web) {
    for (pid_t up = pid; up > 1 && parent_of.contains(up); up = parent_of[up]) {
      if (parent_of[up] == getpid()) {
        ours.insert(pid);
        break;
      }
    }
  }
  return ours;
}

// When the replacement of the first killed web process is killed.
enum class SecondDeath {
  none,                       // never
  when_its_load_starts,       // as soon as its process runs the page
  when_its_load_is_committed,
  when_its_load_ends,         // about a second into the replacement
  a_minute_after_it_loaded,   // on the page's clock: replaced again
};

struct DeathCase {
  const char* what;
  SecondDeath second;
  bool stopped;  // ends with the page-stopped message and status 1
};

// One run of the window: the steps below are chained on its main loop.
struct DeathRun {
  SecondDeath second = SecondDeath::none;
  GtkShell* shell = nullptr;
  std::set<pid_t> killed;
  // The web processes of an earlier window that were still going away
  // when this run began: never this run's to kill.
  std::set<pid_t> earlier;
  std::chrono::steady_clock::time_point clock{std::chrono::hours(1)};
  std::vector<std::string> messages;
  std::string answer;
  bool timed_out = false;
};

DeathRun* g_run = nullptr;

void finish() {
  if (g_run->shell && g_run->shell->window()) gtk_window_close(g_run->shell->window());
}

// Kills the newest web process not killed yet, as soon as there is one.
void kill_next_web_process() {
  g_idle_add(
      [](gpointer) -> gboolean {
        for (pid_t pid : live_web_processes()) {
          if (g_run->killed.contains(pid) || g_run->earlier.contains(pid)) continue;
          g_run->killed.insert(pid);
          kill(pid, SIGKILL);
          return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
      },
      nullptr);
}

void ask_the_page_for_its_view(WebKitWebView* view) {
  webkit_web_view_call_async_javascript_function(
      view, "return await window.orvantaBridge.invoke('view', {});", -1, nullptr, nullptr,
      nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value) {
          char* text = jsc_value_to_json(value, 0);
          g_run->answer = text ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        finish();
      },
      nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (g_run->killed.empty() || !g_run->messages.empty()) return;
  // The first death's replacement is loading.
  if (g_run->killed.size() == 1) {
    const SecondDeath second = g_run->second;
    if ((event == WEBKIT_LOAD_STARTED && second == SecondDeath::when_its_load_starts) ||
        (event == WEBKIT_LOAD_COMMITTED && second == SecondDeath::when_its_load_is_committed) ||
        (event == WEBKIT_LOAD_FINISHED && second == SecondDeath::when_its_load_ends)) {
      kill_next_web_process();
      return;
    }
    if (event == WEBKIT_LOAD_FINISHED && second == SecondDeath::a_minute_after_it_loaded) {
      g_run->clock += PageLifecycle::kReplacementWindow;
      kill_next_web_process();
      return;
    }
  }
  // The page came back and runs on.
  if (event == WEBKIT_LOAD_FINISHED) ask_the_page_for_its_view(view);
}

// Every message box the program shows is read, then answered with OK from
// the main loop, as a person would.
gboolean on_widget_shown(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  GObject* widget = G_OBJECT(g_value_get_object(&values[0]));
  if (!GTK_IS_MESSAGE_DIALOG(widget)) return TRUE;
  gchar* text = nullptr;
  g_object_get(widget, "text", &text, nullptr);
  g_run->messages.emplace_back(text ? text : "");
  g_free(text);
  g_idle_add(
      [](gpointer dialog) -> gboolean {
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        g_object_unref(dialog);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(widget));
  return TRUE;
}

TEST(WindowEngineDeathTest, AWebEngineThatDiesAgainSoonAfterItsReplacementStopsThePage) {
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    FAIL() << "needs a display and a session bus: run under xvfb-run -a dbus-run-session";
  }
  const DeathCase cases[] = {
      {"killed once: replaced, and the program runs on", SecondDeath::none, false},
      {"killed again as soon as its replacement runs the page",
       SecondDeath::when_its_load_starts, true},
      {"killed again while its replacement loads the page",
       SecondDeath::when_its_load_is_committed, true},
      {"killed again when the replacement has loaded the page", SecondDeath::when_its_load_ends,
       true},
      {"killed again a minute after the replacement: replaced again",
       SecondDeath::a_minute_after_it_loaded, false},
  };
  gtk_init(nullptr, nullptr);
  g_type_class_ref(GTK_TYPE_MESSAGE_DIALOG);
  const guint shown_signal = g_signal_lookup("show", GTK_TYPE_WIDGET);
  const gulong hook = g_signal_add_emission_hook(shown_signal, 0, on_widget_shown, nullptr, nullptr);
  const std::string stopped_text =
      text::translate(text::system_language(), kPageStoppedKey);
  for (const DeathCase& c : cases) {
    SCOPED_TRACE(c.what);
    orvanta::testing::TempDir dir;
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    DeathRun run;
    run.second = c.second;
    run.earlier = live_web_processes();
    g_run = &run;
    AppHooks hooks;
    hooks.open_data_folder = [&]() -> base::Result<std::filesystem::path> { return dir.path(); };
    hooks.make_workspace = [](const std::filesystem::path&, const CoreConfig&,
                              WakeCallback) -> base::Result<std::unique_ptr<WorkspacePort>> {
      auto workspace = std::make_unique<RecordingWorkspace>();
      workspace->change([](RecordingWorkspace::State& s) { s.view.json = R"({"screen":"back"})"; });
      return workspace;
    };
    hooks.page_clock = [&run] { return run.clock; };
    hooks.on_page_loaded = [&run](GtkShell& shell, Host&) {
      run.shell = &shell;
      g_signal_connect(shell.web_view(), "load-changed", G_CALLBACK(on_load_changed), nullptr);
      kill_next_web_process();
    };
    const guint guard = g_timeout_add_seconds(
        60,
        [](gpointer) -> gboolean {
          g_run->timed_out = true;
          finish();
          return G_SOURCE_REMOVE;
        },
        nullptr);
    char program[] = "orvanta-desktop";
    char* argv[] = {program, nullptr};
    const int status = run_desktop(1, argv, std::move(hooks));
    g_source_remove(guard);
    EXPECT_FALSE(run.timed_out);
    if (c.stopped) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(run.messages, std::vector<std::string>{stopped_text});
      EXPECT_EQ(run.killed.size(), 2u);
      EXPECT_EQ(run.answer, "");
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(run.messages, std::vector<std::string>{});
      EXPECT_EQ(run.answer, R"({"screen":"back"})");
    }
  }
  g_signal_remove_emission_hook(shown_signal, hook);
}

// The first web process killed while it loads the page for the first time:
// the engine ran, so the person is told that the page stopped, not that the
// engine is missing.
gboolean kill_during_the_first_load(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  const auto event = static_cast<WebKitLoadEvent>(g_value_get_enum(&values[1]));
  if (event != WEBKIT_LOAD_STARTED || !g_run->killed.empty()) return TRUE;
  std::set<pid_t> running = live_web_processes();
  std::erase_if(running, [](pid_t pid) { return g_run->earlier.contains(pid); });
  if (running.empty()) {
    kill_next_web_process();
    return TRUE;
  }
  for (pid_t pid : running) {
    g_run->killed.insert(pid);
    kill(pid, SIGKILL);
  }
  return TRUE;
}

TEST(WindowEngineDeathTest, AWebProcessThatDiesDuringTheFirstLoadStopsThePage) {
  if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    FAIL() << "needs a display and a session bus: run under xvfb-run -a dbus-run-session";
  }
  gtk_init(nullptr, nullptr);
  g_type_class_ref(GTK_TYPE_MESSAGE_DIALOG);
  g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  const guint shown_signal = g_signal_lookup("show", GTK_TYPE_WIDGET);
  const gulong shown_hook =
      g_signal_add_emission_hook(shown_signal, 0, on_widget_shown, nullptr, nullptr);
  const guint load_signal = g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW);
  const gulong load_hook =
      g_signal_add_emission_hook(load_signal, 0, kill_during_the_first_load, nullptr, nullptr);
  orvanta::testing::TempDir dir;
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  DeathRun run;
  run.earlier = live_web_processes();
  g_run = &run;
  bool loaded = false;
  AppHooks hooks;
  hooks.open_data_folder = [&]() -> base::Result<std::filesystem::path> { return dir.path(); };
  hooks.make_workspace = [](const std::filesystem::path&, const CoreConfig&,
                            WakeCallback) -> base::Result<std::unique_ptr<WorkspacePort>> {
    return std::make_unique<RecordingWorkspace>();
  };
  hooks.on_page_loaded = [&loaded](GtkShell& shell, Host&) {
    loaded = true;
    gtk_window_close(shell.window());
  };
  const guint guard = g_timeout_add_seconds(
      60,
      [](gpointer) -> gboolean {
        g_run->timed_out = true;
        g_application_quit(g_application_get_default());
        return G_SOURCE_REMOVE;
      },
      nullptr);
  char program[] = "orvanta-desktop";
  char* argv[] = {program, nullptr};
  const int status = run_desktop(1, argv, std::move(hooks));
  if (!run.timed_out) g_source_remove(guard);
  g_signal_remove_emission_hook(load_signal, load_hook);
  g_signal_remove_emission_hook(shown_signal, shown_hook);
  EXPECT_FALSE(run.timed_out);
  EXPECT_FALSE(loaded);
  EXPECT_EQ(run.killed.size(), 1u);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run.messages,
            std::vector<std::string>{text::translate(text::system_language(), kPageStoppedKey)});
}

}  // namespace
}  // namespace orvanta::app
