// The built-in configuration, the hold on the data folder and the start-up
// log.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/failure.h"
#include "desktop/core/src/workspace/core_config.h"
#include "platform/src/session_lock.h"

namespace orvanta::app {

// The configuration the program is built with; there is no file and no
// switch to change it.
using workspace::CoreConfig;

// The build for the real service has the environment "production"; a build
// for a loopback service has "loopback", and with it a credential-store
// entry of its own (platform::app_identifier).
CoreConfig default_core_config();
inline constexpr std::string_view kLoopbackEnvironment = "loopback";

// The name of the program built with `config` on the person's desktop: its
// credential-store entry and its name on the session bus. A build for a
// loopback service is a program of its own there, so that it never signs the
// person out of the real client nor takes its links.
std::string application_id(const CoreConfig& config);

// Whether the program built with `config` makes itself the person's handler
// of "orvanta://" links: only the build for the real service does.
bool registers_link_scheme(const CoreConfig& config);

inline constexpr std::string_view kLinkScheme = "orvanta";

// The text shown, in the system's language, when the web engine cannot run
// the page: on this system it names what is missing, WebKitGTK 4.1.
inline constexpr std::string_view kWebEngineMissingKey = "app.web_engine_missing";
// The text shown when the web engine ran the page but its process died
// during the first load, or kept dying after it: the page stopped.
inline constexpr std::string_view kPageStoppedKey = "app.page_stopped";

inline constexpr std::string_view kProductName = "Orvanta";
inline constexpr int kWindowWidth = 1120;
inline constexpr int kWindowHeight = 820;
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self'";

// Takes this copy's hold on `data_folder` for the rest of its run: the
// shared lock of the file "running.lock" there (platform::hold_copy_lock),
// which every running copy holds, whatever session bus it runs on. When no
// other copy holds it, removes first the temporary files that cut writes
// (the program killed mid-write) of the program's own files left: those of
// the workspace's files in `data_folder` (state/workspace_files.h) and, for
// the build that registers its links, those of its desktop entry (in the
// same user data folder as `data_folder`). A copy writes these files only
// while it holds the lock, so no write of them is under way then. Called
// before the workspace is built; a lock that cannot be taken is the
// failure, and nothing is removed then.
base::Result<platform::SessionLock> hold_data_folder(const std::filesystem::path& data_folder,
                                                     const CoreConfig& config);

// When the environment variable ORVANTA_STARTUP_LOG names a file, creates or
// truncates it and writes "Desktop startup failed: " + `error` + "\n".
// Without the variable, or when the file cannot be written, nothing.
void write_startup_log(std::string_view error);

// A problem that does not stop the start (the links cannot be registered):
// appended to the same file as "Desktop startup note: " + `note` + "\n".
void write_startup_note(std::string_view note);

}  // namespace orvanta::app
