// Writes a small, valid DCP for a person to send, as the demo does:
//
//   orvanta-demo-dcp FOLDER TITLE [PICTURE_BYTES]
#include <cstdlib>
#include <iostream>
#include <string>

#include "testing/src/seed.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: orvanta-demo-dcp FOLDER TITLE [PICTURE_BYTES]\n";
    return 2;
  }
  const std::uint64_t picture_bytes = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 4194304;
  orvanta::testing::write_demo_dcp(argv[1], argv[2], picture_bytes);
  return 0;
}
