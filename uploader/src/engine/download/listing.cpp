#include "listing.h"

#include <set>

#include "base/src/unicode.h"
#include "uploader/src/dcp/path_rule.h"

namespace orvanta::engine {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_valid_sha1(std::string_view sha1) {
  if (sha1.size() != 40) return false;
  for (char c : sha1) {
    if (!is_hex_digit(c)) return false;
  }
  return true;
}

bool ends_with_part_suffix(std::string_view path) { return path.ends_with(kPartSuffix); }

}  // namespace

bool is_valid_identifier(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    if (!is_ascii_alnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

std::string lower_hex(std::string_view sha1) {
  std::string out(sha1);
  for (char& c : out) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

base::Result<void> check_listing(const std::vector<ShareFile>& files) {
  // Two paths that differ only in letter case would land in one file on a
  // case-insensitive volume.
  std::set<std::string> lowered;
  // The state database keys its rows by file id: two entries with one id
  // would overwrite each other on every pass and the run would never end.
  std::set<std::string_view> ids;
  for (const auto& file : files) {
    const bool unsafe = !dcp::check_dcp_path(file.path).has_value() ||
                        ends_with_part_suffix(file.path) ||
                        !lowered.insert(base::to_lower_full(file.path)).second;
    if (unsafe) return base::fail("The share lists an unsafe file path");
    if (!is_valid_identifier(file.file_id) || !ids.insert(file.file_id).second) {
      return base::fail("The share lists an invalid file id");
    }
    if (file.sha1 && !is_valid_sha1(*file.sha1)) {
      return base::fail("The share lists an invalid SHA-1: " + file.path);
    }
  }
  return {};
}

}  // namespace orvanta::engine
