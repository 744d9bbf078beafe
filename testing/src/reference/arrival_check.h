// The receiver's check of a delivered package: every file listed by the
// packing lists that the ASSETMAP names must have arrived, with the listed
// size and SHA-1. Internal to the reference service.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/src/digest.h"

namespace orvanta::testing::reference {

struct ArrivedFile {
  std::string path;  // relative, '/'-separated, as in the manifest
  std::uint64_t size = 0;
  std::filesystem::path location;  // the assembled file
};

struct ArrivalOutcome {
  bool passed = false;
  std::string error;  // why it failed
};

// The SHA-1 of a whole file, or nothing when it cannot be read.
std::optional<base::Sha1Digest> sha1_of_file(const std::filesystem::path& location);

// Reads every arrived file in full (SHA-1 of each packing-list asset).
ArrivalOutcome check_arrival(const std::vector<ArrivedFile>& files);

}  // namespace orvanta::testing::reference
