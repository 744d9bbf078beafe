#include "desktop/app/test_build/gtk_test_control.h"

#include <cairo.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>

namespace orvanta::app {

namespace {

struct Control {
  int fd = -1;
  GtkShell* shell = nullptr;
  std::string pending;  // read, not yet a whole line
  std::deque<std::optional<std::filesystem::path>> picks;
};

// Lives for the whole run, like the shell it drives.
Control* g_control = nullptr;

void answer(const nlohmann::json& value) {
  const std::string line = value.dump() + "\n";
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = write(g_control->fd, line.data() + written, line.size() - written);
    if (n <= 0) return;  // the test has gone; its end of the run closes the window
    written += static_cast<std::size_t>(n);
  }
}

void answer_error(const std::string& text) { answer({{"error", text}}); }

void run_script(const std::string& body) {
  webkit_web_view_call_async_javascript_function(
      g_control->shell->web_view(), body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error);
        if (!value) {
          answer_error(error ? error->message : "the script failed");
          g_clear_error(&error);
          return;
        }
        nlohmann::json out = {{"value", nullptr}};
        if (!jsc_value_is_undefined(value)) {
          char* text = jsc_value_to_json(value, 0);
          if (text) {
            out["value"] = nlohmann::json::parse(text, nullptr, false);
            g_free(text);
          }
        }
        g_object_unref(value);
        answer(out);
      },
      nullptr);
}

void take_screenshot(const std::string& path) {
  webkit_web_view_get_snapshot(
      g_control->shell->web_view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
      nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::string> target(static_cast<std::string*>(data));
        GError* error = nullptr;
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (!surface) {
          answer_error(error ? error->message : "no snapshot");
          g_clear_error(&error);
          return;
        }
        const bool written =
            cairo_surface_write_to_png(surface, target->c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        if (written) {
          answer({{"value", true}});
        } else {
          answer_error("cannot write " + *target);
        }
      },
      new std::string(path));
}

void handle_request(const std::string& line) {
  const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
  if (!request.is_object()) return answer_error("not a JSON object");
  if (auto script = request.find("script"); script != request.end() && script->is_string()) {
    return run_script(script->get<std::string>());
  }
  if (auto path = request.find("screenshot"); path != request.end() && path->is_string()) {
    return take_screenshot(path->get<std::string>());
  }
  if (auto pick = request.find("pick"); pick != request.end()) {
    if (pick->is_string()) {
      g_control->picks.emplace_back(std::filesystem::path(pick->get<std::string>()));
    } else {
      g_control->picks.emplace_back(std::nullopt);
    }
    return answer({{"value", true}});
  }
  answer_error("unknown request");
}

gboolean on_readable(GIOChannel*, GIOCondition, gpointer) {
  char buffer[65536];
  const ssize_t n = read(g_control->fd, buffer, sizeof buffer);
  if (n <= 0) {
    if (GtkWindow* window = g_control->shell->window()) gtk_window_close(window);
    return G_SOURCE_REMOVE;
  }
  g_control->pending.append(buffer, static_cast<std::size_t>(n));
  for (std::size_t end; (end = g_control->pending.find('\n')) != std::string::npos;) {
    const std::string line = g_control->pending.substr(0, end);
    g_control->pending.erase(0, end + 1);
    handle_request(line);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void install_test_control(AppHooks& hooks) {
  const char* text = std::getenv("ORVANTA_TEST_CONTROL_FD");
  if (!text || !*text) return;
  g_control = new Control();
  g_control->fd = std::atoi(text);
  hooks.pick_folder = [](const std::string&, const std::optional<std::filesystem::path>&,
                         FolderPicked done) {
    std::optional<std::filesystem::path> folder;
    if (!g_control->picks.empty()) {
      folder = g_control->picks.front();
      g_control->picks.pop_front();
    }
    done(std::move(folder));
  };
  hooks.on_page_loaded = [](GtkShell& shell, Host&) {
    g_control->shell = &shell;
    GIOChannel* channel = g_io_channel_unix_new(g_control->fd);
    g_io_add_watch(channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, nullptr);
    g_io_channel_unref(channel);
  };
}

}  // namespace orvanta::app
