// Readers of the workspace's own small files: preferences.json,
// pending_revocations.json and sent_again.json. Each takes the bytes of a
// whole file under the reading rules of local_json.h and gives the value or
// a failure, never a part. They do not check identifiers or counts; the
// workspace applies its own rules when it changes these values.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/failure.h"
#include "desktop/core/src/values/tab.h"

namespace orvanta::state {

struct Preferences {
  view::Tab tab = view::Tab::uploads;
  // Identifiers of folded list sections, in file order, duplicates kept.
  std::vector<std::string> collapsed;

  bool operator==(const Preferences&) const = default;
};

// {"tab": ..., "collapsed": [...]} or [tab, collapsed], both fields
// optional (the array form may stop early). The tab is "uploads",
// "downloads" or "dcps" exactly, or an object with that name as its only
// key and null as its value; null is refused.
base::Result<Preferences> parse_preferences_json(std::string_view bytes);

// A JSON array of strings, in file order, duplicates kept.
base::Result<std::vector<std::string>> parse_string_list_json(std::string_view bytes);

// A JSON object whose values are strings; a key given twice keeps its later
// value.
base::Result<std::map<std::string, std::string>> parse_sent_again_json(std::string_view bytes);

}  // namespace orvanta::state
