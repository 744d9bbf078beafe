#include "desktop/core/src/state/saved_download.h"

#include <cerrno>

#include "base/src/json.h"
#include "base/src/json_record.h"
#include "base/src/unicode.h"
#include "desktop/core/src/state/local_json.h"
#include "desktop/core/src/state/session_files.h"
#include "platform/src/atomic_file.h"

namespace orvanta::state {
namespace {

using base::FieldPresence;
using base::JsonValue;
using base::Result;

constexpr std::string_view kStatusNames[] = {"running", "waiting",     "verifying",
                                             "paused",  "interrupted", "completed",
                                             "revoked", "expired",     "import_failed"};

Result<void> read_destination(const JsonValue& value, SavedDownload& record) {
  std::string text;
  if (auto r = base::read_value(value, text); !r) return r;
  record.destination = std::filesystem::path(std::move(text));
  return {};
}

Result<void> read_status(const JsonValue& value, SavedDownload& record) {
  return read_enum(value, kStatusNames, record.status);
}

// Title and sender are optional in the object form but need their element
// in the array form; the last two fields may be left off either way.
constexpr base::RecordField<SavedDownload> kFields[] = {
    {"title", FieldPresence::optional, base::read_member<SavedDownload, &SavedDownload::title>},
    {"sender", FieldPresence::optional, base::read_member<SavedDownload, &SavedDownload::sender>},
    {"destination", FieldPresence::required, read_destination},
    {"bytes", FieldPresence::required, base::read_member<SavedDownload, &SavedDownload::bytes>},
    {"total_bytes", FieldPresence::defaulted,
     base::read_member<SavedDownload, &SavedDownload::total_bytes>},
    {"status", FieldPresence::required, read_status},
    {"updated_at", FieldPresence::required,
     base::read_member<SavedDownload, &SavedDownload::updated_at>},
    {"missing_bytes", FieldPresence::defaulted,
     base::read_member<SavedDownload, &SavedDownload::missing_bytes>},
    {"reason", FieldPresence::defaulted, base::read_member<SavedDownload, &SavedDownload::reason>},
};
constexpr base::RecordShape<SavedDownload> kRecord{"struct SavedDownload",
                                                   "struct SavedDownload with 9 elements", kFields};

}  // namespace

std::string_view download_status_text(DownloadStatus status) {
  return kStatusNames[static_cast<std::size_t>(status)];
}

std::filesystem::path download_record_path(const std::filesystem::path& database_path) {
  return companion_path(database_path, "json");
}

Result<std::string> saved_download_json(const SavedDownload& r) {
  const std::string destination = r.destination.string();
  if (!base::is_valid_utf8(destination)) {
    return base::fail(base::Failure::os(EINVAL).wrap("The destination is not valid Unicode"));
  }
  base::JsonWriter w;
  w.begin_object();
  w.key("title").optional_string(r.title);
  w.key("sender").optional_string(r.sender);
  w.key("destination").string(destination);
  w.key("bytes").unsigned_integer(r.bytes);
  w.key("total_bytes").unsigned_integer(r.total_bytes);
  w.key("status").string(download_status_text(r.status));
  w.key("updated_at").unsigned_integer(r.updated_at);
  if (r.missing_bytes) w.key("missing_bytes").unsigned_integer(*r.missing_bytes);
  if (r.reason) w.key("reason").string(*r.reason);
  w.end_object();
  return w.take();
}

Result<SavedDownload> parse_saved_download_json(std::string_view bytes) {
  return parse_local<SavedDownload>(bytes, [](const JsonValue& value, SavedDownload& record) {
    return base::read_record(value, kRecord, record);
  });
}

Result<void> write_saved_download(const std::filesystem::path& database_path,
                                  const SavedDownload& record) {
  auto bytes = saved_download_json(record);
  if (!bytes) return base::fail(std::move(bytes.error()));
  const bool final_state = record.status == DownloadStatus::completed ||
                           record.status == DownloadStatus::revoked ||
                           record.status == DownloadStatus::expired;
  return platform::write_file_atomically(
      download_record_path(database_path), *bytes,
      final_state ? platform::Durability::synced : platform::Durability::unsynced);
}

Result<std::optional<SavedDownload>> read_saved_download(
    const std::filesystem::path& database_path) {
  return read_record_file<SavedDownload>(download_record_path(database_path),
                                         parse_saved_download_json);
}

}  // namespace orvanta::state
