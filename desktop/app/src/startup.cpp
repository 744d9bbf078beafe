#include "desktop/app/src/startup.h"

#include <cstdlib>
#include <fstream>

#include "desktop/core/src/state/workspace_files.h"
#include "platform/src/atomic_file.h"
#include "platform/src/link_scheme.h"
#include "platform/src/secret_store.h"

namespace orvanta::app {

CoreConfig default_core_config() {
  CoreConfig config;
#ifdef ORVANTA_LOOPBACK_SERVICE_URL
  // Test and demo builds only: a loopback service over plain http.
  config.service_url = ORVANTA_LOOPBACK_SERVICE_URL;
  config.allow_http = true;
  config.environment = std::string(kLoopbackEnvironment);
#else
  config.service_url = ORVANTA_SERVICE_URL;
  config.allow_http = false;
  config.environment = "production";
#endif
  config.version = "1.1.1";
  return config;
}

std::string application_id(const CoreConfig& config) {
  return platform::app_identifier(config.environment);
}

bool registers_link_scheme(const CoreConfig& config) {
  return application_id(config) == platform::app_identifier(std::nullopt);
}

namespace {

void write_log_line(std::ios::openmode mode, std::string_view prefix, std::string_view text) {
  const char* path = std::getenv("ORVANTA_STARTUP_LOG");
  if (!path || !*path) return;
  std::ofstream out(path, std::ios::binary | mode);
  if (!out) return;
  out << prefix << text << "\n";
}

}  // namespace

base::Result<platform::SessionLock> hold_data_folder(const std::filesystem::path& data_folder,
                                                     const CoreConfig& config) {
  return platform::hold_copy_lock(data_folder / "running.lock", [&] {
    state::remove_workspace_temp_files(data_folder);
    if (registers_link_scheme(config)) {
      const std::filesystem::path entry[] = {
          platform::desktop_entry_temp_prefix(application_id(config))};
      platform::remove_left_temp_files(entry);
    }
  });
}

void write_startup_log(std::string_view error) {
  write_log_line(std::ios::trunc, "Desktop startup failed: ", error);
}

void write_startup_note(std::string_view note) {
  write_log_line(std::ios::app, "Desktop startup note: ", note);
}

}  // namespace orvanta::app
