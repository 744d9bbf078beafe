#include "journal.h"

#include "base/src/unicode.h"
#include "platform/src/private_database.h"
#include "uploader/src/engine/state_files.h"
#include "uploader/src/engine/service.h"

namespace orvanta::engine {
namespace {

constexpr std::string_view kCreateTable =
    "CREATE TABLE IF NOT EXISTS journal (\n"
    "                seq INTEGER PRIMARY KEY AUTOINCREMENT, at INTEGER NOT NULL,\n"
    "                level TEXT NOT NULL, code TEXT NOT NULL, message TEXT NOT NULL,\n"
    "                data TEXT NOT NULL, sent INTEGER NOT NULL DEFAULT 0\n"
    "            );";
constexpr std::string_view kInsert =
    "INSERT INTO journal (at, level, code, message, data)\n"
    "                     VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr std::string_view kSelectUnsent =
    "SELECT seq, at, level, code, message, data FROM journal\n"
    "             WHERE sent = 0 ORDER BY seq LIMIT ?1";
constexpr std::string_view kMarkSent = "UPDATE journal SET sent = 1 WHERE seq <= ?1";

// The first `limit` characters (code points) of UTF-8 text; a byte that
// does not start a sequence counts as one character.
std::string first_chars(std::string_view text, std::size_t limit) {
  std::size_t at = 0;
  for (std::size_t chars = 0; at < text.size() && chars < limit; ++chars) {
    const base::Utf8Sequence sequence = base::read_utf8_sequence(text.substr(at));
    at += sequence.valid ? sequence.length : 1;
  }
  return std::string(text.substr(0, at));
}

// A stored row as a batch entry; keys in the order the receiver expects.
void write_row(base::JsonWriter& w, base::Statement& row) {
  w.begin_object();
  w.key("at").signed_integer(row.column_int64(1));
  w.key("code").string(row.column_text(3));
  auto data = base::parse_json(row.column_text(5));
  w.key("data");
  if (data) {
    w.value(*data);
  } else {
    w.null();
  }
  w.key("level").string(row.column_text(2));
  w.key("message").string(row.column_text(4));
  w.key("seq").signed_integer(row.column_int64(0));
  w.end_object();
}

using E = TransferEvent;
using base::JsonValue;

JsonValue facts_data(const dcp::DcpFacts& facts) {
  std::vector<JsonValue> durations;
  for (auto d : facts.durations) durations.emplace_back(d);
  std::vector<JsonValue> versions;
  for (auto v : facts.versions) versions.emplace_back(dcp::version_text(v));
  return JsonValue::object({{"kind", facts.kind},
                            {"kinds", JsonValue::strings(facts.content_kinds)},
                            {"audio_languages", JsonValue::strings(facts.audio_languages)},
                            {"subtitle_languages", JsonValue::strings(facts.subtitle_languages)},
                            {"durations_secs", JsonValue::array(std::move(durations))},
                            {"versions", JsonValue::array(std::move(versions))},
                            {"total_bytes", facts.dcp_bytes}});
}

// The row of each event kind; none for kinds without a row and for repeats
// that the journal leaves out. Updates the journal's memory of what it
// wrote (highest completed files, last network issue).
struct RowOf {
  std::uint64_t& highest_completed_files;
  NetworkRows& network_rows;

  using Row = std::optional<JournalRow>;
  Row operator()(const E::SourceCheckStarted&) const {
    return JournalRow{JournalLevel::info, "source_check.started", {}};
  }
  Row operator()(const E::SourceCheckPassed&) const {
    return JournalRow{JournalLevel::info, "source_check.passed", {}};
  }
  Row operator()(const E::SourceCheckSkipped&) const {
    return JournalRow{JournalLevel::warning, "source_check.skipped",
                      "Source check disabled by the user"};
  }
  Row operator()(const E::SourceHashProgress&) const { return std::nullopt; }
  Row operator()(const E::ScanProgress&) const { return std::nullopt; }
  Row operator()(const E::InventoryReady& e) const {
    return JournalRow{
        JournalLevel::info,
        "inventory.ready",
        {},
        JsonValue::object({{"file_count", e.file_count}, {"total_bytes", e.total_bytes}})};
  }
  Row operator()(const E::FactsReady& e) const {
    return JournalRow{JournalLevel::info, "inventory.content_kinds", {}, facts_data(e.facts)};
  }
  Row operator()(const E::InventoryIgnored& e) const {
    return JournalRow{
        JournalLevel::info,
        "inventory.ignored",
        {},
        JsonValue::object({{"count", e.count}, {"paths", JsonValue::strings(e.paths)}})};
  }
  Row operator()(const E::InventoryInCloud& e) const {
    return JournalRow{
        JournalLevel::warning,
        "inventory.in_cloud",
        {},
        JsonValue::object(
            {{"count", e.count}, {"bytes", e.bytes}, {"paths", JsonValue::strings(e.paths)}})};
  }
  Row operator()(const E::SourceCloudDownload& e) const {
    return JournalRow{JournalLevel::info, "source.cloud_download", e.path};
  }
  Row operator()(const E::UploadProgress& e) const {
    // One row per finished file, although progress comes many times per file.
    if (e.completed_files <= highest_completed_files) return std::nullopt;
    highest_completed_files = e.completed_files;
    return JournalRow{
        JournalLevel::info, "file.uploaded", e.path,
        JsonValue::object({{"completed_files", e.completed_files}, {"size", e.file_size}})};
  }
  Row operator()(const E::ValidationFailed& e) const {
    return JournalRow{JournalLevel::error, "validation.failed", e.detail,
                      JsonValue::object({{"stage", e.at_arrival ? "arrival" : "source"}})};
  }
  Row operator()(const E::PartRefused& e) const {
    return JournalRow{
        e.retrying ? JournalLevel::warning : JournalLevel::error, "storage.refused", e.path,
        JsonValue::object(
            {{"part", e.part}, {"http_status", e.http_status}, {"retrying", e.retrying}})};
  }
  Row operator()(const E::ArrivalCheckStarted& e) const {
    if (e.total != 0) return std::nullopt;
    return JournalRow{JournalLevel::info, "arrival_check.started", {}};
  }
  Row operator()(const E::DeliveryReceived&) const {
    return JournalRow{JournalLevel::info, "delivery.received", {}};
  }
  Row operator()(const E::TransferPaused&) const {
    return JournalRow{JournalLevel::info, "transfer.paused", {}};
  }
  Row operator()(const E::NetworkWaiting& e) const {
    return network_rows.waiting(e.issue, e.retry_in_secs, e.waited_secs);
  }
  Row operator()(const E::NetworkRestored& e) const { return network_rows.restored(e.waited_secs); }
};

}  // namespace

std::optional<JournalRow> NetworkRows::waiting(NetworkIssue issue, std::uint64_t retry_in_secs,
                                               std::uint64_t waited_secs) {
  if (last_issue_ == issue) return std::nullopt;
  last_issue_ = issue;
  return JournalRow{JournalLevel::warning,
                    "network.waiting",
                    {},
                    JsonValue::object({{"issue", issue_json_value(issue)},
                                       {"retry_in_secs", retry_in_secs},
                                       {"waited_secs", waited_secs}}),
                    false};
}

JournalRow NetworkRows::restored(std::uint64_t waited_secs) {
  last_issue_.reset();
  return JournalRow{JournalLevel::info,
                    "network.restored",
                    {},
                    JsonValue::object({{"waited_secs", waited_secs}})};
}

std::string_view level_text(JournalLevel level) {
  switch (level) {
    case JournalLevel::info:
      return "info";
    case JournalLevel::warning:
      return "warning";
    case JournalLevel::error:
      return "error";
  }
  return "info";
}

std::filesystem::path journal_path(const std::filesystem::path& state_path) {
  std::filesystem::path path = state_path;
  path.replace_extension("journal.sqlite");
  return path;
}

Journal::Journal(base::Database db, std::string folder_path, std::string folder_name,
                 const base::Clock& clock)
    : db_(std::move(db)),
      folder_path_(std::move(folder_path)),
      folder_name_(std::move(folder_name)),
      clock_(&clock) {}

EngineResult<Journal> Journal::open(const std::filesystem::path& state_path,
                                    const std::filesystem::path& folder, const base::Clock& clock) {
  base::DatabaseOptions options;
  options.busy_timeout = std::chrono::milliseconds(5000);
  const std::filesystem::path path = journal_path(state_path);
  auto open_table = [&]() -> base::Result<base::Database> {
    auto db = platform::open_private_database(path, options);
    if (!db) return base::fail(std::move(db.error()));
    if (auto made = db->execute(kCreateTable); !made) return base::fail(std::move(made.error()));
    return db;
  };
  // The journal is only a log: a damaged one is set aside and a new one
  // started, rather than stopping every run.
  auto db = open_setting_damage_aside(path, open_table);
  if (!db) return base::fail(std::move(db.error()));
  return Journal(std::move(*db), folder.string(), folder.filename().string(), clock);
}

EngineResult<void> Journal::attach_sender(std::string_view base, std::string_view path,
                                          std::string token, bool allow_http) {
  auto client = build_journal_client(allow_http);
  if (!client) return base::fail(std::move(client.error()));
  sender_.emplace(
      Sender{std::string(base) + std::string(path), std::move(token), std::move(*client)});
  return {};
}

std::string Journal::hide_folder(std::string_view message) const {
  if (folder_path_.empty()) return std::string(message);
  const std::string hidden = "<" + folder_name_ + ">";
  std::string out;
  std::size_t from = 0;
  for (auto at = message.find(folder_path_); at != std::string_view::npos;
       at = message.find(folder_path_, from)) {
    out.append(message.substr(from, at - from));
    out += hidden;
    from = at + folder_path_.size();
  }
  out.append(message.substr(from));
  return out;
}

void Journal::record(JournalLevel level, std::string_view code, std::string_view message,
                     const base::JsonValue& data) {
  const base::JsonValue empty = base::JsonValue::object();
  pending_.push_back(Row{base::unix_millis(clock_->now()), level, std::string(code),
                         first_chars(hide_folder(message), kJournalMessageChars),
                         base::to_json(data.is_null() ? empty : data)});
  store_pending();
}

void Journal::store_pending() {
  while (!pending_.empty()) {
    const Row& row = pending_.front();
    auto stored = db_.run(kInsert, row.at, std::string(level_text(row.level)), row.code,
                          row.message, row.data);
    if (!stored) return;  // kept for the next call
    pending_.pop_front();
  }
}

void Journal::write(const JournalRow& row) {
  record(row.level, row.code, row.message, row.data);
  if (row.send) send_pending();
}

void Journal::record_event(const TransferEvent& event) {
  if (auto row = std::visit(RowOf{highest_completed_files_, network_rows_}, event.value)) {
    write(*row);
  }
}

void forward_event(const EventSink& sink, TransferEvent event) {
  sink.journal.record_event(event);
  if (sink.callback) sink.callback(std::move(event));
}

void Journal::record_error(const EngineFailure& failure, std::string_view code) {
  base::JsonValue http_status;
  base::JsonValue network_issue;
  if (const auto* http = failure.find<HttpError>()) http_status = base::JsonValue(http->status);
  if (const auto* network = failure.find<NetworkError>()) {
    network_issue = base::JsonValue(issue_json_value(network->issue));
  }
  record(JournalLevel::error, code, failure.full_text(),
         base::JsonValue::object({{"http_status", std::move(http_status)},
                                  {"network_issue", std::move(network_issue)}}));
  send_pending();
}

void Journal::send_pending() {
  if (!sender_) return;
  store_pending();
  while (send_batch() == BatchEnd::full) {
  }
}

Journal::BatchEnd Journal::send_batch() {
  auto select = db_.prepare(kSelectUnsent);
  if (!select) return BatchEnd::stopped;
  if (!select->bind(1, static_cast<std::int64_t>(kJournalBatch))) return BatchEnd::stopped;

  base::JsonWriter body;
  body.begin_object().key("entries").begin_array();
  std::size_t rows = 0;
  std::int64_t last_seq = -1;
  while (true) {
    auto has_row = select->step();
    if (!has_row) return BatchEnd::stopped;
    if (!*has_row) break;
    write_row(body, *select);
    last_seq = select->column_int64(0);
    ++rows;
  }
  body.end_array().end_object();
  if (rows == 0 || last_seq < 0) return BatchEnd::stopped;

  const std::string text = body.take();
  auto answer = sender_->client.send(
      base::with_bearer(base::json_request("POST", sender_->address, text), sender_->token));
  if (!answer || answer->status < 200 || answer->status > 299) return BatchEnd::stopped;

  if (!db_.run(kMarkSent, last_seq)) return BatchEnd::stopped;
  return rows == kJournalBatch ? BatchEnd::full : BatchEnd::partial;
}

}  // namespace orvanta::engine
