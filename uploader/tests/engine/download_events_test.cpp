#include "uploader/src/engine/download/events.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "uploader/src/engine/errors.h"

namespace orvanta::engine {
namespace {

namespace ev = download_events;
using base::JsonValue;

// The row that one event gives, as "code level message data" for tables.
std::string describe(const std::optional<DownloadJournalRow>& row) {
  if (!row) return "-";
  return row->code + " " + std::string(level_text(row->level)) + " '" + row->message + "' " +
         base::to_json(row->data) + (row->send ? "" : " unsent");
}

TEST(DownloadEvents, EachKindGivesItsRow) {
  struct Case {
    DownloadRunEvent event;
    std::string row;
  };
  const std::vector<Case> cases = {
      {ev::Waiting{0, 3}, R"(download.waiting info '' {"files_ready":0,"files_total":3})"},
      {ev::Progress{"a.mxf", 1, 2, 0, 1, 1, 2}, "-"},
      {ev::FileDownloaded{"reel/a.mxf"}, "file.downloaded info 'reel/a.mxf' {}"},
      {ev::ChecksumRetry{"reel/a.mxf"}, "file.checksum_retry warning 'reel/a.mxf' {}"},
      {ev::Verifying{0, 100}, "dcp_check.started info '' {}"},
      {ev::Completed{}, "download.completed info '' {}"},
      {ev::Paused{}, "download.paused info '' {}"},
      {ev::NetworkWaiting{5, 3, NetworkIssue::Offline},
       R"(network.waiting warning '' {"issue":"offline","retry_in_secs":5,"waited_secs":3} unsent)"},
      {ev::NetworkRestored{8}, R"(network.restored info '' {"waited_secs":8})"},
      {ev::Revoked{}, "download.revoked warning '' {}"},
      {ev::Expired{}, "download.expired warning '' {}"},
      {ev::ImportFailed{"bad_pkl", "PKL unreadable"},
       R"(import.failed error 'PKL unreadable' {"code":"bad_pkl"})"},
      {ev::ImportFailed{}, R"(import.failed error '' {"code":""})"},
      {ev::NotEnoughSpace{5000}, R"(disk.not_enough_space error '' {"missing_bytes":5000})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    DownloadEventSink sink(nullptr, {});
    EXPECT_EQ(describe(sink.row_for(c.event)), c.row);
  }
}

TEST(DownloadEvents, RepeatsAreJournaledOnceButAllReachTheCallback) {
  struct Case {
    std::string name;
    std::vector<DownloadRunEvent> events;
    std::vector<std::string> codes;  // rows written, in order
  };
  const std::vector<Case> cases = {
      {"same waiting pair",
       {ev::Waiting{0, 3}, ev::Waiting{0, 3}, ev::Waiting{2, 3}},
       {"download.waiting", "download.waiting"}},
      {"network issue changes and comes back",
       {ev::NetworkWaiting{5, 3, NetworkIssue::Offline},
        ev::NetworkWaiting{10, 8, NetworkIssue::Offline},
        ev::NetworkWaiting{20, 18, NetworkIssue::Unreachable}, ev::NetworkRestored{38},
        ev::NetworkWaiting{5, 3, NetworkIssue::Offline}},
       {"network.waiting", "network.waiting", "network.restored", "network.waiting"}},
      {"second verification",
       {ev::Verifying{0, 10}, ev::Verifying{5, 10}, ev::ChecksumRetry{"a"}, ev::Verifying{0, 10}},
       {"dcp_check.started", "file.checksum_retry"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DownloadRunEvent> received;
    DownloadEventSink sink(nullptr, [&](DownloadRunEvent e) { received.push_back(std::move(e)); });
    std::vector<std::string> codes;
    for (const auto& event : c.events) {
      if (auto row = sink.row_for(event)) codes.push_back(row->code);
      sink.emit(event);
    }
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(received, c.events);
  }
}

TEST(DownloadEvents, StartedRow) {
  EXPECT_EQ(
      describe(download_started_row(3, 1000, true)),
      R"(download.started info '' {"file_count":3,"platform":"linux/x86_64","resumed":true,"total_bytes":1000})");
}

}  // namespace
}  // namespace orvanta::engine
