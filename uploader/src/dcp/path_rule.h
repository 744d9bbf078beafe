// The one rule for relative paths that name files of a DCP, and the small
// path and list helpers of the checker.
//
// A DCP path is UTF-8, relative, with components separated by "/"; it must
// be safe to join under a folder on any system and portable to Windows.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/src/failure.h"

namespace orvanta::dcp {

// Nothing when `path` is acceptable, else a plain failure (no cause) with
// the first of these texts that applies, tested in this order:
//   "DCP paths must use NFC normalization"  the path differs from its NFC form;
//   "Unsafe DCP asset path"                 not valid UTF-8, empty, over 1,024 bytes,
//                                           a character below U+0020 or one of \ : * ? " < > |;
//   then each component from the first, split at every "/":
//   "DCP path is not portable to Windows"   its part before the first "." is, ASCII
//                                           upper-cased, CON, PRN, AUX, NUL, COM1-9, LPT1-9;
//   "Unsafe DCP asset path"                 empty, ".", "..", or ending in a blank or ".".
base::Result<void> check_dcp_path(std::string_view path);

// The path of a file called `name` in the same folder as `path`: the folder
// part of `path` (before its last "/" or "\", backslashes turned into "/"),
// "/" and `name`; `name` alone when that folder part is empty.
// ("MOVIE_A/ASSETMAP.xml", "VOLINDEX.xml") -> "MOVIE_A/VOLINDEX.xml".
std::string sibling_path(std::string_view path, std::string_view name);

// True when the last component of `path` is exactly "ASSETMAP" or
// "ASSETMAP.xml" (case-sensitive).
bool is_asset_map_name(std::string_view path);

// The last component of the folder part of `path`; nothing for a bare file
// name. "MOVIE_A/CPL_x.xml" -> "MOVIE_A".
std::optional<std::string> parent_folder_name(std::string_view path);

// Appends `item` unless an equal item is already in `list`.
template <class T>
void push_unique(std::vector<T>& list, std::type_identity_t<T> item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

}  // namespace orvanta::dcp
