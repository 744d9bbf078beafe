#include "desktop/core/src/state/saved_status.h"

#include <algorithm>

#include "base/src/json.h"
#include "base/src/json_record.h"
#include "desktop/core/src/state/dcp_facts_json.h"
#include "desktop/core/src/state/local_json.h"
#include "desktop/core/src/state/session_files.h"
#include "platform/src/atomic_file.h"

namespace orvanta::state {
namespace {

using base::FieldPresence;
using base::JsonValue;
using base::Result;

constexpr std::string_view kStatusNames[] = {"not_started", "running", "waiting_network",
                                             "verifying",   "paused",  "interrupted",
                                             "received",    "refused"};

constexpr base::RecordField<IgnoredFiles> kIgnoredFields[] = {
    {"paths", FieldPresence::required, base::read_member<IgnoredFiles, &IgnoredFiles::paths>},
    {"count", FieldPresence::required, base::read_member<IgnoredFiles, &IgnoredFiles::count>},
};
constexpr base::RecordShape<IgnoredFiles> kIgnored{
    "struct IgnoredFiles", "struct IgnoredFiles with 2 elements", kIgnoredFields};

Result<void> read_status(const JsonValue& value, SavedStatus& record) {
  return read_enum(value, kStatusNames, record.status);
}

Result<void> read_ignored(const JsonValue& value, SavedStatus& record) {
  if (value.is_null()) {
    record.ignored.reset();
    return {};
  }
  IgnoredFiles ignored;
  if (auto r = base::read_record(value, kIgnored, ignored); !r) return r;
  record.ignored = std::move(ignored);
  return {};
}

constexpr base::RecordField<SavedStatus> kStatusFields[] = {
    {"film", FieldPresence::optional, base::read_member<SavedStatus, &SavedStatus::film>},
    {"recipient", FieldPresence::required, base::read_member<SavedStatus, &SavedStatus::recipient>},
    {"total_bytes", FieldPresence::required,
     base::read_member<SavedStatus, &SavedStatus::total_bytes>},
    {"completed_bytes", FieldPresence::defaulted,
     base::read_member<SavedStatus, &SavedStatus::completed_bytes>},
    {"status", FieldPresence::required, read_status},
    {"refusal", FieldPresence::optional, base::read_member<SavedStatus, &SavedStatus::refusal>},
    {"before_upload", FieldPresence::defaulted,
     base::read_member<SavedStatus, &SavedStatus::before_upload>},
    {"ignored", FieldPresence::optional, read_ignored},
    {"updated_at", FieldPresence::required,
     base::read_member<SavedStatus, &SavedStatus::updated_at>},
};
constexpr base::RecordShape<SavedStatus> kStatus{"struct SavedStatus", "", kStatusFields};

bool is_status_key(std::string_view key) {
  return std::ranges::any_of(kStatusFields, [&](const auto& f) { return f.key == key; });
}

bool same_ignored(const std::optional<IgnoredFiles>& a, const std::optional<IgnoredFiles>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->paths == b->paths && a->count == b->count);
}

}  // namespace

std::string_view upload_status_text(UploadStatus status) {
  return kStatusNames[static_cast<std::size_t>(status)];
}

bool SavedStatus::operator==(const SavedStatus& o) const {
  return film == o.film && recipient == o.recipient && total_bytes == o.total_bytes &&
         completed_bytes == o.completed_bytes && status == o.status && refusal == o.refusal &&
         before_upload == o.before_upload && same_ignored(ignored, o.ignored) && facts == o.facts &&
         updated_at == o.updated_at;
}

std::filesystem::path status_file_path(const std::filesystem::path& base_path) {
  return companion_path(base_path, "status.json");
}

std::string saved_status_json(const SavedStatus& s) {
  base::JsonWriter w;
  w.begin_object();
  w.key("film").optional_string(s.film);
  w.key("recipient").string(s.recipient);
  w.key("total_bytes").unsigned_integer(s.total_bytes);
  w.key("completed_bytes").unsigned_integer(s.completed_bytes);
  w.key("status").string(upload_status_text(s.status));
  w.key("refusal").optional_string(s.refusal);
  if (s.before_upload) w.key("before_upload").boolean(true);
  if (s.ignored) {
    w.key("ignored").begin_object();
    w.key("paths").begin_array();
    for (const auto& path : s.ignored->paths) w.string(path);
    w.end_array();
    w.key("count").unsigned_integer(s.ignored->count);
    w.end_object();
  }
  serialize_flat(s.facts, w);
  w.key("updated_at").unsigned_integer(s.updated_at);
  w.end_object();
  return w.take();
}

namespace {

// An object only (unlike other records, no array form); the record takes its
// own keys and every other key goes to the facts.
Result<void> read_status_object(const JsonValue& value, SavedStatus& record) {
  if (value.type() != JsonValue::Type::object) {
    return base::fail(base::invalid_type(value, "struct SavedStatus"));
  }
  JsonValue own = JsonValue::object();
  std::vector<JsonValue::Member> others;
  for (const auto& member : value.members()) {
    if (is_status_key(member.first)) {
      own.set(member.first, member.second);
    } else {
      others.push_back(member);
    }
  }
  if (auto r = base::read_record(own, kStatus, record); !r) return r;
  auto facts = deserialize_dcp_facts(others);
  if (!facts) return base::fail(std::move(facts.error()));
  record.facts = std::move(*facts);
  return {};
}

}  // namespace

Result<SavedStatus> parse_saved_status_json(std::string_view bytes) {
  return parse_local<SavedStatus>(bytes, read_status_object);
}

Result<void> write_saved_status(const std::filesystem::path& base_path, const SavedStatus& status) {
  const bool final_state =
      status.status == UploadStatus::received || status.status == UploadStatus::refused;
  return platform::write_file_atomically(
      status_file_path(base_path), saved_status_json(status),
      final_state ? platform::Durability::synced : platform::Durability::unsynced);
}

Result<std::optional<SavedStatus>> read_saved_status(const std::filesystem::path& base_path) {
  return read_record_file<SavedStatus>(status_file_path(base_path), parse_saved_status_json);
}

}  // namespace orvanta::state
