#include "desktop/core/src/state/saved_status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "desktop/core/tests/state/file_faults.h"
#include "testing/src/temp_dir.h"

namespace orvanta::state {
namespace {

namespace fs = std::filesystem;

SavedStatus minimal() {
  SavedStatus s;
  s.recipient = "Cinéma Lux";
  s.total_bytes = 1000;
  s.completed_bytes = 250;
  s.status = UploadStatus::paused;
  s.updated_at = 1700000000;
  return s;
}

TEST(SavedStatus, WritesKeysInFieldOrder) {
  SavedStatus refused = minimal();
  refused.film = "Film";
  refused.status = UploadStatus::refused;
  refused.refusal = "Trop \"gros\"";
  refused.before_upload = true;
  refused.ignored = IgnoredFiles{{"a.txt", "b/c.txt"}, 2};
  refused.facts.title = "T";
  refused.facts.dcp_bytes = 7;
  struct Case {
    const char* name;
    SavedStatus status;
    const char* json;
  };
  const Case cases[] = {
      {"minimal", minimal(),
       R"({"film":null,"recipient":"Cinéma Lux","total_bytes":1000,"completed_bytes":250,)"
       R"("status":"paused","refusal":null,"updated_at":1700000000})"},
      {"everything", refused,
       R"({"film":"Film","recipient":"Cinéma Lux","total_bytes":1000,"completed_bytes":250,)"
       R"("status":"refused","refusal":"Trop \"gros\"","before_upload":true,)"
       R"("ignored":{"paths":["a.txt","b/c.txt"],"count":2},"dcp_bytes":7,"title":"T",)"
       R"("updated_at":1700000000})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(saved_status_json(c.status), c.json);
    auto back = parse_saved_status_json(c.json);
    ASSERT_TRUE(back) << back.error().full_text();
    EXPECT_EQ(*back, c.status);
  }
}

TEST(SavedStatus, ReadsEveryStatusInBothForms) {
  for (int i = 0; i <= static_cast<int>(UploadStatus::refused); ++i) {
    const auto status = static_cast<UploadStatus>(i);
    const std::string name(upload_status_text(status));
    SCOPED_TRACE(name);
    for (const std::string& form : {"\"" + name + "\"", "{\"" + name + "\":null}"}) {
      auto back = parse_saved_status_json(R"({"recipient":"R","total_bytes":1,"status":)" + form +
                                          R"(,"updated_at":2})");
      ASSERT_TRUE(back) << back.error().full_text();
      EXPECT_EQ(back->status, status);
    }
  }
}

TEST(SavedStatus, ReadsDefaultsAndOptionalForms) {
  const std::string head = R"({"recipient":"R","total_bytes":1,"status":"paused","updated_at":2)";
  struct Case {
    std::string tail;
    SavedStatus expected;
  };
  SavedStatus base;
  base.recipient = "R";
  base.total_bytes = 1;
  base.status = UploadStatus::paused;
  base.updated_at = 2;
  SavedStatus with_ignored = base;
  with_ignored.ignored = IgnoredFiles{{"x"}, 5};
  SavedStatus with_kind = base;
  with_kind.facts.kind = "TLR";
  const Case cases[] = {
      {"}", base},
      {R"(,"film":null,"refusal":null,"ignored":null,"before_upload":false})", base},
      {R"(,"ignored":{"count":5,"paths":["x"]}})", with_ignored},
      {R"(,"ignored":[["x"],5]})", with_ignored},
      {R"(,"unknown":{"deep":[1,2]},"kind":"TLR"})", with_kind},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    auto back = parse_saved_status_json(head + c.tail);
    ASSERT_TRUE(back) << back.error().full_text();
    EXPECT_EQ(*back, c.expected);
  }
}

TEST(SavedStatus, RefusesBrokenRecords) {
  const char* cases[] = {
      R"(["R",1,0,"paused"])",
      R"(null)",
      R"({"total_bytes":1,"status":"paused","updated_at":2})",
      R"({"recipient":"R","status":"paused","updated_at":2})",
      R"({"recipient":"R","total_bytes":1,"updated_at":2})",
      R"({"recipient":"R","total_bytes":1,"status":"paused"})",
      R"({"recipient":"R","total_bytes":1,"status":"Paused","updated_at":2})",
      R"({"recipient":"R","total_bytes":1,"status":"done","updated_at":2})",
      R"({"recipient":"R","total_bytes":1,"status":{"paused":1},"updated_at":2})",
      R"({"recipient":"R","total_bytes":1,"status":null,"updated_at":2})",
      R"({"recipient":"R","total_bytes":1,"status":"paused","updated_at":2,"updated_at":2})",
      R"({"recipient":"R","total_bytes":1.0,"status":"paused","updated_at":2})",
      R"({"recipient":"R","total_bytes":-1,"status":"paused","updated_at":2})",
      R"({"recipient":"R","total_bytes":1e3,"status":"paused","updated_at":2})",
      R"({"recipient":"R","total_bytes":18446744073709551616,"status":"paused","updated_at":2})",
      R"({"recipient":null,"total_bytes":1,"status":"paused","updated_at":2})",
      R"({"recipient":"R","total_bytes":1,"completed_bytes":null,"status":"paused","updated_at":2})",
      R"({"recipient":"R","total_bytes":1,"status":"paused","before_upload":null,"updated_at":2})",
      R"({"recipient":"R","total_bytes":1,"status":"paused","ignored":{"paths":[]},"updated_at":2})",
      R"({"recipient":"R","total_bytes":1,"status":"paused","ignored":[[]],"updated_at":2})",
      R"({"recipient":"R","total_bytes":1,"status":"paused","kind":null,"updated_at":2})",
      R"({"recipient":"R","total_bytes":1,"status":"paused","title":"a","title":"a","updated_at":2})",
      R"({"recipient":"R","total_bytes":1,"status":"paused","updated_at":2}{})",
      R"({"recipient":"R","total_bytes":1,"status":"paused","updated_at":2}x)",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_saved_status_json(text));
  }
  EXPECT_TRUE(parse_saved_status_json(
      "{\"recipient\":\"R\",\"total_bytes\":18446744073709551615,\"status\":\"paused\","
      "\"updated_at\":2} \t\r\n"));
}

TEST(SavedStatus, FileIsMissingReadableOrAFailure) {
  testing::TempDir dir;
  const fs::path base_path = dir / "0b6c4d7e-1111-4222-8333-944455556666.sqlite";
  const fs::path file = dir / "0b6c4d7e-1111-4222-8333-944455556666.status.json";
  EXPECT_EQ(status_file_path(base_path), file);

  auto missing = read_saved_status(base_path);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
  auto missing_folder = read_saved_status(dir / "no folder" / "x.sqlite");
  ASSERT_TRUE(missing_folder);
  EXPECT_FALSE(missing_folder->has_value());

  ASSERT_TRUE(write_saved_status(base_path, minimal()));
  auto read = read_saved_status(base_path);
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ(**read, minimal());
  EXPECT_FALSE(fs::exists(dir / "0b6c4d7e-1111-4222-8333-944455556666.status.json.tmp"));

  testing::write_file(file, "{\"recipient\":");
  EXPECT_FALSE(read_saved_status(base_path));
  // A folder where the file should be cannot be read: a failure, not none.
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_FALSE(read_saved_status(base_path));
}

TEST(SavedStatus, OnlyFinalStatesAreForcedToDisk) {
  testing::TempDir dir;
  for (int i = 0; i <= static_cast<int>(UploadStatus::refused); ++i) {
    SavedStatus s = minimal();
    s.status = static_cast<UploadStatus>(i);
    SCOPED_TRACE(upload_status_text(s.status));
    const int before = file_faults::fsync_calls();
    ASSERT_TRUE(write_saved_status(dir / "x.sqlite", s));
    const bool synced = file_faults::fsync_calls() > before;
    EXPECT_EQ(synced, s.status == UploadStatus::received || s.status == UploadStatus::refused);
  }
}

TEST(SavedStatus, FailedWriteKeepsTheOldStatusReadable) {
  testing::TempDir dir;
  const fs::path base_path = dir / "x.sqlite";
  ASSERT_TRUE(write_saved_status(base_path, minimal()));
  SavedStatus received = minimal();
  received.status = UploadStatus::received;
  {
    file_faults::FailingRename failing(ENOSPC);
    EXPECT_FALSE(write_saved_status(base_path, received));
  }
  auto read = read_saved_status(base_path);
  ASSERT_TRUE(read && read->has_value());
  EXPECT_EQ(**read, minimal());
}

}  // namespace
}  // namespace orvanta::state
