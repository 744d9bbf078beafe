#include "desktop/app/src/startup.h"

#include <cstdlib>
#include <fstream>

namespace orvanta::app {

CoreConfig default_core_config() {
  CoreConfig config;
#ifdef ORVANTA_LOOPBACK_SERVICE_URL
  // Test and demo builds only: a loopback service over plain http.
  config.service_url = ORVANTA_LOOPBACK_SERVICE_URL;
  config.allow_http = true;
#else
  config.service_url = ORVANTA_SERVICE_URL;
  config.allow_http = false;
#endif
  config.version = "1.1.1";
  config.environment = "production";
  return config;
}

void write_startup_log(std::string_view error) {
  const char* path = std::getenv("ORVANTA_STARTUP_LOG");
  if (!path || !*path) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return;
  out << "Desktop startup failed: " << error << "\n";
}

}  // namespace orvanta::app
