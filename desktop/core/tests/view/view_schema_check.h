// Checks view documents against the key-order table
// (desktop/core/view_schema.json) that the page's tests read too.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/src/json.h"

namespace orvanta::view::testing {

class ViewSchema {
 public:
  struct Key {
    std::string name;
    std::string type;
  };
  struct Variant {
    std::string kind;
    std::string record;     // empty when the variant lists its own keys
    std::vector<Key> keys;  // its own keys
  };

  // The table of the source tree, read once; a broken table fails the test
  // that asks for it.
  static const ViewSchema& load();

  // What `document` does wrong as a value of `type` ("View", "Artwork",
  // "u8?", "Tag[]"...), one line per fault with the JSON path where it
  // was found; empty when the document conforms. Every record and union
  // variant met is added to `seen` as "Record" or "Union.kind".
  std::vector<std::string> check(const base::JsonValue& document, std::string_view type,
                                 std::set<std::string>& seen) const;

  const std::map<std::string, std::vector<Key>>& records() const { return records_; }
  const std::map<std::string, std::vector<Variant>>& unions() const { return unions_; }
  const std::map<std::string, std::vector<std::string>>& enums() const { return enums_; }

 private:
  void check_value(const base::JsonValue& value, std::string_view type, const std::string& path,
                   std::set<std::string>& seen, std::vector<std::string>& faults) const;
  void check_keys(const base::JsonValue& object, std::size_t first, const std::vector<Key>& keys,
                  const std::string& path, std::set<std::string>& seen,
                  std::vector<std::string>& faults) const;

  std::map<std::string, std::vector<Key>> records_;
  std::map<std::string, std::vector<Variant>> unions_;
  std::map<std::string, std::vector<std::string>> enums_;
};

// The folder of the golden view documents in the source tree.
std::string golden_folder();

}  // namespace orvanta::view::testing
