#include "desktop/core/tests/view/view_schema_check.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace orvanta::view::testing {
namespace {

using base::JsonValue;
using Type = JsonValue::Type;

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<ViewSchema::Key> keys_of(const JsonValue& list) {
  std::vector<ViewSchema::Key> keys;
  for (const JsonValue& pair : list.items()) {
    if (pair.items().size() != 2) throw std::runtime_error("a key is not a [name, type] pair");
    keys.push_back({pair.items()[0].text(), pair.items()[1].text()});
  }
  return keys;
}

std::optional<std::uint64_t> limit_of(std::string_view type) {
  if (type == "u8") return std::numeric_limits<std::uint8_t>::max();
  if (type == "u32") return std::numeric_limits<std::uint32_t>::max();
  if (type == "u64") return std::numeric_limits<std::uint64_t>::max();
  return std::nullopt;
}

// The number's text is the shortest form that reads back as the same
// 32-bit float.
bool is_shortest_float32(const std::string& text) {
  float f = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, f);
  if (ec != std::errc() || ptr != end) return false;
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, f).ptr;
  return std::string_view(buffer, written) == text;
}

}  // namespace

const ViewSchema& ViewSchema::load() {
  static const ViewSchema schema = [] {
    const auto parsed = base::parse_json(read_whole(std::string(ORVANTA_CORE_SOURCE_DIR) +
                                                    "/view_schema.json"));
    if (!parsed) throw std::runtime_error("view_schema.json is not JSON");
    ViewSchema s;
    for (const auto& [name, keys] : parsed->find("records")->members()) {
      s.records_[name] = keys_of(keys);
    }
    for (const auto& [name, variants] : parsed->find("unions")->members()) {
      for (const JsonValue& v : variants.items()) {
        Variant variant{v.find("kind")->text(), {}, {}};
        if (const JsonValue* record = v.find("record")) variant.record = record->text();
        if (const JsonValue* keys = v.find("keys")) variant.keys = keys_of(*keys);
        s.unions_[name].push_back(std::move(variant));
      }
    }
    for (const auto& [name, values] : parsed->find("enums")->members()) {
      for (const JsonValue& v : values.items()) s.enums_[name].push_back(v.text());
    }
    return s;
  }();
  return schema;
}

std::vector<std::string> ViewSchema::check(const JsonValue& document, std::string_view type,
                                           std::set<std::string>& seen) const {
  std::vector<std::string> faults;
  check_value(document, type, "$", seen, faults);
  return faults;
}

void ViewSchema::check_value(const JsonValue& value, std::string_view type,
                             const std::string& path, std::set<std::string>& seen,
                             std::vector<std::string>& faults) const {
  auto fault = [&](const std::string& what) { faults.push_back(path + ": " + what); };
  if (type.ends_with('?')) {
    if (value.is_null()) return;
    type.remove_suffix(1);
  }
  if (type.ends_with("[]")) {
    if (value.type() != Type::array) return fault("not an array");
    type.remove_suffix(2);
    for (std::size_t i = 0; i < value.items().size(); ++i) {
      check_value(value.items()[i], type, path + "[" + std::to_string(i) + "]", seen, faults);
    }
    return;
  }
  if (type == "text") {
    if (value.type() != Type::string) fault("not a string");
    return;
  }
  if (type == "bool") {
    if (value.type() != Type::boolean) fault("not a bool");
    return;
  }
  if (const auto limit = limit_of(type)) {
    const auto n = value.as_u64();
    if (!n || *n > *limit) fault("not a " + std::string(type) + " integer");
    return;
  }
  if (type == "f32") {
    if (!value.is_number() || !is_shortest_float32(value.text())) {
      fault("not a shortest 32-bit float");
    }
    return;
  }
  const std::string name(type);
  if (const auto e = enums_.find(name); e != enums_.end()) {
    if (value.type() != Type::string || std::ranges::find(e->second, value.text()) == e->second.end()) {
      fault("not a " + name);
    }
    return;
  }
  if (value.type() != Type::object) return fault("not an object for " + name);
  if (const auto r = records_.find(name); r != records_.end()) {
    seen.insert(name);
    check_keys(value, 0, r->second, path, seen, faults);
    return;
  }
  if (const auto u = unions_.find(name); u != unions_.end()) {
    const auto& members = value.members();
    if (members.empty() || members[0].first != "kind") return fault("no leading kind");
    const std::string& kind = members[0].second.text();
    const auto variant = std::ranges::find(u->second, kind, &Variant::kind);
    if (variant == u->second.end()) return fault("unknown kind " + kind);
    seen.insert(name + "." + kind);
    if (!variant->record.empty()) seen.insert(variant->record);
    const std::vector<Key>& keys =
        variant->record.empty() ? variant->keys : records_.at(variant->record);
    check_keys(value, 1, keys, path, seen, faults);
    return;
  }
  fault("unknown type " + name);
}

void ViewSchema::check_keys(const JsonValue& object, std::size_t first,
                            const std::vector<Key>& keys, const std::string& path,
                            std::set<std::string>& seen, std::vector<std::string>& faults) const {
  const auto& members = object.members();
  std::string written;
  std::string expected;
  for (std::size_t i = first; i < members.size(); ++i) written += members[i].first + ",";
  for (const Key& key : keys) expected += key.name + ",";
  if (written != expected) {
    faults.push_back(path + ": keys " + written + " instead of " + expected);
    return;
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    check_value(members[first + i].second, keys[i].type, path + "." + keys[i].name, seen, faults);
  }
}

std::string golden_folder() { return std::string(ORVANTA_CORE_SOURCE_DIR) + "/tests/view/golden"; }

}  // namespace orvanta::view::testing
