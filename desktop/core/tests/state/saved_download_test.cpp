#include "desktop/core/src/state/saved_download.h"

#include <gtest/gtest.h>

#include "desktop/core/tests/state/file_faults.h"
#include "testing/src/temp_dir.h"

namespace orvanta::state {
namespace {

namespace fs = std::filesystem;

SavedDownload paused() {
  SavedDownload d;
  d.destination = "/home/ana/Téléchargements/Film";
  d.bytes = 10;
  d.total_bytes = 100;
  d.status = DownloadStatus::paused;
  d.updated_at = 1700000000;
  return d;
}

TEST(SavedDownload, WritesKeysInFieldOrderAndReadsThemBack) {
  SavedDownload full = paused();
  full.title = "Film";
  full.sender = "Distrib";
  full.status = DownloadStatus::interrupted;
  full.missing_bytes = 5000;
  full.reason = "checksum_mismatch";
  struct Case {
    const char* name;
    SavedDownload record;
    const char* json;
  };
  const Case cases[] = {
      {"paused", paused(),
       R"({"title":null,"sender":null,"destination":"/home/ana/Téléchargements/Film","bytes":10,)"
       R"("total_bytes":100,"status":"paused","updated_at":1700000000})"},
      {"full", full,
       R"({"title":"Film","sender":"Distrib","destination":"/home/ana/Téléchargements/Film",)"
       R"("bytes":10,"total_bytes":100,"status":"interrupted","updated_at":1700000000,)"
       R"("missing_bytes":5000,"reason":"checksum_mismatch"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(saved_download_json(c.record).value(), c.json);
    auto back = parse_saved_download_json(c.json);
    ASSERT_TRUE(back) << back.error().full_text();
    EXPECT_EQ(*back, c.record);
  }
}

TEST(SavedDownload, ReadsObjectAndArrayForms) {
  SavedDownload no_total = paused();
  no_total.total_bytes = 0;
  SavedDownload completed = paused();
  completed.status = DownloadStatus::completed;
  SavedDownload named = paused();
  named.title = "T";
  named.missing_bytes = 3;
  struct Case {
    const char* text;
    SavedDownload expected;
  };
  const Case cases[] = {
      {R"({"destination":"/home/ana/Téléchargements/Film","bytes":10,"status":"paused",)"
       R"("updated_at":1700000000,"unknown":[[{}]]})",
       no_total},
      {R"({"destination":"/home/ana/Téléchargements/Film","bytes":10,"total_bytes":100,)"
       R"("status":{"completed":null},"updated_at":1700000000,"missing_bytes":null,"reason":null})",
       completed},
      {R"([null,null,"/home/ana/Téléchargements/Film",10,100,"paused",1700000000])", paused()},
      {R"(["T",null,"/home/ana/Téléchargements/Film",10,100,"paused",1700000000,3])", named},
      {R"(["T",null,"/home/ana/Téléchargements/Film",10,100,"paused",1700000000,3,null])", named},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto back = parse_saved_download_json(c.text);
    ASSERT_TRUE(back) << back.error().full_text();
    EXPECT_EQ(*back, c.expected);
  }
  for (int i = 0; i <= static_cast<int>(DownloadStatus::import_failed); ++i) {
    const auto status = static_cast<DownloadStatus>(i);
    SavedDownload d = paused();
    d.status = status;
    EXPECT_EQ(parse_saved_download_json(saved_download_json(d).value()).value().status, status);
  }
}

TEST(SavedDownload, RefusesBrokenRecords) {
  const char* cases[] = {
      R"({"bytes":1,"status":"paused","updated_at":2})",
      R"({"destination":"d","status":"paused","updated_at":2})",
      R"({"destination":"d","bytes":1,"updated_at":2})",
      R"({"destination":"d","bytes":1,"status":"paused"})",
      R"({"destination":"d","bytes":1,"status":"Paused","updated_at":2})",
      R"({"destination":"d","bytes":1,"status":"stopped","updated_at":2})",
      R"({"destination":null,"bytes":1,"status":"paused","updated_at":2})",
      R"({"destination":"d","bytes":1,"total_bytes":null,"status":"paused","updated_at":2})",
      R"({"destination":"d","bytes":1.5,"status":"paused","updated_at":2})",
      R"({"destination":"d","bytes":1,"status":"paused","updated_at":2,"bytes":1})",
      R"({"destination":"d","bytes":1,"status":"paused","updated_at":2,"reason":5})",
      R"([null,null,"d",1,2,"paused"])",
      R"([null,"d",1,2,"paused",3])",
      R"([null,null,"d",1,2,"paused",3,null,null,null])",
      R"("paused")",
      R"({"destination":"d","bytes":1,"status":"paused","updated_at":2},)",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_saved_download_json(text));
  }
}

TEST(SavedDownload, FileRoundTripSyncAndFailures) {
  testing::TempDir dir;
  const fs::path db = dir / "0b6c4d7e-1111-4222-8333-944455556666.download.sqlite";
  EXPECT_EQ(download_record_path(db), dir / "0b6c4d7e-1111-4222-8333-944455556666.download.json");
  EXPECT_FALSE(read_saved_download(db).value().has_value());

  for (int i = 0; i <= static_cast<int>(DownloadStatus::import_failed); ++i) {
    SavedDownload d = paused();
    d.status = static_cast<DownloadStatus>(i);
    SCOPED_TRACE(download_status_text(d.status));
    const int before = file_faults::fsync_calls();
    ASSERT_TRUE(write_saved_download(db, d));
    const bool synced = file_faults::fsync_calls() > before;
    EXPECT_EQ(synced, d.status == DownloadStatus::completed ||
                          d.status == DownloadStatus::revoked ||
                          d.status == DownloadStatus::expired);
    EXPECT_EQ(read_saved_download(db).value(), d);
  }

  // A destination that is not UTF-8 cannot be written; the record stays.
  const SavedDownload last = read_saved_download(db).value().value();
  SavedDownload bad = paused();
  bad.destination = std::string("/home/\xFF");
  auto written = write_saved_download(db, bad);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().os_error(), 0);
  EXPECT_EQ(read_saved_download(db).value(), last);

  testing::write_file(download_record_path(db), "[1]");
  EXPECT_FALSE(read_saved_download(db));
}

}  // namespace
}  // namespace orvanta::state
