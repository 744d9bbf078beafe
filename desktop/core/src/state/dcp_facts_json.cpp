#include "desktop/core/src/state/dcp_facts_json.h"

#include <algorithm>

#include "base/src/json_record.h"

namespace orvanta::state {
namespace {

using base::FieldPresence;
using base::JsonValue;
using base::JsonWriter;
using base::Result;
using dcp::CplFacts;
using dcp::DcpFacts;
using dcp::DcpVersion;

// Writes a value built here, keeping each object's members in the order
// they were added (JsonWriter::value would sort them).
void write_in_member_order(JsonWriter& w, const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::Type::array:
      w.begin_array();
      for (const auto& item : v.items()) write_in_member_order(w, item);
      w.end_array();
      return;
    case JsonValue::Type::object:
      w.begin_object();
      for (const auto& [key, member] : v.members()) write_in_member_order(w.key(key), member);
      w.end_object();
      return;
    default:
      w.value(v);
  }
}

void add_strings(JsonValue& object, std::string_view key, const std::vector<std::string>& list) {
  if (!list.empty()) object.set(std::string(key), JsonValue::strings(list));
}

JsonValue cpl_object(const CplFacts& cpl) {
  JsonValue object = JsonValue::object();
  if (!cpl.title.empty()) object.set("title", cpl.title);
  add_strings(object, "audio_languages", cpl.audio_languages);
  add_strings(object, "subtitle_languages", cpl.subtitle_languages);
  if (cpl.duration) object.set("duration", *cpl.duration);
  return object;
}

constexpr base::RecordField<CplFacts> kCplFields[] = {
    {"title", FieldPresence::defaulted, base::read_member<CplFacts, &CplFacts::title>},
    {"audio_languages", FieldPresence::defaulted,
     base::read_member<CplFacts, &CplFacts::audio_languages>},
    {"subtitle_languages", FieldPresence::defaulted,
     base::read_member<CplFacts, &CplFacts::subtitle_languages>},
    {"duration", FieldPresence::defaulted, base::read_member<CplFacts, &CplFacts::duration>},
};
constexpr base::RecordShape<CplFacts> kCpl{"struct CplFacts", "struct CplFacts with 4 elements",
                                           kCplFields};

Result<void> read_cpls(const JsonValue& value, DcpFacts& facts) {
  if (value.type() != JsonValue::Type::array)
    return base::fail(base::invalid_type(value, "a sequence"));
  if (auto kept = base::check_not_cut(value); !kept) return kept;
  facts.cpls.clear();
  for (const auto& item : value.items()) {
    CplFacts cpl;
    if (auto r = base::read_record(item, kCpl, cpl); !r) return r;
    facts.cpls.push_back(std::move(cpl));
  }
  return {};
}

// "ov" / "vf", also as {"ov": null} or {"ov": {}}.
Result<DcpVersion> read_version(const JsonValue& value) {
  std::string name;
  const auto& members = value.members();
  if (value.type() == JsonValue::Type::object && !value.cut() && members.size() == 1 &&
      members[0].second.type() == JsonValue::Type::object && !members[0].second.cut() &&
      members[0].second.members().empty()) {
    name = members[0].first;
  } else {
    auto variant = base::read_unit_variant(value);
    if (!variant) return base::fail(std::move(variant.error()));
    name = std::move(*variant);
  }
  if (name == "ov") return DcpVersion::ov;
  if (name == "vf") return DcpVersion::vf;
  return base::fail(
      base::json_decode_error("unknown variant `" + name + "`, expected `ov` or `vf`"));
}

Result<void> read_versions(const JsonValue& value, DcpFacts& facts) {
  if (value.type() != JsonValue::Type::array)
    return base::fail(base::invalid_type(value, "a sequence"));
  if (auto kept = base::check_not_cut(value); !kept) return kept;
  facts.versions.clear();
  for (const auto& item : value.items()) {
    auto version = read_version(item);
    if (!version) return base::fail(std::move(version.error()));
    facts.versions.push_back(*version);
  }
  return {};
}

constexpr base::RecordField<DcpFacts> kFactsFields[] = {
    {"kind", FieldPresence::defaulted, base::read_member<DcpFacts, &DcpFacts::kind>},
    {"content_kinds", FieldPresence::defaulted,
     base::read_member<DcpFacts, &DcpFacts::content_kinds>},
    {"audio_languages", FieldPresence::defaulted,
     base::read_member<DcpFacts, &DcpFacts::audio_languages>},
    {"subtitle_languages", FieldPresence::defaulted,
     base::read_member<DcpFacts, &DcpFacts::subtitle_languages>},
    {"durations", FieldPresence::defaulted, base::read_member<DcpFacts, &DcpFacts::durations>},
    {"versions", FieldPresence::defaulted, read_versions},
    {"dcp_bytes", FieldPresence::defaulted, base::read_member<DcpFacts, &DcpFacts::dcp_bytes>},
    {"title", FieldPresence::defaulted, base::read_member<DcpFacts, &DcpFacts::title>},
    {"cpls", FieldPresence::defaulted, read_cpls},
};
constexpr base::RecordShape<DcpFacts> kFacts{"struct DcpFacts", "struct DcpFacts with 9 elements",
                                             kFactsFields};

bool is_facts_key(std::string_view key) {
  return std::ranges::find(kDcpFactsKeys, key) != std::end(kDcpFactsKeys);
}

}  // namespace

// Members are added in field order, which the flat form keeps.
JsonValue serialize(const DcpFacts& facts) {
  JsonValue object = JsonValue::object();
  if (!facts.kind.empty()) object.set("kind", facts.kind);
  add_strings(object, "content_kinds", facts.content_kinds);
  add_strings(object, "audio_languages", facts.audio_languages);
  add_strings(object, "subtitle_languages", facts.subtitle_languages);
  if (!facts.durations.empty()) {
    JsonValue durations = JsonValue::array();
    for (auto d : facts.durations) durations.push_back(d);
    object.set("durations", std::move(durations));
  }
  if (!facts.versions.empty()) {
    JsonValue versions = JsonValue::array();
    for (auto v : facts.versions) versions.push_back(dcp::version_text(v));
    object.set("versions", std::move(versions));
  }
  if (facts.dcp_bytes != 0) object.set("dcp_bytes", facts.dcp_bytes);
  if (!facts.title.empty()) object.set("title", facts.title);
  if (!facts.cpls.empty()) {
    JsonValue cpls = JsonValue::array();
    for (const auto& cpl : facts.cpls) cpls.push_back(cpl_object(cpl));
    object.set("cpls", std::move(cpls));
  }
  return object;
}

void serialize_flat(const DcpFacts& facts, JsonWriter& w) {
  const JsonValue object = serialize(facts);
  for (const auto& [key, value] : object.members()) write_in_member_order(w.key(key), value);
}

Result<DcpFacts> deserialize_dcp_facts(std::span<const JsonValue::Member> members) {
  JsonValue own = JsonValue::object();
  for (const auto& [key, value] : members) {
    if (is_facts_key(key)) {
      own.set(key, value);
    } else if (value.holds_cut()) {
      // Not a facts key, but looked at all the same: the depth limit holds.
      return base::fail(base::json_decode_error("invalid value: nested too deeply"));
    }
  }
  DcpFacts facts;
  if (auto r = base::read_record(own, kFacts, facts); !r) return base::fail(std::move(r.error()));
  return facts;
}

bool cpl_facts_slice_eq(std::span<const CplFacts> a, std::span<const CplFacts> b) {
  return std::ranges::equal(a, b);
}

}  // namespace orvanta::state
