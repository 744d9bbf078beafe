// The transfer journal: one row per notable step of a transfer, kept in a
// small SQLite database beside the state database and sent in batches of 20
// to the receiver. A row stays unsent until the receiver accepted it, so
// nothing is lost while the network is down. Messages never hold the full
// path of the transfer's folder.
//
// After `attach_sender` no journal operation fails or stops the run: rows
// that cannot be stored wait in memory for the next call, rows that cannot be
// sent wait in the database.
//
// A Journal belongs to one run and is used on that run's thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/clock.h"
#include "base/src/http_client.h"
#include "base/src/json.h"
#include "base/src/sqlite.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/events.h"

namespace orvanta::engine {

enum class JournalLevel : std::uint8_t { info, warning, error };

// "info", "warning", "error".
std::string_view level_text(JournalLevel level);

// The journal file of a state database: its extension replaced by
// "journal.sqlite" (x.sqlite -> x.journal.sqlite).
std::filesystem::path journal_path(const std::filesystem::path& state_path);

// Rows sent in one request.
inline constexpr std::size_t kJournalBatch = 20;
// Characters kept of a message.
inline constexpr std::size_t kJournalMessageChars = 500;

// One row as a run writes it.
struct JournalRow {
  JournalLevel level = JournalLevel::info;
  std::string code;
  std::string message;
  base::JsonValue data = base::JsonValue::object();
  bool send = true;  // false: the row waits for the next sending
  bool operator==(const JournalRow&) const = default;
};

// The rows of a run's network notices: "network.waiting" (warning, unsent:
// the network is down) for the first wait of an outage and for each change
// of issue, "network.restored" when a request gets through again.
class NetworkRows {
 public:
  std::optional<JournalRow> waiting(NetworkIssue issue, std::uint64_t retry_in_secs,
                                    std::uint64_t waited_secs);
  JournalRow restored(std::uint64_t waited_secs);

 private:
  std::optional<NetworkIssue> last_issue_;
};

class Journal {
 public:
  // Opens (creating when missing, mode 0600) the journal of `state_path` for
  // the run over `folder`, whose path is hidden in messages. `clock` gives
  // the rows' times and must outlive the journal. Fails with SQLite's error.
  static EngineResult<Journal> open(const std::filesystem::path& state_path,
                                    const std::filesystem::path& folder,
                                    const base::Clock& clock = base::system_clock());

  Journal(Journal&&) noexcept = default;
  Journal& operator=(Journal&&) noexcept = default;

  // Sends rows to `base` followed directly by `path` with "Authorization:
  // Bearer {token}", through a client of its own (5 s to connect, 15 s per
  // request). Replaces an earlier sender; on failure the journal is left as
  // it was. `allow_http` as for every client (tests only, loopback only).
  EngineResult<void> attach_sender(std::string_view base, std::string_view path, std::string token,
                                   bool allow_http = false);

  // Adds a row: the folder's path in `message` replaced by "<" + the folder's
  // name + ">", the first 500 characters kept; `data` (an object, null for
  // none) written compact with its keys in ascending byte order. Then stores
  // every pending row; a row that cannot be stored stays pending, unreported.
  void record(JournalLevel level, std::string_view code, std::string_view message,
              const base::JsonValue& data = base::JsonValue::object());

  // Records `row`, then sends the pending rows when the row asks for it.
  void write(const JournalRow& row);

  // The row of an upload event, when its kind has one (see the table in
  // journal.cpp), written as by `write`.
  void record_event(const TransferEvent& event);

  // An error row for `failure`: level error, code `code`, the failure's full
  // text as message, data {"http_status": status of an HttpError or null,
  // "network_issue": issue of a NetworkError or null}; then send_pending.
  void record_error(const EngineFailure& failure, std::string_view code = "transfer.error");

  // Without a sender, does nothing. Otherwise stores the pending rows, then
  // sends the unsent rows in seq order, 20 per request, until a batch is
  // shorter than 20 or a request fails; each accepted batch is marked sent.
  void send_pending();

  // Rows not yet stored in the database (for tests and diagnostics).
  std::size_t pending_rows() const { return pending_.size(); }

 private:
  struct Row {
    std::uint64_t at;
    JournalLevel level;
    std::string code;
    std::string message;
    std::string data;
  };
  struct Sender {
    std::string address;
    std::string token;
    base::HttpClient client;
  };

  Journal(base::Database db, std::string folder_path, std::string folder_name,
          const base::Clock& clock);
  void store_pending();
  // How sending one batch ended.
  enum class BatchEnd : std::uint8_t {
    stopped,  // nothing was sent, or sending must stop for now
    partial,  // a batch smaller than the largest was sent: nothing is left
    full,     // a full batch was sent: more rows may wait
  };
  BatchEnd send_batch();
  std::string hide_folder(std::string_view message) const;

  base::Database db_;
  std::string folder_path_;
  std::string folder_name_;
  const base::Clock* clock_;
  std::optional<Sender> sender_;
  std::deque<Row> pending_;
  // What the upload's event rows remember between events.
  std::uint64_t highest_completed_files_ = 0;
  NetworkRows network_rows_;
};

// The event sink of an upload run: every event is journaled first, then
// handed to the callback. Both references must outlive the sink.
struct EventSink {
  Journal& journal;
  const TransferCallback& callback;
};

// Journals `event` (a journal that cannot be written or sent never holds it
// back), then moves it into the callback.
void forward_event(const EventSink& sink, TransferEvent event);

// Opens the journal of a run; see Journal::open.
inline EngineResult<Journal> open_journal(const std::filesystem::path& state_path,
                                          const std::filesystem::path& folder,
                                          const base::Clock& clock = base::system_clock()) {
  return Journal::open(state_path, folder, clock);
}

}  // namespace orvanta::engine
