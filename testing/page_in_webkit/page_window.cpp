#include "testing/page_in_webkit/page_window.h"

#include <cairo.h>

#include <fstream>
#include <map>
#include <sstream>
#include <utility>

namespace orvanta::testing {
namespace {

// The window's policy, as the program sends it with every file.
constexpr const char* kPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self'";
constexpr const char* kOrigin = "orvanta-app://main/";

// Records, from before the page's own script runs, every fault the page
// shows to its console or leaves unhandled, and counts the key releases it
// receives (so that a test knows a key has been handled).
constexpr const char* kRecorder = R"JS((() => {
  const faults = [];
  Object.defineProperty(window, '__pageFaults', { value: faults });
  addEventListener('error', (event) => {
    if (event.target && event.target !== window) {
      faults.push('resource error: ' + (event.target.src || event.target.href || event.target.tagName));
    } else {
      faults.push('script error: ' + event.message);
    }
  }, true);
  addEventListener('unhandledrejection', (event) => faults.push('unhandled rejection: ' + String(event.reason)));
  document.addEventListener('securitypolicyviolation',
    (event) => faults.push('policy violation: ' + event.violatedDirective + ' ' + event.blockedURI));
  const consoleError = console.error.bind(console);
  console.error = (...args) => {
    faults.push('console error: ' + args.map(String).join(' '));
    consoleError(...args);
  };
  let keyups = 0;
  addEventListener('keyup', () => { keyups += 1; }, true);
  Object.defineProperty(window, '__keyups', { get: () => keyups });
})();)JS";

// With "?shell" in the address, stands in for the shell's bridge before the
// page's own script runs: `window.__show(view, artwork)` sends the two as
// the shell's events; every command is answered at once with nothing and
// kept in `window.__sent` as [name, args], the view and the artwork are
// answered by the events alone.
constexpr const char* kShell = R"JS((() => {
  if (!new URLSearchParams(location.search).has('shell')) return;
  const handlers = { view: new Set(), artwork: new Set() };
  const sent = [];
  Object.defineProperty(window, '__sent', { value: sent });
  Object.defineProperty(window, 'orvantaBridge', {
    value: Object.freeze({
      invoke(command, args) {
        if (command === 'view' || command === 'artwork') return new Promise(() => {});
        sent.push([command, args]);
        return Promise.resolve(null);
      },
      listen(event, handler) {
        handlers[event]?.add(handler);
        return Promise.resolve(() => handlers[event]?.delete(handler));
      },
    }),
  });
  Object.defineProperty(window, '__show', {
    value: async (view, artwork) => {
      while (handlers.view.size === 0 || handlers.artwork.size === 0) await new Promise((resolve) => setTimeout(resolve, 5));
      for (const handler of handlers.artwork) handler({ payload: artwork });
      for (const handler of handlers.view) handler({ payload: view });
    },
  });
})();)JS";

// Waits for the first drawn screen, its fonts, and one more frame.
constexpr const char* kDrawn = R"JS(
  const start = performance.now();
  while (!document.querySelector('#root > *')) {
    if (performance.now() - start > 10000) throw new Error('the page drew nothing');
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  await document.fonts.ready;
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  return true;
)JS";

const std::map<std::string, std::string, std::less<>> kTypes = {
    {".html", "text/html"},   {".js", "text/javascript"},    {".css", "text/css"},
    {".woff2", "font/woff2"}, {".woff", "font/woff"},        {".svg", "image/svg+xml"},
    {".png", "image/png"},    {".json", "application/json"},
};

void finish(WebKitURISchemeRequest* request, std::string bytes, int status,
            const std::string& type) {
  auto* copy = new std::string(std::move(bytes));
  GBytes* owned = g_bytes_new_with_free_func(
      copy->data(), copy->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      copy);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(owned);
  g_bytes_unref(owned);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(copy->size()));
  webkit_uri_scheme_response_set_status(response, guint(status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", kPolicy);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

struct Waiting {
  bool done = false;
  std::string value;
  std::string error;
};

}  // namespace

PageWindow::PageWindow(std::filesystem::path page_dir, const std::string& test_scripts, int width,
                       int height)
    : page_dir_(std::move(page_dir)) {
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "orvanta-app", &PageWindow::serve, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "orvanta-app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "orvanta-app");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (auto [source, when] :
       {std::pair{kRecorder, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START},
        std::pair{kShell, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START},
        std::pair{test_scripts.c_str(), WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END}}) {
    WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      when, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(context);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The display gives the keyboard to one window at a time, and windows of
  // other test processes come and go on it: this one refuses to lose the
  // focus (before the web view hears of it: the first handler stops the
  // event) and is told it has it once shown, so that the page is drawn as in
  // the focused program window whatever the others do.
  g_signal_connect(window_, "focus-out-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

PageWindow::~PageWindow() { gtk_widget_destroy(window_); }

void PageWindow::serve(WebKitURISchemeRequest* request, gpointer self) {
  const char* raw = webkit_uri_scheme_request_get_path(request);
  std::filesystem::path relative =
      std::filesystem::path(raw ? raw : "").relative_path().lexically_normal();
  std::filesystem::path file = static_cast<PageWindow*>(self)->page_dir_ / relative;
  std::ifstream in(file, std::ios::binary);
  if (relative.empty() || relative.begin()->string() == ".." || !in ||
      !std::filesystem::is_regular_file(file)) {
    finish(request, "Not found", 404, "text/plain");
    return;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  auto type = kTypes.find(file.extension().string());
  finish(request, bytes.str(), 200,
         type == kTypes.end() ? std::string("application/octet-stream") : type->second);
}

bool PageWindow::wait_until(const bool& done, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // Wakes the loop now and then, so that the limit is seen without events.
  guint ticker = g_timeout_add(
      50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done && std::chrono::steady_clock::now() < deadline)
    g_main_context_iteration(nullptr, TRUE);
  g_source_remove(ticker);
  return done;
}

std::expected<void, std::string> PageWindow::open(const std::string& query) {
  if (auto loaded = load(query); !loaded) return loaded;
  auto drawn = run(kDrawn);
  if (!drawn) return std::unexpected(drawn.error());
  return {};
}

std::expected<void, std::string> PageWindow::open_shell() { return load("?shell"); }

std::expected<void, std::string> PageWindow::show(const std::string& shown,
                                                  const std::string& locale) {
  if (!in_shell_) {
    if (auto opened = open_shell(); !opened) return opened;
  }
  std::string localised = locale.empty() ? "" : "shown.view.locale = '" + locale + "';\n";
  auto sent = run("const shown = " + shown + ";\n" + localised +
                  "await window.__show(shown.view, { generation: shown.view.artworkGeneration, "
                  "...shown.images });\n"
                  "return true;");
  if (!sent) return std::unexpected(sent.error());
  auto drawn = run(kDrawn);
  if (!drawn) return std::unexpected(drawn.error());
  return {};
}

std::expected<void, std::string> PageWindow::load(const std::string& query) {
  in_shell_ = false;
  Waiting loaded;
  auto on_changed = +[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<Waiting*>(data)->done = true;
  };
  auto on_failed =
      +[](WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer data) -> gboolean {
    auto* waiting = static_cast<Waiting*>(data);
    waiting->error = std::string("loading ") + uri + " failed: " + error->message;
    return FALSE;
  };
  gulong changed = g_signal_connect(view_, "load-changed", G_CALLBACK(on_changed), &loaded);
  gulong failed = g_signal_connect(view_, "load-failed", G_CALLBACK(on_failed), &loaded);
  webkit_web_view_load_uri(view_, (std::string(kOrigin) + "index.html" + query).c_str());
  bool finished = wait_until(loaded.done);
  g_signal_handler_disconnect(view_, changed);
  g_signal_handler_disconnect(view_, failed);
  if (!finished) return std::unexpected("the page did not load");
  if (!loaded.error.empty()) return std::unexpected(loaded.error);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  in_shell_ = query == "?shell";
  return {};
}

std::expected<void, std::string> PageWindow::resize(int width, int height) {
  gtk_window_resize(GTK_WINDOW(window_), width, height);
  std::string body =
      "const start = performance.now();\n"
      "while (innerWidth !== " +
      std::to_string(width) + " || innerHeight !== " + std::to_string(height) +
      ") {\n"
      "  if (performance.now() - start > 5000) throw new Error('the window kept ' + innerWidth + "
      "'x' + innerHeight);\n"
      "  await new Promise((resolve) => setTimeout(resolve, 10));\n"
      "}\nreturn true;";
  auto sized = run(body);
  if (!sized) return std::unexpected(sized.error());
  return {};
}

std::expected<std::string, std::string> PageWindow::run(const std::string& body) {
  Waiting call;
  webkit_web_view_call_async_javascript_function(
      view_, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* waiting = static_cast<Waiting*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error);
        if (value) {
          char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
          waiting->value = json ? json : "null";
          g_free(json);
          g_object_unref(value);
        } else {
          waiting->error = error ? error->message : "the script failed";
          g_clear_error(&error);
        }
        waiting->done = true;
      },
      &call);
  if (!wait_until(call.done)) return std::unexpected("the script did not end");
  if (!call.error.empty()) return std::unexpected(call.error);
  return call.value;
}

void PageWindow::send_key(GdkEventType type, unsigned keyval, bool shift) {
  GdkDisplay* display = gtk_widget_get_display(window_);
  GdkEvent* event = gdk_event_new(type);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = shift ? GDK_SHIFT_MASK : 0;
  event->key.keyval = keyval;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                        &count) &&
      count > 0) {
    event->key.hardware_keycode = guint16(keys[0].keycode);
    event->key.group = guint8(keys[0].group);
  }
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

std::expected<void, std::string> PageWindow::press(unsigned keyval, bool shift) {
  auto before = run("return window.__keyups;");
  if (!before) return std::unexpected(before.error());
  if (shift && keyval == GDK_KEY_Tab) keyval = GDK_KEY_ISO_Left_Tab;
  send_key(GDK_KEY_PRESS, keyval, shift);
  send_key(GDK_KEY_RELEASE, keyval, shift);
  // The release reaches the page after the press has been handled.
  auto handled = run(
      "const start = performance.now();\n"
      "while (window.__keyups <= " +
      *before +
      ") {\n"
      "  if (performance.now() - start > 5000) throw new Error('the key never reached the page');\n"
      "  await new Promise((resolve) => setTimeout(resolve, 2));\n"
      "}\nreturn true;");
  if (!handled) return std::unexpected(handled.error());
  return {};
}

std::expected<void, std::string> PageWindow::screenshot(const std::filesystem::path& path) {
  Waiting shot;
  shot.value = path.string();
  webkit_web_view_get_snapshot(
      view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        auto* waiting = static_cast<Waiting*>(data);
        GError* error = nullptr;
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (!surface) {
          waiting->error = error ? error->message : "no snapshot";
          g_clear_error(&error);
        } else {
          if (cairo_surface_write_to_png(surface, waiting->value.c_str()) != CAIRO_STATUS_SUCCESS) {
            waiting->error = "could not write " + waiting->value;
          }
          cairo_surface_destroy(surface);
        }
        waiting->done = true;
      },
      &shot);
  if (!wait_until(shot.done)) return std::unexpected("no snapshot came");
  if (!shot.error.empty()) return std::unexpected(shot.error);
  return {};
}

}  // namespace orvanta::testing
