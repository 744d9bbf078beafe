#include "desktop/app/src/gtk_shell.h"

#include <memory>
#include <thread>
#include <vector>

#include "base/src/json.h"
#include "desktop/app/src/closing.h"
#include "desktop/app/src/page_files.h"
#include "desktop/app/src/startup.h"

namespace orvanta::app {

namespace {

// The name under which the page posts its calls.
constexpr const char* kMessageHandler = "orvanta";

// Injected before any script of the page: the bridge object the page looks
// for, and the function through which events reach its listeners. An
// event's payload arrives as JSON text, read with JSON.parse (much cheaper
// for a large view than the same value compiled as a script literal), and is
// handed over as `{payload}`; a listener that throws does not keep the
// others from the event.
constexpr const char* kBridgeScript = R"JS((() => {
  const listeners = new Map();
  const post = (text) => window.webkit.messageHandlers.orvanta.postMessage(text);
  const bridge = Object.freeze({
    invoke(command, args) {
      const call = JSON.stringify({ command: String(command), args: args === undefined ? {} : args });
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
  const emit = (event, text) => {
    const payload = JSON.parse(text);
    for (const entry of [...(listeners.get(event) ?? [])]) {
      try { entry(payload); } catch (error) { console.error(error); }
    }
  };
  Object.defineProperty(window, 'orvantaBridge', { value: bridge });
  Object.defineProperty(window, '__orvantaEmit', { value: emit });
})();)JS";

constexpr std::string_view kNotFound = "Not found";

void finish_with(WebKitURISchemeRequest* request, std::string_view bytes, int status,
                 const char* reason, std::string_view type) {
  GInputStream* stream =
      g_memory_input_stream_new_from_data(bytes.data(), gssize(bytes.size()), nullptr);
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

GtkShell::GtkShell(GtkApplication* application, FirstLoadEnded first_load_ended)
    : first_load_ended_(std::move(first_load_ended)) {
  // Nothing of the page is kept on disk: an ephemeral context.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &GtkShell::serve_page_file, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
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
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(&GtkShell::on_web_process_terminated), this);

  window_ = GTK_WINDOW(gtk_application_window_new(application));
  gtk_window_set_title(window_, std::string(kProductName).c_str());
  gtk_window_set_default_size(window_, kWindowWidth, kWindowHeight);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkShell::on_delete_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkShell::on_destroy), this);
  gtk_widget_show_all(GTK_WIDGET(window_));

  webkit_web_view_load_uri(view_, std::string(kPageAddress).c_str());
}

void GtkShell::attach(Host& host) { host_ = &host; }

void GtkShell::serve_page_file(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto file = find_page_file(embedded_page_files(), path ? path : "");
  if (!file) {
    finish_with(request, kNotFound, 404, "Not Found", "text/plain");
    return;
  }
  finish_with(request, file->bytes, 200, "OK", file->type);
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
  char* text = jsc_value_to_string(message);
  auto call = base::parse_json(text);
  g_free(text);
  const base::JsonValue* command = call ? call->find("command") : nullptr;
  const base::JsonValue* arguments = call ? call->find("args") : nullptr;
  if (!command || command->type() != base::JsonValue::Type::string || !arguments) {
    webkit_script_message_reply_return_error_message(reply, "malformed call");
    return;
  }
  CommandContext context{*host_, *this};
  CallOutcome outcome = invoke_command(context, command->text(), *arguments);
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
  if (event == WEBKIT_LOAD_FINISHED) static_cast<GtkShell*>(self)->end_first_load(false);
}

void GtkShell::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                         gpointer self) {
  static_cast<GtkShell*>(self)->end_first_load(true);
}

void GtkShell::end_first_load(bool web_process_failed) {
  if (!first_load_ended_) return;
  FirstLoadEnded ended = std::move(first_load_ended_);
  first_load_ended_ = nullptr;
  ended(web_process_failed);
}

void GtkShell::pick_folder(const std::string& title, FolderPicked done) {
  if (replaced_picker_) {
    replaced_picker_(title, std::move(done));
    return;
  }
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), window_, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  if (!dialog) {
    done(std::nullopt);
    return;
  }
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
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
  post([this, event = std::move(event), payload = std::move(payload_json)] {
    if (!view_ || !shows_own_origin()) return;
    // The event name is one of the program's own; the payload, the exact
    // output of a JSON writer, goes in as a string for the page to parse.
    std::string script = "window.__orvantaEmit(";
    base::append_json_string(script, event);
    script += ",";
    base::append_json_string(script, payload);
    script += ");";
    webkit_web_view_evaluate_javascript(view_, script.data(), gssize(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  });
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
