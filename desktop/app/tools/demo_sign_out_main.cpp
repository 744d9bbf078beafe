// Signs the demo's program out for good: removes the refresh token that the
// program built for a loopback service keeps in the desktop's credential
// store. That is an entry of its own application identifier; the entry of
// the program built for the real service is never touched.
//
//   orvanta-demo-sign-out
//
// Ends with status 0 when the entry is gone (or there was none), 1 with the
// store's message when the store could not be asked.
#include <iostream>

#include "desktop/app/src/startup.h"
#include "desktop/core/src/service/service_client.h"
#include "platform/src/secret_store.h"

int main(int argc, char**) {
  if (argc != 1) {
    std::cerr << "usage: orvanta-demo-sign-out\n";
    return 2;
  }
  using namespace orvanta;
  auto store = platform::make_credential_store(platform::app_identifier(app::kLoopbackEnvironment));
  if (auto removed = store->remove(service::kRefreshTokenName); !removed) {
    std::cerr << "orvanta-demo-sign-out: " << removed.error().full_text() << "\n";
    return 1;
  }
  return 0;
}
