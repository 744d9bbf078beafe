// Runs the loopback reference service until standard input closes.
#include <iostream>
#include <string>

#include "testing/src/reference_service.h"

int main() {
  auto service = orvanta::testing::ReferenceService::start();
  if (!service) {
    std::cerr << service.error().full_text() << "\n";
    return 1;
  }
  std::cout << "central " << (*service)->central_url() << "\nreceiver "
            << (*service)->receiver_url() << "\nstorage " << (*service)->storage_url() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
