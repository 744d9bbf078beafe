#include "desktop/app/src/gtk_shell.h"

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "base/src/json.h"
#include "desktop/app/src/app_icons.h"
#include "desktop/app/src/bridge_message.h"
#include "desktop/app/src/closing.h"
#include "desktop/app/src/page_files.h"
#include "desktop/app/src/startup.h"

namespace orvanta::app {

namespace {

// The name under which the page posts its calls.
constexpr const char* kMessageHandler = "orvanta";

// Injected before any script of the window's own document (never into a
// frame inside it): the bridge object the page looks for, and the function
// through which a hand-over of events reaches the listeners, event by event
// in the order given. An event's payload arrives as JSON text, read with
// JSON.parse (much cheaper for a large view than the same value compiled as
// a script literal), and is handed over as `{payload}`; a listener that
// throws, or a payload that does not parse, does not keep the others from
// their events. The function's promise is settled once the page has drawn
// the frame after the events, or after DRAWN_WITHIN ms if no frame comes (a
// page not shown draws none): the shell hands over the next events only
// then.
// Every call carries the token that only this script holds (it stands for
// TOKEN below); frames reach the message handler too, but without it.
constexpr std::string_view kBridgeScript = R"JS((() => {
  const token = TOKEN;
  const listeners = new Map();
  const handler = window.webkit.messageHandlers.orvanta;
  const post = (text) => handler.postMessage(text);
  const stringify = JSON.stringify;
  const bridge = Object.freeze({
    invoke(command, args) {
      const call = stringify({ command: String(command), args: args === undefined ? {} : args, token });
      return post(call).then((reply) => JSON.parse(reply));
    },
    listen(event, handler) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      const entry = (payload) => handler({ event: name, payload });
      listeners.get(name).add(entry);
      return Promise.resolve(() => { listeners.get(name).delete(entry); });
    },
  });
  const emit = (count, events, texts) => {
    for (let i = 0; i < count; i++) {
      let payload;
      try { payload = JSON.parse(texts[i]); } catch (error) { console.error(error); continue; }
      for (const entry of [...(listeners.get(events[i]) ?? [])]) {
        try { entry(payload); } catch (error) { console.error(error); }
      }
    }
    return new Promise((resolve) => {
      requestAnimationFrame(() => setTimeout(resolve, 0));
      setTimeout(resolve, DRAWN_WITHIN);
    });
  };
  Object.defineProperty(window, 'orvantaBridge', { value: bridge });
  Object.defineProperty(window, '__orvantaEmit', { value: emit });
})();)JS";

constexpr std::string_view kNotFound = "Not found";

// How long an event may wait for the page's next frame before the next
// event is handed over all the same.
constexpr int kDrawnWithinMs = 100;

// Runs in the page with the arguments `count` (of the events handed over),
// `events` and `payloads` (their names and their texts, under the keys "0"
// to count - 1, in the order of the hand-over): the engine takes numbers,
// strings and dictionaries of them as arguments, not arrays.
constexpr const char* kEmitCall = "return window.__orvantaEmit(count, events, payloads);";

// The arguments of kEmitCall for `events`, with a reference of the caller's
// own. The engine does not take the arguments over: their floating
// reference is sunk here, to be dropped once the call is made, or every
// event handed over would stay in memory.
GVariant* emit_arguments(const std::vector<PageEvent>& events) {
  GVariantDict names;
  GVariantDict payloads;
  g_variant_dict_init(&names, nullptr);
  g_variant_dict_init(&payloads, nullptr);
  for (std::size_t i = 0; i < events.size(); ++i) {
    const std::string key = std::to_string(i);
    g_variant_dict_insert(&names, key.c_str(), "s", events[i].name.c_str());
    // The payload goes in as an argument, a string for the page to parse,
    // not as a literal in a script that the engine would have to compile.
    // An argument must be UTF-8; the output of our JSON writers is, and a
    // payload that is not is repaired as a JSON string would be.
    const std::string* payload = &events[i].payload_json;
    std::string repaired;
    if (!g_utf8_validate_len(payload->data(), payload->size(), nullptr)) {
      base::append_json_string(repaired, *payload);
      repaired = base::parse_json(repaired).value().text();
      payload = &repaired;
    }
    g_variant_dict_insert_value(
        &payloads, key.c_str(),
        g_variant_new_take_string(g_strndup(payload->data(), payload->size())));
  }
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "count", "u", guint32(events.size()));
  // Each end clears its dictionary.
  g_variant_dict_insert_value(&arguments, "events", g_variant_dict_end(&names));
  g_variant_dict_insert_value(&arguments, "payloads", g_variant_dict_end(&payloads));
  return g_variant_ref_sink(g_variant_dict_end(&arguments));
}

std::string bridge_script(const std::string& token) {
  std::string script(kBridgeScript);
  std::string literal;
  base::append_json_string(literal, token);
  script.replace(script.find("TOKEN"), 5, literal);
  script.replace(script.find("DRAWN_WITHIN"), 12, std::to_string(kDrawnWithinMs));
  return script;
}

// 122 random bits from the system's generator.
std::string new_bridge_token() {
  char* uuid = g_uuid_string_random();
  std::string token(uuid);
  g_free(uuid);
  return token;
}

void finish_with(WebKitURISchemeRequest* request, std::string_view bytes, int status,
                 const char* reason, std::string_view type) {
  // A copy: the engine reads the stream after this call has returned.
  GBytes* copy = g_bytes_new(bytes.data(), bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(copy);
  g_bytes_unref(copy);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gint64(bytes.size()));
  webkit_uri_scheme_response_set_status(response, guint(status), reason);
  // The headers given replace every header of the response, its type
  // included, so the type goes in with them.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(type).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(kContentSecurityPolicy).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, std::string(type).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The brand icon in its sizes, for the window and the task lists.
void set_brand_icon(GtkWindow* window) {
  GList* pixbufs = nullptr;
  for (std::string_view png : embedded_icons()) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) continue;
    const bool written = gdk_pixbuf_loader_write(
        loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
    if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
      if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
        pixbufs = g_list_append(pixbufs, g_object_ref(pixbuf));
      }
    }
    g_object_unref(loader);
  }
  gtk_window_set_icon_list(window, pixbufs);
  g_list_free_full(pixbufs, g_object_unref);
}

struct PickerCompletion {
  FolderPicked done;
};

void on_picker_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PickerCompletion> completion(static_cast<PickerCompletion*>(data));
  std::optional<std::filesystem::path> folder;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
      // Null for anything that is not a local path.
      if (char* path = g_file_get_path(file)) {
        folder = std::filesystem::path(path);
        g_free(path);
      }
      g_object_unref(file);
    }
  }
  g_object_unref(dialog);
  completion->done(std::move(folder));
}

}  // namespace

GtkShell::GtkShell(GtkApplication* application, PageEvents events)
    : bridge_token_(new_bridge_token()), events_(std::move(events)) {
  // Nothing of the page is kept on disk: an ephemeral context.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &GtkShell::serve_page_file, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(
      bridge_script(bridge_token_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-with-reply-received::orvanta",
                   G_CALLBACK(&GtkShell::on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler,
                                                                         nullptr);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&GtkShell::on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkShell::on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(&GtkShell::on_load_failed), this);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(&GtkShell::on_web_process_terminated), this);

  window_ = GTK_WINDOW(gtk_application_window_new(application));
  gtk_window_set_title(window_, std::string(kProductName).c_str());
  gtk_window_set_default_size(window_, kWindowWidth, kWindowHeight);
  set_brand_icon(window_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkShell::on_delete_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkShell::on_destroy), this);
  gtk_widget_show_all(GTK_WIDGET(window_));

  webkit_web_view_load_uri(view_, std::string(kPageAddress).c_str());
}

void GtkShell::attach(Host& host) { host_ = &host; }

void GtkShell::serve_page_file(WebKitURISchemeRequest* request, gpointer) {
  // By the whole address: another host of the scheme is not the page.
  const char* address = webkit_uri_scheme_request_get_uri(request);
  auto file = find_page_file_for_address(embedded_page_files(), address ? address : "");
  std::optional<std::string> content = file ? page_file_content(*file) : std::nullopt;
  if (!content) {
    finish_with(request, kNotFound, 404, "Not Found", "text/plain");
    return;
  }
  finish_with(request, *content, 200, "OK", file->type);
}

bool GtkShell::shows_own_origin() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri && std::string_view(uri).starts_with(kPageOrigin);
}

gboolean GtkShell::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                     WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<GtkShell*>(self)->answer_call(message, reply);
  return TRUE;
}

void GtkShell::answer_call(JSCValue* message, WebKitScriptMessageReply* reply) {
  if (!host_ || !shows_own_origin() || !jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, "call refused");
    return;
  }
  // Read with its length: a C string would end at a NUL and let the part
  // before it pass for the whole message.
  GBytes* bytes = jsc_value_to_string_as_bytes(message);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  auto call = read_bridge_message(std::string_view(data ? data : "", size));
  g_bytes_unref(bytes);
  if (!call) {
    webkit_script_message_reply_return_error_message(reply, call.error().c_str());
    return;
  }
  if (call->token != bridge_token_) {
    webkit_script_message_reply_return_error_message(reply, "call refused");
    return;
  }
  CommandContext context{*host_, *this};
  CallOutcome outcome = invoke_command(context, call->command, call->arguments);
  if (outcome.end != CallOutcome::End::answered) {
    webkit_script_message_reply_return_error_message(reply, outcome.text.c_str());
    return;
  }
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(message), outcome.text.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !std::string_view(uri).starts_with(kPageOrigin)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

GtkWidget* GtkShell::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

gboolean GtkShell::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  if (!shell->host_) return FALSE;
  // TRUE keeps the window open.
  return allow_close(*shell->host_) ? FALSE : TRUE;
}

void GtkShell::on_destroy(GtkWidget*, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  shell->window_ = nullptr;
  shell->view_ = nullptr;
}

void GtkShell::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  if (event == WEBKIT_LOAD_COMMITTED) {
    // A new document: the one that holds an event may never answer for it.
    {
      std::lock_guard lock(shell->events_mutex_);
      shell->outgoing_.page_replaced();
    }
    shell->hand_events();
  }
  if (event == WEBKIT_LOAD_FINISHED) {
    shell->page_event(PageLifecycle::Event::load_finished);
  }
}

gboolean GtkShell::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                  gpointer self) {
  // A navigation that this shell refused, or a load stopped by a new one,
  // is not a failure of the engine.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
    return FALSE;
  }
  static_cast<GtkShell*>(self)->page_event(PageLifecycle::Event::load_failed);
  return FALSE;
}

void GtkShell::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                         gpointer self) {
  static_cast<GtkShell*>(self)->page_event(PageLifecycle::Event::process_died);
}

void GtkShell::page_event(PageLifecycle::Event event) {
  const PageLifecycle::Time now = events_.now ? events_.now() : std::chrono::steady_clock::now();
  // The view's own signals call this: what reloads the page or may destroy
  // the window runs later, from the main loop, once the web view has
  // finished handling its signal.
  switch (page_.on(event, now)) {
    case PageLifecycle::Action::none:
      return;
    case PageLifecycle::Action::first_load_done:
      if (events_.loaded) std::exchange(events_.loaded, nullptr)();
      return;
    case PageLifecycle::Action::reload:
      // A new web process; the page asks the workspace for its view again.
      post([this] {
        if (view_) webkit_web_view_load_uri(view_, std::string(kPageAddress).c_str());
      });
      return;
    case PageLifecycle::Action::engine_missing:
      post([this] { engine_failed(EngineFailure::missing); });
      return;
    case PageLifecycle::Action::page_stopped:
      post([this] { engine_failed(EngineFailure::page_stopped); });
      return;
  }
}

void GtkShell::engine_failed(EngineFailure failure) {
  if (events_.engine_failed) std::exchange(events_.engine_failed, nullptr)(failure);
}

void GtkShell::pick_folder(const std::string& title,
                           const std::optional<std::filesystem::path>& start_folder,
                           FolderPicked done) {
  if (replaced_picker_) {
    replaced_picker_(title, start_folder, std::move(done));
    return;
  }
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), window_, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  if (!dialog) {
    done(std::nullopt);
    return;
  }
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  // Without a folder of its own the chooser opens on its recent files, where
  // a typed path leads nowhere.
  const std::string start = start_folder ? start_folder->string() : g_get_home_dir();
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_picker_response),
                   new PickerCompletion{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkShell::run_detached(CommandLine command) {
  std::thread([command = std::move(command)] {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& argument : command.arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // Every failure (no such program, a failing run) is ignored.
    g_spawn_sync(
        nullptr, argv.data(), nullptr,
        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  }).detach();
}

void GtkShell::set_title(std::string title, std::function<void()> on_success) {
  post([this, title = std::move(title), on_success = std::move(on_success)] {
    if (!window_) return;
    gtk_window_set_title(window_, title.c_str());
    on_success();
  });
}

void GtkShell::emit(std::string event, std::string payload_json) {
  {
    std::lock_guard lock(events_mutex_);
    outgoing_.offer(std::move(event), std::move(payload_json));
  }
  post([this] { hand_events(); });
}

void GtkShell::hand_events() {
  for (;;) {
    std::optional<PageHandOver> handed;
    {
      std::lock_guard lock(events_mutex_);
      handed = outgoing_.hand_over();
    }
    if (!handed) return;
    if (!view_ || !shows_own_origin()) {
      // No page of ours to take them: dropped, and none counts as held.
      std::lock_guard lock(events_mutex_);
      outgoing_.page_replaced();
      continue;
    }
    GVariant* call_arguments = emit_arguments(handed->events);
    // The engine answers once the page has drawn the events (or failed to
    // run them): only then is the next hand-over made, so that events the
    // page had no time for are replaced while they wait here instead of
    // piling up in the page.
    webkit_web_view_call_async_javascript_function(view_, kEmitCall, -1, call_arguments, nullptr,
                                                   nullptr, nullptr, &GtkShell::on_event_taken,
                                                   new EventNote{this, handed->serial});
    g_variant_unref(call_arguments);
    return;
  }
}

void GtkShell::on_event_taken(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<EventNote> note(static_cast<EventNote*>(data));
  // A script that failed was taken all the same; its failure is the page's.
  if (JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                              result, nullptr)) {
    g_object_unref(value);
  }
  {
    std::lock_guard lock(note->shell->events_mutex_);
    note->shell->outgoing_.taken(note->serial);
  }
  note->shell->hand_events();
}

void GtkShell::close_main() {
  post([this] {
    if (window_) gtk_window_close(window_);
  });
}

void GtkShell::bring_main_to_front() {
  post([this] {
    if (!window_) return;
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
  });
}

void GtkShell::post(std::function<void()> task) {
  std::lock_guard lock(queue_mutex_);
  queue_.push_back(std::move(task));
  if (!run_scheduled_) {
    run_scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &GtkShell::run_posted, this, nullptr);
  }
}

gboolean GtkShell::run_posted(gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(shell->queue_mutex_);
    tasks.swap(shell->queue_);
    shell->run_scheduled_ = false;
  }
  for (auto& task : tasks) task();
  return G_SOURCE_REMOVE;
}

}  // namespace orvanta::app
