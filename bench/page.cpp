// The WebKitGTK side of bench/page.sh: a window of the program's size with
// the engine the program uses, showing the page at ADDRESS with HARNESS
// injected before the page's own script. The harness's notes "idle-start"
// and "idle-end" read the main thread's time on the processor from the web
// process's scheduler statistics; its result is printed as one line
//   result=<the harness's JSON>
// followed by idle_main_thread_ms_per_s=<number>.
//
//   orvanta_bench_page ADDRESS HARNESS
#include <sys/types.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>

#include "bench/web_process.h"

namespace {

using orvanta::bench::find_web_process;
using orvanta::bench::read_text;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1120;  // the program's window
constexpr int kHeight = 820;

struct Run {
  pid_t web_process = 0;
  std::uint64_t idle_start_ns = 0;
  Clock::time_point idle_start_at;
  double idle_ms_per_s = -1;
  std::string result;
  int status = 1;
};

// Nanoseconds the process's main thread has spent on a processor.
std::uint64_t main_thread_ns(pid_t pid) {
  const std::string id = std::to_string(pid);
  std::istringstream in(read_text(fs::path("/proc") / id / "task" / id / "schedstat"));
  std::uint64_t ns = 0;
  in >> ns;
  return ns;
}

void on_note(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
  auto& run = *static_cast<Run*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  char* raw = jsc_value_to_string(value);
  const std::string text = raw;
  g_free(raw);
  if (text == "idle-start") {
    if (run.web_process == 0) run.web_process = find_web_process();
    run.idle_start_ns = main_thread_ns(run.web_process);
    run.idle_start_at = Clock::now();
  } else if (text == "idle-end") {
    const double ms = static_cast<double>(main_thread_ns(run.web_process) - run.idle_start_ns) / 1e6;
    const double seconds = std::chrono::duration<double>(Clock::now() - run.idle_start_at).count();
    run.idle_ms_per_s = run.web_process == 0 ? -1 : ms / seconds;
  } else if (text.starts_with("result:")) {
    run.result = text.substr(7);
    run.status = 0;
    gtk_main_quit();
  } else if (text.starts_with("error:")) {
    std::cerr << "the page failed: " << text.substr(6) << "\n";
    gtk_main_quit();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: orvanta_bench_page ADDRESS HARNESS\n";
    return 2;
  }
  gtk_init(&argc, &argv);
  Run run;
  const std::string harness = read_text(argv[2]);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(harness.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_note), &run);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, argv[1]);
  g_timeout_add_seconds(
      120,
      [](gpointer) -> gboolean {
        std::cerr << "the page gave no result within two minutes\n";
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_main();
  if (run.status == 0) {
    std::printf("result=%s\nidle_main_thread_ms_per_s=%.1f\n", run.result.c_str(),
                run.idle_ms_per_s);
  }
  return run.status;
}
