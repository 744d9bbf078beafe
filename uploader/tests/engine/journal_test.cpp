// The journal's rows: what each event writes, what it leaves out, and how
// messages are stored. Sending is tested against the reference service in
// journal_sending_test.cpp.
#include "uploader/src/engine/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/src/temp_dir.h"

namespace orvanta::engine {
namespace {

namespace fs = std::filesystem;
using E = TransferEvent;

struct StoredRow {
  std::int64_t seq;
  std::int64_t at;
  std::string level, code, message, data;
  std::int64_t sent;
};

std::vector<StoredRow> stored_rows(const fs::path& journal_file) {
  auto db = base::Database::open(journal_file);
  EXPECT_TRUE(db);
  auto select =
      db->prepare("SELECT seq, at, level, code, message, data, sent FROM journal ORDER BY seq");
  EXPECT_TRUE(select);
  std::vector<StoredRow> rows;
  while (select->step().value_or(false)) {
    rows.push_back({select->column_int64(0), select->column_int64(1), select->column_text(2),
                    select->column_text(3), select->column_text(4), select->column_text(5),
                    select->column_int64(6)});
  }
  return rows;
}

// A row as "level code message data", for comparing whole tables.
std::vector<std::string> row_texts(const fs::path& journal_file) {
  std::vector<std::string> out;
  for (const auto& r : stored_rows(journal_file)) {
    out.push_back(r.level + " " + r.code + " " + r.message + " " + r.data);
  }
  return out;
}

class JournalTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path state = dir / "upload.sqlite";
  fs::path folder = dir / "DCP Film";
  base::ManualClock clock{base::TimePoint(std::chrono::milliseconds(1'700'000'000'123))};
  Journal journal = open_journal(state, folder, clock).value();
  std::vector<std::size_t> seen;  // kinds that reached the callback

  std::vector<std::string> rows() { return row_texts(journal_path(state)); }
};

TEST(JournalPath, ReplacesTheExtension) {
  EXPECT_EQ(journal_path("/s/x.sqlite"), "/s/x.journal.sqlite");
  EXPECT_EQ(journal_path("/s/x.download.sqlite"), "/s/x.download.journal.sqlite");
  EXPECT_EQ(journal_path("/s/x"), "/s/x.journal.sqlite");
}

TEST_F(JournalTest, StoresRowsWithTimeLevelAndSortedCompactData) {
  journal.record(JournalLevel::info, "transfer.started", "",
                 base::JsonValue::object({{"local_validation", true}, {"client", "Orvanta 1.1"}}));
  clock.advance(std::chrono::milliseconds(5));
  journal.record(JournalLevel::warning, "x.y", "m");
  const auto stored = stored_rows(journal_path(state));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].at, 1'700'000'000'123);
  EXPECT_EQ(stored[1].at, 1'700'000'000'128);
  EXPECT_LT(stored[0].seq, stored[1].seq);
  EXPECT_EQ(stored[0].data, R"({"client":"Orvanta 1.1","local_validation":true})");
  EXPECT_EQ(stored[1].data, "{}");
  EXPECT_EQ(stored[1].level, "warning");
  EXPECT_EQ(stored[0].sent, 0);
  // Without a sender nothing is sent and nothing fails.
  journal.send_pending();
  EXPECT_EQ(stored_rows(journal_path(state))[0].sent, 0);
}

TEST_F(JournalTest, HidesTheFolderAndKeeps500Characters) {
  const std::string f = folder.string();
  journal.record(JournalLevel::info, "a", "Cannot read " + f + "/CPL.xml nor " + f + "/PKL.xml");
  journal.record(JournalLevel::info, "b", "nothing to hide");
  // 600 characters of two bytes each: 500 characters are kept, not 500 bytes.
  std::string long_text;
  for (int i = 0; i < 600; ++i) long_text += "é";
  journal.record(JournalLevel::info, "c", long_text);
  const auto stored = stored_rows(journal_path(state));
  EXPECT_EQ(stored[0].message, "Cannot read <DCP Film>/CPL.xml nor <DCP Film>/PKL.xml");
  EXPECT_EQ(stored[1].message, "nothing to hide");
  EXPECT_EQ(stored[2].message.size(), 1000u);

  auto unnamed = open_journal(dir / "other.sqlite", fs::path(), clock).value();
  unnamed.record(JournalLevel::info, "d", "/any/path");
  EXPECT_EQ(stored_rows(journal_path(dir / "other.sqlite"))[0].message, "/any/path");
}

TEST_F(JournalTest, JournalFileIsPrivate) {
  struct stat st {};
  ASSERT_EQ(::stat(journal_path(state).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(JournalTest, RowsThatCannotBeStoredWaitForTheNextCall) {
  {
    auto other = base::Database::open(journal_path(state)).value();
    ASSERT_TRUE(other.execute("ALTER TABLE journal RENAME TO parked;"));
  }
  journal.record(JournalLevel::info, "first", "");
  journal.record(JournalLevel::info, "second", "");
  EXPECT_EQ(journal.pending_rows(), 2u);
  {
    auto other = base::Database::open(journal_path(state)).value();
    ASSERT_TRUE(other.execute("ALTER TABLE parked RENAME TO journal;"));
  }
  journal.record(JournalLevel::info, "third", "");
  EXPECT_EQ(journal.pending_rows(), 0u);
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"info first  {}", "info second  {}", "info third  {}"}));
}

TEST_F(JournalTest, ErrorRowsCarryStatusAndIssue) {
  journal.record_error(base::Failure::message("Cannot read x").caused_by("Permission denied"));
  journal.record_error(http_status_error(409, "\"conflict\"").wrap("Complete the delivery"));
  journal.record_error(http_status_error(503, ""));
  journal.record_error(pause_requested(), "download.error");
  EXPECT_EQ(
      rows(),
      (std::vector<std::string>{
          R"(error transfer.error Cannot read x: Permission denied {"http_status":null,"network_issue":null})",
          R"(error transfer.error Complete the delivery: Service returned 409: "conflict" {"http_status":409,"network_issue":null})",
          R"(error transfer.error Network Unreachable: Service returned 503:  {"http_status":null,"network_issue":"unreachable"})",
          R"(error download.error Transfer paused {"http_status":null,"network_issue":null})",
      }));
}

TEST_F(JournalTest, EventTable) {
  dcp::DcpFacts facts;
  facts.kind = "FTR";
  facts.content_kinds = {"feature"};
  facts.audio_languages = {"fr", "en"};
  facts.subtitle_languages = {"nl"};
  facts.durations = {5400, 90};
  facts.versions = {dcp::DcpVersion::ov, dcp::DcpVersion::vf};
  facts.dcp_bytes = 1234;
  facts.title = "not journaled";
  const std::string f = folder.string();

  const std::vector<TransferEvent> events = {
      {E::SourceCheckStarted{}},
      {E::ScanProgress{"a.mxf", 10, 10}},
      {E::FactsReady{facts}},
      {E::InventoryIgnored{{"x.txt", "y.txt"}, 25}},
      {E::SourceCheckSkipped{}},
      {E::SourceHashProgress{"a.mxf", 5, 10}},
      {E::SourceCheckPassed{}},
      {E::InventoryReady{{{"a.mxf", 10}}, 1, 10}},
      {E::InventoryInCloud{{"c.mxf"}, 1, 7}},
      {E::SourceCloudDownload{f + "/c.mxf"}},
      {E::UploadProgress{"a.mxf", 0, 10, 0, 2, 0, 0, 10}},
      {E::UploadProgress{"a.mxf", 5, 10, 0, 2, 5, 5, 10}},
      {E::UploadProgress{"a.mxf", 10, 10, 1, 2, 10, 10, 10}},
      {E::UploadProgress{"a.mxf", 10, 10, 1, 2, 10, 10, 10}},
      {E::UploadProgress{"b.mxf", 12, 12, 2, 2, 2, 2, 2}},
      {E::PartRefused{"a.mxf", 3, 403, true}},
      {E::PartRefused{"a.mxf", 3, 403, false}},
      {E::NetworkWaiting{5, 3, NetworkIssue::Offline}},
      {E::NetworkWaiting{10, 8, NetworkIssue::Offline}},
      {E::NetworkWaiting{20, 18, NetworkIssue::Blocked}},
      {E::NetworkRestored{38}},
      {E::NetworkWaiting{5, 3, NetworkIssue::Offline}},
      {E::ArrivalCheckStarted{0, 0}},
      {E::ArrivalCheckStarted{10, 100}},
      {E::ArrivalCheckStarted{100, 100}},
      {E::ValidationFailed{"dcp_too_large_for_kind", false}},
      {E::ValidationFailed{"hash mismatch", true}},
      {E::DeliveryReceived{}},
      {E::TransferPaused{}},
  };
  const TransferCallback callback = [&](TransferEvent e) { seen.push_back(e.kind()); };
  const EventSink sink{journal, callback};
  for (const auto& e : events) forward_event(sink, e);

  EXPECT_EQ(seen.size(), events.size());
  EXPECT_EQ(
      rows(),
      (std::vector<std::string>{
          "info source_check.started  {}",
          R"(info inventory.content_kinds  {"audio_languages":["fr","en"],"durations_secs":[5400,90],"kind":"FTR","kinds":["feature"],"subtitle_languages":["nl"],"total_bytes":1234,"versions":["ov","vf"]})",
          R"(info inventory.ignored  {"count":25,"paths":["x.txt","y.txt"]})",
          "warning source_check.skipped Source check disabled by the user {}",
          "info source_check.passed  {}",
          R"(info inventory.ready  {"file_count":1,"total_bytes":10})",
          R"(warning inventory.in_cloud  {"bytes":7,"count":1,"paths":["c.mxf"]})",
          "info source.cloud_download <DCP Film>/c.mxf {}",
          R"(info file.uploaded a.mxf {"completed_files":1,"size":10})",
          R"(info file.uploaded b.mxf {"completed_files":2,"size":2})",
          R"(warning storage.refused a.mxf {"http_status":403,"part":3,"retrying":true})",
          R"(error storage.refused a.mxf {"http_status":403,"part":3,"retrying":false})",
          R"(warning network.waiting  {"issue":"offline","retry_in_secs":5,"waited_secs":3})",
          R"(warning network.waiting  {"issue":"blocked","retry_in_secs":20,"waited_secs":18})",
          R"(info network.restored  {"waited_secs":38})",
          R"(warning network.waiting  {"issue":"offline","retry_in_secs":5,"waited_secs":3})",
          "info arrival_check.started  {}",
          R"(error validation.failed dcp_too_large_for_kind {"stage":"source"})",
          R"(error validation.failed hash mismatch {"stage":"arrival"})",
          "info delivery.received  {}",
          "info transfer.paused  {}",
      }));
}

TEST_F(JournalTest, EventsPassEvenWhenTheJournalCannotBeWritten) {
  {
    auto other = base::Database::open(journal_path(state)).value();
    ASSERT_TRUE(other.execute("DROP TABLE journal;"));
  }
  const TransferCallback callback = [&](TransferEvent e) { seen.push_back(e.kind()); };
  const EventSink sink{journal, callback};
  forward_event(sink, {E::SourceCheckStarted{}});
  forward_event(sink, {E::DeliveryReceived{}});
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 14}));
  EXPECT_EQ(journal.pending_rows(), 2u);
}

TEST(NetworkEvent, ConvertsRetryNotices) {
  using namespace std::chrono_literals;
  auto waiting =
      network_event(RetryNotice{RetryNotice::Waiting{500ms, 3500ms, NetworkIssue::Blocked}});
  ASSERT_NE(waiting.get<E::NetworkWaiting>(), nullptr);
  EXPECT_EQ(waiting.get<E::NetworkWaiting>()->retry_in_secs, 1u);
  EXPECT_EQ(waiting.get<E::NetworkWaiting>()->waited_secs, 3u);
  EXPECT_EQ(waiting.get<E::NetworkWaiting>()->issue, NetworkIssue::Blocked);
  auto restored = network_event(RetryNotice{RetryNotice::Restored{8s}});
  EXPECT_EQ(restored.get<E::NetworkRestored>()->waited_secs, 8u);
}

}  // namespace
}  // namespace orvanta::engine
