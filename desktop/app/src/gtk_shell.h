// The window "main" with its web view, on GTK 3 and WebKitGTK.
//
// The page is served from the files built into the program through a URI
// scheme of its own, registered as secure, every file sent with the content
// security policy. A user script injected at document start defines
// `window.orvantaBridge` (invoke a command, listen to an event); each
// invocation posts to a script-message handler that answers with the
// command's JSON answer or rejects it. Calls are dispatched only while the
// web view shows the application's own origin; navigations to any other
// address and new windows are refused.
//
// Every GTK and WebKit call happens on the main thread; the window
// operations of ShellPort may be called from any thread and run there, in
// the order of the calls, through one queue. Events reach the page in
// hand-overs of every event waiting, each once the page has run the one
// before; of the events waiting meanwhile only the newest of each name is
// kept (page_events.h).
#pragma once

#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "desktop/app/src/commands.h"
#include "desktop/app/src/page_files.h"
#include "desktop/app/src/page_events.h"
#include "desktop/app/src/page_lifecycle.h"
#include "desktop/app/src/shell_port.h"

namespace orvanta::app {

class GtkShell final : public ShellPort {
 public:
  // What the window reports about its page (page_lifecycle.h), each at most
  // once, on the main thread.
  struct PageEvents {
    // The first load of the page has ended well.
    std::function<void()> loaded;
    // The web engine cannot run the page: the first load failed (missing),
    // or a web process died during the first load or again soon after a
    // replacement (page_stopped).
    // Called from the main loop, never from inside a signal of the web
    // view, so it may destroy the window.
    std::function<void(EngineFailure)> engine_failed;
    // The steady clock that times the deaths of web processes; the steady
    // clock of the system when empty.
    std::function<PageLifecycle::Time()> now;
  };

  // Creates the window "main" of `application` with its web view, and loads
  // the page. Lives until the process ends. Main thread only.
  GtkShell(GtkApplication* application, PageEvents events);
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Commands of the page are dispatched to `host` from now on, and close
  // requests of the window decided by it.
  void attach(Host& host);

  // The secret that the bridge script of the window's own document puts in
  // every call; a call without it (from a frame inside the page) is refused.
  const std::string& bridge_token() const { return bridge_token_; }

  // The window and its view; null once the window is gone.
  GtkWindow* window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  // Test builds only: `picker` answers every folder pick in place of the
  // picker window (same contract as pick_folder). Main thread only.
  using FolderPicker = std::function<void(const std::string& title,
                                          const std::optional<std::filesystem::path>& start_folder,
                                          FolderPicked done)>;
  void replace_folder_picker(FolderPicker picker) { replaced_picker_ = std::move(picker); }

  void pick_folder(const std::string& title,
                   const std::optional<std::filesystem::path>& start_folder,
                   FolderPicked done) override;
  void run_detached(CommandLine command) override;
  void set_title(std::string title, std::function<void()> on_success) override;
  void emit(std::string event, std::string payload_json) override;
  void close_main() override;
  void bring_main_to_front() override;

 private:
  static void serve_page_file(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean on_delete_event(GtkWidget* window, GdkEvent* event, gpointer self);
  static void on_destroy(GtkWidget* window, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean run_posted(gpointer self);
  static void on_event_taken(GObject* view, GAsyncResult* result, gpointer note);

  bool shows_own_origin() const;
  void answer_call(JSCValue* message, WebKitScriptMessageReply* reply);
  void page_event(PageLifecycle::Event event);
  void engine_failed(EngineFailure failure);
  // Runs `task` on the main thread after every task posted before it.
  void post(std::function<void()> task);
  // Hands the page every waiting event unless it holds a hand-over. Main
  // thread.
  void hand_events();

  struct EventNote {
    GtkShell* shell;
    std::uint64_t serial;
  };

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  Host* host_ = nullptr;
  std::string bridge_token_;
  PageEvents events_;
  PageLifecycle page_;
  FolderPicker replaced_picker_;

  // Events for the page, offered from any thread (page_events.h).
  std::mutex events_mutex_;
  PageEventQueue outgoing_;

  std::mutex queue_mutex_;
  std::deque<std::function<void()>> queue_;
  bool run_scheduled_ = false;
};

}  // namespace orvanta::app
