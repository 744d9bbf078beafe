#include "desktop/app/src/gtk_app.h"

#include <gtk/gtk.h>

#include <string>
#include <thread>
#include <vector>

#include "desktop/app/src/deep_links.h"
#include "desktop/app/src/publisher.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/values/language.h"
#include "platform/src/link_scheme.h"

namespace orvanta::app {

namespace {

// Everything the running program keeps. Made once and never destroyed: the
// detached publisher thread uses it until the process ends.
struct AppState {
  AppHooks hooks;
  CoreConfig config;
  std::filesystem::path data_folder;
  // This copy's hold on its data folder, kept until the process ends.
  std::optional<platform::SessionLock> data_folder_hold;
  std::optional<WakeChannel> channel;
  std::unique_ptr<Host> host;
  GtkShell* shell = nullptr;
  GApplication* application = nullptr;
  int exit_status = 0;
};

void fail_start(AppState& state, GApplication* application, const std::string& error) {
  write_startup_log(error);
  state.exit_status = 1;
  g_application_quit(application);
}

// The web engine cannot run the page. The person is told in the system's
// language, since no interface language may be chosen yet: that the engine
// could not be started (logged first), or that the page stopped. Once the
// message is answered the window goes and the program ends with status 1.
// Runs from the main loop, never inside a signal of the web view.
void report_engine_failure(AppState& state, EngineFailure failure) {
  state.exit_status = 1;
  if (failure == EngineFailure::missing) write_startup_log("The web engine could not be started");
  const std::string_view key =
      failure == EngineFailure::missing ? kWebEngineMissingKey : kPageStoppedKey;
  std::string text = text::translate(text::system_language(), key);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(kProductName).c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* shown, gint, gpointer data) {
                     auto& app_state = *static_cast<AppState*>(data);
                     gtk_widget_destroy(GTK_WIDGET(shown));
                     if (GtkWindow* window = app_state.shell->window()) {
                       gtk_widget_destroy(GTK_WIDGET(window));
                     }
                     g_application_quit(app_state.application);
                   }),
                   &state);
  gtk_widget_show(dialog);
}

// Links reach the program only once it is registered. A failure does not
// stop the start; it is noted in the start-up log.
void register_for_links(const CoreConfig& config) {
  auto executable = platform::current_executable();
  if (!executable) {
    write_startup_note(executable.error().full_text());
    return;
  }
  // The entry's icon is the theme's icon of the same name.
  const std::string id = application_id(config);
  auto registered = platform::register_link_scheme(id, kProductName, id, kLinkScheme, *executable);
  if (!registered) write_startup_note(registered.error().full_text());
}

void start_publisher(AppState& state) {
  std::thread([&state,
               source = std::make_shared<ChannelWakeSource>(std::move(state.channel->receiver))] {
    Publisher publisher(*state.host, *state.shell);
    publisher.run(*source);
  }).detach();
}

// The first copy's set-up, before the window is shown.
base::Result<void> setup_app(AppState& state, GtkApplication* application,
                             const std::vector<std::string>& arguments) {
  // A second start on this session bus only hands its arguments over; a
  // copy on another bus may share the data folder, which the hold tells.
  // Without the hold this copy runs on, and nothing is cleared.
  if (auto hold = hold_data_folder(state.data_folder, state.config)) {
    state.data_folder_hold = std::move(*hold);
  } else {
    write_startup_note(hold.error().full_text());
  }
  WakeCallback wake = make_wake_callback(state.channel->sender);
  auto workspace = state.hooks.make_workspace(state.data_folder, state.config, wake);
  if (!workspace) return std::unexpected(workspace.error());
  // One update check of the session shown (the draft at this point).
  (*workspace)->check_updates();
  state.host = std::make_unique<Host>(state.channel->sender, std::move(*workspace));

  GtkShell::PageEvents events;
  events.loaded = [&state] {
    if (state.hooks.on_page_loaded) state.hooks.on_page_loaded(*state.shell, *state.host);
  };
  events.engine_failed = [&state](EngineFailure failure) { report_engine_failure(state, failure); };
  events.now = state.hooks.page_clock;
  state.shell = new GtkShell(application, std::move(events));
  state.shell->attach(*state.host);
  if (state.hooks.pick_folder) state.shell->replace_folder_picker(state.hooks.pick_folder);

  if (registers_link_scheme(state.config)) register_for_links(state.config);

  std::vector<std::string> links = links_in_arguments(arguments);
  if (!links.empty()) handle_deep_links(*state.host, *state.shell, links);
  // The first view is published without waiting for an action.
  state.host->wake();
  start_publisher(state);
  // The host and the wake callback keep their sending ends.
  state.channel->sender = WakeChannel::open().sender;
  return {};
}

std::vector<std::string> arguments_of(GApplicationCommandLine* command_line) {
  int argc = 0;
  char** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  g_strfreev(argv);
  return arguments;
}

int on_command_line(GApplication* application, GApplicationCommandLine* command_line,
                    gpointer data) {
  auto& state = *static_cast<AppState*>(data);
  std::vector<std::string> arguments = arguments_of(command_line);
  if (state.host) {
    on_second_instance(*state.host, *state.shell, arguments);
    return 0;
  }
  if (auto done = setup_app(state, GTK_APPLICATION(application), arguments); !done) {
    fail_start(state, application, done.error().full_text());
    return 1;
  }
  return 0;
}

// Reachable for the whole run (the publisher thread outlives this function's
// frame), so never reported as a leak.
AppState* g_state = nullptr;

}  // namespace

int run_desktop(int argc, char** argv, AppHooks hooks) {
  if (!gtk_init_check(&argc, &argv)) {
    write_startup_log("No display is available");
    return 1;
  }
  AppState* state = g_state = new AppState();
  state->hooks = std::move(hooks);
  state->config = default_core_config();
  auto data_folder = state->hooks.open_data_folder();
  if (!data_folder) {
    write_startup_log(data_folder.error().full_text());
    return 1;
  }
  state->data_folder = *data_folder;
  // Without a session bus a second start could not find the first copy.
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    write_startup_log("The session bus is not available");
    return 1;
  }
  g_object_unref(bus);
  state->channel = WakeChannel::open();

  GtkApplication* application = gtk_application_new(application_id(state->config).c_str(),
                                                    G_APPLICATION_HANDLES_COMMAND_LINE);
  state->application = G_APPLICATION(application);
  g_signal_connect(application, "command-line", G_CALLBACK(on_command_line), state);
  int status = g_application_run(G_APPLICATION(application), argc, argv);
  g_object_unref(application);
  return state->exit_status != 0 ? state->exit_status : status;
}

}  // namespace orvanta::app
