// Uploads against the loopback reference service: a fresh upload to its
// arrival check, resuming, refusals, network waits and the refusals of the
// source scan.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>

#include "base/src/json.h"
#include "base/src/sqlite.h"
#include "platform/src/read_file.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/temp_dir.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/journal.h"
#include "uploader/src/engine/state_files.h"
#include "uploader/src/engine/upload/session_resolution.h"
#include "uploader/src/engine/upload/state_db.h"
#include "uploader/tests/engine/upload_harness.h"

namespace orvanta::engine::test {
namespace {

namespace fs = std::filesystem;
using orvanta::testing::DeliverySetup;
using orvanta::testing::Endpoint;
using orvanta::testing::Fault;
using orvanta::testing::Role;
using Strings = std::vector<std::string>;

constexpr std::uint64_t kFileCount = 9;   // the sample's 7 files and the two reels
constexpr std::uint64_t kPartCount = 11;  // one part each, reel1.mxf three

template <class Kind>
std::vector<Kind> events_of(const std::vector<TransferEvent>& events) {
  std::vector<Kind> found;
  for (const auto& event : events) {
    if (const auto* kind = event.get<Kind>()) found.push_back(*kind);
  }
  return found;
}

std::uint64_t source_bytes(const UploadHarness& h) {
  std::uint64_t total = 0;
  for (const auto& [path, size] : orvanta::testing::inventory_of(h.folder()).sizes) total += size;
  return total;
}

// Sets a file's modification time forward, keeping its bytes.
void touch(const fs::path& path) {
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
}

// ASSETMAP.xml, the first file of every manifest here, as the receiver's
// answers list it.
std::string asset_map_record(const std::string& id, std::uint64_t size, std::uint64_t part_size,
                             const std::string& state = "created") {
  return "{\"id\":\"" + id + "\",\"path\":\"ASSETMAP.xml\",\"size\":" + std::to_string(size) +
         ",\"part_size\":" + std::to_string(part_size) + ",\"state\":\"" + state + "\"}";
}

// A delivery record of the receiver's listing `files` (records joined by
// commas).
std::string delivery_listing(const std::string& files) {
  return "{\"distributor\":\"D\",\"state\":\"uploading\",\"files\":[" + files + "]}";
}

// The receiver's parts listing of the file `file` (a record) with `parts`
// (joined by commas).
std::string parts_listing(const std::string& file, const std::string& parts) {
  return "{\"file\":" + file + ",\"parts\":[" + parts + "]}";
}

TEST(UploadRun, FreshUploadEndsReceivedWithEveryStepJournaled) {
  UploadHarness h;
  auto result = h.run();
  ASSERT_TRUE(result) << result.error().full_text();

  EXPECT_EQ(h.service().delivery_state(h.delivery().delivery_id), "received");
  EXPECT_TRUE(h.assembled_matches_source());
  EXPECT_EQ(h.kinds(), (Strings{"SourceCheckStarted", "ScanProgress", "FactsReady",
                                "SourceHashProgress", "SourceCheckPassed", "InventoryReady",
                                "UploadProgress", "ArrivalCheckStarted", "DeliveryReceived"}));

  const auto scans = events_of<TransferEvent::ScanProgress>(h.events());
  ASSERT_EQ(scans.size(), kFileCount);
  EXPECT_EQ(scans.front().path, "ASSETMAP.xml");
  const auto facts = events_of<TransferEvent::FactsReady>(h.events());
  ASSERT_EQ(facts.size(), 1u);
  EXPECT_EQ(facts[0].facts.dcp_bytes, source_bytes(h));
  const auto ready = events_of<TransferEvent::InventoryReady>(h.events());
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0].file_count, kFileCount);
  EXPECT_EQ(ready[0].total_bytes, source_bytes(h));
  const auto progress = events_of<TransferEvent::UploadProgress>(h.events());
  const TransferEvent::UploadProgress& last = progress.back();
  EXPECT_EQ(last.completed_bytes, source_bytes(h));
  EXPECT_EQ(last.sent_bytes, source_bytes(h));
  EXPECT_EQ(last.completed_files, kFileCount);
  EXPECT_EQ(h.stored_puts(), kPartCount);
  // One row per accepted part, its ETag kept as storage sent it (quotes included).
  EXPECT_EQ(first_value(h.state(), "SELECT COUNT(*) FROM parts"), std::to_string(kPartCount));
  EXPECT_EQ(first_value(h.state(), "SELECT COUNT(*) FROM parts WHERE etag LIKE '\"%\"'"),
            std::to_string(kPartCount));

  Strings expected_rows = {"transfer.started", "source_check.started", "inventory.content_kinds",
                           "source_check.passed", "inventory.ready"};
  expected_rows.insert(expected_rows.end(), kFileCount, "file.uploaded");
  expected_rows.insert(expected_rows.end(), {"arrival_check.started", "delivery.received"});
  EXPECT_EQ(h.journal_codes(), expected_rows);

  EXPECT_TRUE(h.printed("Destination: Cinema Lumière\n"));
  EXPECT_TRUE(h.printed("Invitation for Distributor\n"));
  EXPECT_TRUE(h.printed("Uploaded reel1.mxf part 3/3 (1048576 bytes)\n"));
  EXPECT_TRUE(h.printed("Finalized reel1.mxf\n"));
  EXPECT_TRUE(h.printed("Waiting for destination verification of received files\n"));
  EXPECT_TRUE(h.printed("Delivery received and verified\n"));
}

TEST(UploadRun, TheUploadTokenStaysInItsPrivateSessionFile) {
  UploadHarness h;
  ASSERT_TRUE(h.run());
  const fs::path session = session_file_path(h.state());
  EXPECT_EQ(fs::status(session).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(h.state().parent_path()).permissions() & fs::perms::all,
            fs::perms::owner_all);
  const std::string token = h.delivery().upload_token;
  EXPECT_NE(orvanta::testing::read_file(session).find(token), std::string::npos);
  for (const auto& line : h.out_lines()) EXPECT_EQ(line.find(token), std::string::npos);
  for (const auto& row : h.service().journal_rows(h.delivery().delivery_id)) {
    EXPECT_EQ(row.message.find(token), std::string::npos);
    EXPECT_EQ(row.data_json.find(token), std::string::npos);
  }
}

// Removes the state database or journal `file` with its companions, so that
// something else can take its place.
void clear_database(const fs::path& file) {
  fs::remove(file);
  fs::remove(fs::path(file) += "-wal");
  fs::remove(fs::path(file) += "-shm");
}

// A damaged journal or state database (garbage, a foreign schema, a folder
// or a FIFO in its place) must not stop every run: each is set aside under a
// new name and the paused upload goes on to the end.
TEST(UploadRun, ADamagedJournalOrStateDatabaseIsSetAsideAndTheRunGoesOn) {
  using Where = fs::path (*)(const fs::path& state);
  const Where journal = [](const fs::path& state) { return journal_path(state); };
  const Where database = [](const fs::path& state) { return state; };
  struct Case {
    const char* name;
    Where file;
    std::function<void(const fs::path& file)> damage;
  };
  const auto folder = [](const fs::path& file) {
    clear_database(file);
    fs::create_directory(file);
    orvanta::testing::write_file(file / "inside", "kept");
  };
  const auto fifo = [](const fs::path& file) {
    clear_database(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  };
  const Case cases[] = {
      {"garbage journal", journal,
       [](const fs::path& file) { orvanta::testing::write_file(file, std::string(4096, 'x')); }},
      {"foreign state database", database,
       [](const fs::path& file) {
         clear_database(file);
         auto db = base::Database::open(file);
         ASSERT_TRUE(db);
         ASSERT_TRUE(db->execute("CREATE TABLE files (name TEXT);"));
       }},
      {"folder as journal", journal, folder},
      {"folder as state database", database, folder},
      {"FIFO as journal", journal, fifo},
      {"FIFO as state database", database, fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadHarness h;
    h.options().pause_after_parts = 6;
    ASSERT_TRUE(h.run());
    c.damage(c.file(h.state()));
    h.options().pause_after_parts.reset();
    auto result = h.run();
    ASSERT_TRUE(result) << result.error().full_text();
    EXPECT_TRUE(h.assembled_matches_source());
    EXPECT_TRUE(fs::exists(fs::symlink_status(fs::path(c.file(h.state())) += ".damaged")));
  }
}

// A journal or state database that is there but cannot be read (a link in
// its place, to a file the system fails to read or to a file outside the
// data folder) is never written over nor through: the run stops on a
// failure that says so, and the file and what it points to stay as they
// were.
TEST(UploadRun, AJournalOrStateDatabaseThatCannotBeReadStopsTheRunAndStays) {
  struct Case {
    const char* name;
    bool journal;
    bool outside;  // a link to an empty file outside, else to /proc/self/mem
  };
  const Case cases[] = {
      {"state database linked to a failing file", false, false},
      {"journal linked to a failing file", true, false},
      {"state database linked outside", false, true},
      {"journal linked outside", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadHarness h;
    orvanta::testing::TempDir elsewhere;
    const fs::path outside = elsewhere / "outside";
    orvanta::testing::write_file(outside, "");
    h.options().pause_after_parts = 6;
    ASSERT_TRUE(h.run());
    const fs::path file = c.journal ? journal_path(h.state()) : h.state();
    clear_database(file);
    fs::create_symlink(c.outside ? outside : fs::path("/proc/self/mem"), file);
    h.options().pause_after_parts.reset();
    auto result = h.run();
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is<platform::FileReadError>()) << result.error().full_text();
    EXPECT_EQ(platform::file_trouble(result.error()), platform::FileTrouble::unreadable);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(file) += ".damaged")));
    EXPECT_EQ(fs::file_size(outside), 0u);
  }
}

TEST(UploadRun, PausedAfterSomePartsThenRunAgainSendsOnlyTheMissingOnes) {
  UploadHarness h;
  h.options().pause_after_parts = 6;  // the four XML files, picture.mxf, reel1.mxf part 1
  ASSERT_TRUE(h.run());
  EXPECT_EQ(h.stored_puts(), 6u);
  EXPECT_EQ(kind_of(h.events().back()), "TransferPaused");
  EXPECT_TRUE(h.printed("Paused after 6 new parts; rerun the same command to resume\n"));
  EXPECT_EQ(h.service().delivery_state(h.delivery().delivery_id), "uploading");
  EXPECT_EQ(h.journal_codes().back(), "transfer.paused");

  h.options().pause_after_parts.reset();
  h.service().clear_requests();
  auto result = h.run();
  ASSERT_TRUE(result) << result.error().full_text();
  EXPECT_EQ(h.stored_puts(), kPartCount - 6);
  EXPECT_TRUE(h.printed("Already finalized: ASSETMAP.xml\n"));
  EXPECT_TRUE(h.printed("Resumed reel1.mxf part 1/3\n"));
  EXPECT_TRUE(h.assembled_matches_source());
  const TransferEvent::UploadProgress last =
      events_of<TransferEvent::UploadProgress>(h.events()).back();
  EXPECT_EQ(last.completed_bytes, source_bytes(h));
  const auto sizes = orvanta::testing::inventory_of(h.folder()).sizes;
  std::uint64_t resumed = 5 * kMiB;  // reel1.mxf part 1
  for (const char* path :
       {"ASSETMAP.xml", "CPL_fixture.xml", "PKL_1.xml", "VOLINDEX.xml", "picture.mxf"}) {
    resumed += sizes.at(path);
  }
  EXPECT_EQ(last.sent_bytes, source_bytes(h) - resumed);
}

TEST(UploadRun, SecondRunWithTheSameFilesSkipsTheHashing) {
  UploadHarness h;
  h.options().pause_after_parts = 1;
  ASSERT_TRUE(h.run());
  EXPECT_FALSE(events_of<TransferEvent::SourceHashProgress>(h.events()).empty());
  h.options().pause_after_parts = 2;
  ASSERT_TRUE(h.run());
  EXPECT_TRUE(events_of<TransferEvent::SourceHashProgress>(h.events()).empty());
  const Strings kinds = h.kinds();
  ASSERT_GE(kinds.size(), 4u);
  EXPECT_EQ(Strings(kinds.begin(), kinds.begin() + 4),
            (Strings{"SourceCheckStarted", "ScanProgress", "FactsReady", "SourceCheckPassed"}));

  // With the check turned off it is skipped, whatever was verified before.
  h.options().local_validation = false;
  ASSERT_TRUE(h.run());
  EXPECT_EQ(h.kinds()[2], "SourceCheckSkipped");
}

TEST(UploadRun, StorageRefusalsAreRetriedThreeTimes) {
  struct Case {
    unsigned refusals;
    bool succeeds;
    std::vector<bool> retrying;
    base::Milliseconds slept;
  };
  const Case cases[] = {
      {2, true, {true, true}, base::Milliseconds(6000)},
      {4, false, {true, true, true, false}, base::Milliseconds(14000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusals);
    UploadHarness h;
    h.service().add_fault(Endpoint::put_part, Fault::answer(403, "expired").times(c.refusals));
    auto result = h.run();
    std::vector<bool> retrying;
    for (const auto& refused : events_of<TransferEvent::PartRefused>(h.events())) {
      EXPECT_EQ(refused.path, "ASSETMAP.xml");
      EXPECT_EQ(refused.part, 1u);
      EXPECT_EQ(refused.http_status, 403);
      retrying.push_back(refused.retrying);
    }
    EXPECT_EQ(retrying, c.retrying);
    EXPECT_EQ(h.clock().total_slept(), c.slept);
    EXPECT_EQ(h.service().requests_to(Endpoint::sign_part).size() >= c.refusals, true);
    if (c.succeeds) {
      ASSERT_TRUE(result) << result.error().full_text();
      EXPECT_TRUE(h.assembled_matches_source());
    } else {
      ASSERT_FALSE(result);
      const auto* refusal = result.error().find<StorageRefusal>();
      ASSERT_NE(refusal, nullptr);
      EXPECT_EQ(result.error().text(), "Storage refused part 1 of ASSETMAP.xml (403)");
      const Strings codes = h.journal_codes();
      EXPECT_EQ(std::count(codes.begin(), codes.end(), "storage.refused"), 4);
      EXPECT_EQ(codes.back(), "transfer.error");
    }
  }
}

TEST(UploadRun, APauseDuringARefusalWaitEndsTheRunAsPaused) {
  UploadHarness h;
  h.service().add_fault(Endpoint::put_part, Fault::answer(403).times(1));
  h.clock().on_sleep([&](std::size_t) { h.pause() = true; });
  auto result = h.run();
  ASSERT_TRUE(result) << result.error().full_text();
  EXPECT_EQ(kind_of(h.events().back()), "TransferPaused");
  EXPECT_EQ(h.clock().sleeps().size(), 1u);
  const Strings codes = h.journal_codes();
  EXPECT_EQ(codes.back(), "storage.refused");
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "transfer.error"), 0);
}

TEST(UploadRun, StorageDownForAWhileIsWaitedOut) {
  UploadHarness h;
  h.service().refuse_connections(Role::storage);
  h.clock().on_sleep([&](std::size_t) {
    if (h.clock().total_slept() == base::Milliseconds(8000)) {
      ASSERT_TRUE(h.service().accept_connections(Role::storage));
    }
  });
  auto result = h.run();
  ASSERT_TRUE(result) << result.error().full_text();
  const auto waiting = events_of<TransferEvent::NetworkWaiting>(h.events());
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].retry_in_secs, 5u);
  EXPECT_EQ(waiting[0].waited_secs, 3u);
  EXPECT_EQ(waiting[0].issue, NetworkIssue::Unreachable);
  const auto restored = events_of<TransferEvent::NetworkRestored>(h.events());
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0].waited_secs, 8u);
  EXPECT_TRUE(h.printed("Network Unreachable; retrying in 5s (waiting for 3s)\n"));
  EXPECT_TRUE(h.printed("Network restored after 8s\n"));
  // Every try of the part asked for a freshly signed address.
  std::size_t signings_of_first_file = 0;
  for (const auto& request : h.service().requests_to(Endpoint::sign_part)) {
    if (request.path.ends_with("/parts/1/url")) ++signings_of_first_file;
  }
  EXPECT_GE(signings_of_first_file, 4u);
  EXPECT_TRUE(h.assembled_matches_source());
  const Strings codes = h.journal_codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), "network.waiting"), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), "network.restored"), codes.end());
}

TEST(UploadRun, AnExpiredSignedAddressIsSignedAgain) {
  UploadHarness h;
  h.service().set_url_lifetime(std::chrono::seconds(-60));
  h.clock().on_sleep([&](std::size_t) { h.service().set_url_lifetime(std::chrono::seconds(900)); });
  auto result = h.run();
  ASSERT_TRUE(result) << result.error().full_text();
  const auto refused = events_of<TransferEvent::PartRefused>(h.events());
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].http_status, 403);
  EXPECT_TRUE(refused[0].retrying);
  EXPECT_TRUE(h.assembled_matches_source());
}

TEST(UploadRun, ABusyReceiverIsWaitedOutOnTheManifest) {
  UploadHarness h;
  h.service().add_fault(Endpoint::manifest, Fault::answer(503, "busy").times(3));
  auto result = h.run();
  ASSERT_TRUE(result) << result.error().full_text();
  EXPECT_EQ(h.service().requests_to(Endpoint::manifest).size(), 4u);
  EXPECT_EQ(h.clock().total_slept(), base::Milliseconds(8000));
  EXPECT_EQ(events_of<TransferEvent::NetworkWaiting>(h.events()).size(), 1u);
  EXPECT_EQ(events_of<TransferEvent::NetworkRestored>(h.events()).size(), 1u);
}

TEST(UploadRun, ASourceFileChangedDuringTheTransferEndsTheRun) {
  UploadHarness h;
  const fs::path reel = h.folder() / "reel1.mxf";
  bool changed = false;
  auto result = h.run([&](const TransferEvent& event) {
    const auto* progress = event.get<TransferEvent::UploadProgress>();
    if (!changed && progress && progress->path == "reel1.mxf" &&
        progress->file_completed_bytes > 0) {
      std::fstream file(reel, std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(static_cast<std::streamoff>(10 * kMiB));
      file.write("changed", 7);
      file.close();
      touch(reel);
      changed = true;
    }
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "Source changed during transfer: reel1.mxf");
  EXPECT_EQ(h.journal_codes().back(), "transfer.error");
  EXPECT_EQ(h.service().journal_rows(h.delivery().delivery_id).back().message,
            "Source changed during transfer: reel1.mxf");
}

TEST(UploadRun, LaterRunsWorkFromTheFirstScan) {
  UploadHarness h;
  h.options().pause_after_parts = 1;
  ASSERT_TRUE(h.run());

  orvanta::testing::write_file(h.folder() / "notes.txt", "added later");
  ASSERT_TRUE(h.run());
  EXPECT_TRUE(h.printed("Ignored, not listed in the ASSETMAP (1): notes.txt\n"));
  const auto ignored = events_of<TransferEvent::InventoryIgnored>(h.events());
  ASSERT_EQ(ignored.size(), 1u);
  EXPECT_EQ(ignored[0].paths, Strings{"notes.txt"});

  touch(h.folder() / "sound.mxf");
  auto touched = h.run();
  ASSERT_FALSE(touched);
  EXPECT_EQ(touched.error().text(), "Source changed since the first scan: sound.mxf");

  fs::remove(h.folder() / "sound.mxf");
  auto missing = h.run();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "A file from the original source folder is missing");
}

TEST(UploadRun, TheScanRefusesWhatCannotBeUploaded) {
  struct Case {
    const char* name;
    std::function<void(UploadHarness&)> change;
    const char* message;
    const char* validation_detail;  // nullptr: no TransferEvent::ValidationFailed
  };
  const Case cases[] = {
      {"symbolic link",
       [](UploadHarness& h) {
         const fs::path target = h.folder().parent_path() / "elsewhere.mxf";
         fs::rename(h.folder() / "sound.mxf", target);
         fs::create_symlink(target, h.folder() / "sound.mxf");
       },
       "Symbolic links are not supported: {folder}/sound.mxf", nullptr},
      {"listed file missing", [](UploadHarness& h) { fs::remove(h.folder() / "reel2.mxf"); },
       "Fichier manquant : reel2.mxf", "Fichier manquant : reel2.mxf"},
      {"no ASSETMAP", [](UploadHarness& h) { fs::remove(h.folder() / "ASSETMAP.xml"); },
       "Aucun ASSETMAP ou ASSETMAP.xml trouvé.", "Aucun ASSETMAP ou ASSETMAP.xml trouvé."},
      {"size limit", [](UploadHarness& h) { h.options().max_dcp_bytes = source_bytes(h) - 1; },
       "dcp_too_large_for_kind", "dcp_too_large_for_kind"},
      {"wrong declared hash",
       [](UploadHarness& h) {
         orvanta::testing::replace_in_file(h.folder() / "reel2.mxf", "bbbb", "cccc");
       },
       nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UploadHarness h;
    c.change(h);
    auto result = h.run();
    ASSERT_FALSE(result);
    if (c.message) {
      // A message may name the file by its full path, in the folder of this case.
      std::string message = c.message;
      if (const auto at = message.find("{folder}"); at != std::string::npos) {
        message.replace(at, 8, h.folder().string());
      }
      EXPECT_EQ(result.error().text(), message);
    }
    const auto refused = events_of<TransferEvent::ValidationFailed>(h.events());
    if (c.validation_detail) {
      ASSERT_EQ(refused.size(), 1u);
      EXPECT_EQ(refused[0].detail, c.validation_detail);
      EXPECT_FALSE(refused[0].at_arrival);
    } else if (c.message) {
      EXPECT_TRUE(refused.empty());
    } else {
      ASSERT_EQ(refused.size(), 1u);
      EXPECT_TRUE(refused[0].detail.starts_with("DCP hash mismatch: reel2.mxf"))
          << refused[0].detail;
    }
    EXPECT_TRUE(h.service().requests_to(Endpoint::manifest).empty());
    // Nothing of the failed first scan stays: the next run reads the ASSETMAPs again.
    auto state = UploadState::open(h.state(), h.service().receiver_url(), h.delivery().delivery_id,
                                   folder_binding(fs::canonical(h.folder())));
    if (state) {
      EXPECT_TRUE(state->stored_paths()->empty());
    }
  }
}

TEST(UploadRun, TheSizeLimitLetsAnEqualTotalPass) {
  UploadHarness h;
  h.options().max_dcp_bytes = source_bytes(h);
  h.options().pause_after_parts = 1;
  EXPECT_TRUE(h.run());
}

// The source folder is bound once the receiver may hold something of the
// upload: from the moment its manifest goes out, unless the receiver's answer
// shows that it did not take the manifest (too large, not a manifest, or a
// conflict such as another manifest held) before the upload has begun,
// whichever run bound the folder. The upload has begun once a run asked for a
// part's address, a file's or the delivery's completion, or heard from the
// receiver that it holds a part or a finalized file. Until then another
// folder takes the first one's place, and is scanned, checked and sent from a
// clean start; from then on another folder is refused, and the first one is
// sent.
TEST(UploadRun, OnlyAManifestTheReceiverTookBindsTheFolder) {
  using Step = std::function<void(UploadHarness&)>;
  struct Case {
    const char* name;
    std::optional<std::uint64_t> receiver_limit;
    // The runs before the one from another folder, from the harness's folder.
    Step first_run;
    bool bound;
  };
  const auto refused_by_fault = [](Fault fault) {
    return [fault](UploadHarness& h) {
      h.service().add_fault(Endpoint::manifest, fault);
      ASSERT_FALSE(h.run());
      EXPECT_EQ(h.service().requests_to(Endpoint::manifest).size(), 1u);
    };
  };
  const Step paused_after_scan = [](UploadHarness& h) {
    ASSERT_TRUE(h.run([&](const TransferEvent& event) {
      if (event.get<TransferEvent::SourceCheckPassed>()) h.pause() = true;
    }));
    EXPECT_EQ(kind_of(h.events().back()), "TransferPaused");
    EXPECT_TRUE(h.service().requests_to(Endpoint::manifest).empty());
    h.pause() = false;
  };
  // Pauses while the requests to `endpoint` get no answer.
  const auto paused_unanswered = [](Endpoint endpoint) {
    return [endpoint](UploadHarness& h) {
      h.service().add_fault(endpoint, Fault::hang_up().times(100));
      ASSERT_TRUE(h.run([&](const TransferEvent& event) {
        if (event.get<TransferEvent::NetworkWaiting>()) h.pause() = true;
      }));
      EXPECT_EQ(kind_of(h.events().back()), "TransferPaused");
      EXPECT_FALSE(h.service().requests_to(endpoint).empty());
      h.service().clear_faults();
      h.pause() = false;
    };
  };
  // The state a program killed while its manifest was out (or after the
  // refusal came, before the folder was freed) leaves: the scan recorded and
  // the folder bound.
  const Step bound_then_killed = [paused_after_scan](UploadHarness& h) {
    paused_after_scan(h);
    const std::string folder = folder_binding(fs::canonical(h.folder()));
    auto state =
        UploadState::open(h.state(), h.service().receiver_url(), h.delivery().delivery_id, folder);
    ASSERT_TRUE(state) << state.error().full_text();
    ASSERT_TRUE(state->bind_folder(folder));
  };
  // An earlier run ended with the folder bound and nothing of the upload
  // sent; then the manifest sent again is refused as `code`: too large by the
  // receiver's own size check, else by a fault answering `status`. The
  // refusal is reported as ever, and nobody hears of it while the folder is
  // still bound.
  const auto ended_then_refused = [](Step ended, std::string code, int status = 400) {
    return [ended, code, status](UploadHarness& h) {
      ended(h);
      if (::testing::Test::HasFatalFailure()) return;
      ASSERT_EQ(first_value(h.state(), "SELECT value FROM config WHERE key = 'folder'"),
                folder_binding(fs::canonical(h.folder())));
      const bool own_check = code == "dcp_too_large_for_kind";
      if (!own_check) h.service().add_fault(Endpoint::manifest, Fault::answer(status, code));
      const std::size_t manifests = h.service().requests_to(Endpoint::manifest).size();
      std::optional<std::string> bound_when_told;
      auto refused = h.run([&](const TransferEvent& event) {
        if (event.get<TransferEvent::ValidationFailed>()) {
          bound_when_told = first_value(h.state(), "SELECT value FROM config WHERE key = 'folder'");
        }
      });
      ASSERT_FALSE(refused);
      EXPECT_EQ(http_error_detail(refused.error()), code);
      EXPECT_EQ(h.service().requests_to(Endpoint::manifest).size(), manifests + 1);
      const auto told = events_of<TransferEvent::ValidationFailed>(h.events());
      ASSERT_EQ(told.size(), own_check ? 1u : 0u);
      if (own_check) {
        EXPECT_EQ(told[0].detail, code);
        EXPECT_FALSE(told[0].at_arrival);
        EXPECT_EQ(bound_when_told, "");
      }
    };
  };
  // The upload begun by `begin`, then the manifest sent again is refused: the
  // receiver may hold what the earlier run sent.
  const auto begun_then_refused = [](Step begin, Fault fault) {
    return [begin, fault](UploadHarness& h) {
      begin(h);
      if (::testing::Test::HasFatalFailure()) return;
      h.service().add_fault(Endpoint::manifest, fault);
      h.options().pause_after_parts.reset();
      ASSERT_FALSE(h.run());
      EXPECT_EQ(h.service().requests_to(Endpoint::manifest).size(), 2u);
    };
  };
  // Six of the eight parts stored.
  const Step six_parts_stored = [](UploadHarness& h) {
    h.options().pause_after_parts = 6;
    ASSERT_TRUE(h.run());
    EXPECT_EQ(h.stored_puts(), 6u);
  };
  const Step address_asked = paused_unanswered(Endpoint::sign_part);
  // An empty file, the first of the manifest, whose completion gets no
  // answer: no part's address was asked before it.
  const Step empty_file_completion_asked = [paused_unanswered](UploadHarness& h) {
    orvanta::testing::DcpPackage dcp = h.dcp();
    dcp.add("0_empty.mxf", "");
    dcp.write(h.folder());
    paused_unanswered(Endpoint::complete_file)(h);
    EXPECT_TRUE(h.service().requests_to(Endpoint::sign_part).empty());
  };
  // The manifest answered with no file to send, and the delivery's completion
  // unanswered.
  const Step delivery_completion_asked = [paused_unanswered](UploadHarness& h) {
    h.service().add_fault(Endpoint::manifest, Fault::answer_body(200, delivery_listing("")));
    paused_unanswered(Endpoint::complete_delivery)(h);
  };
  // `answer` (given ASSETMAP.xml's size) at `endpoint` says what the receiver
  // holds of ASSETMAP.xml, the first file; the run pauses once it counted that
  // file, before it asked anything of it.
  const auto paused_once_told = [](Endpoint endpoint,
                                   std::function<std::string(std::uint64_t size)> answer) {
    return [endpoint, answer](UploadHarness& h) {
      const std::uint64_t size =
          orvanta::testing::inventory_of(h.folder()).sizes.at("ASSETMAP.xml");
      h.service().add_fault(endpoint, Fault::answer_body(200, answer(size)));
      ASSERT_TRUE(h.run([&](const TransferEvent& event) {
        if (event.get<TransferEvent::UploadProgress>()) h.pause() = true;
      }));
      EXPECT_EQ(kind_of(h.events().back()), "TransferPaused");
      for (Endpoint asked :
           {Endpoint::sign_part, Endpoint::complete_file, Endpoint::complete_delivery}) {
        EXPECT_TRUE(h.service().requests_to(asked).empty()) << endpoint_name(asked);
      }
      h.pause() = false;
    };
  };
  const Step finalized_in_delivery = paused_once_told(Endpoint::manifest, [](std::uint64_t size) {
    return delivery_listing(asset_map_record("file-1", size, 5 * kMiB, "uploaded"));
  });
  const Step part_listed = paused_once_told(Endpoint::list_parts, [](std::uint64_t size) {
    return parts_listing(asset_map_record("file-1", size, 5 * kMiB),
                         "{\"number\":1,\"size\":" + std::to_string(size) + ",\"etag\":\"x\"}");
  });
  const Step finalized_in_parts = paused_once_told(Endpoint::list_parts, [](std::uint64_t size) {
    return parts_listing(asset_map_record("file-1", size, 5 * kMiB, "uploaded"), "");
  });
  const Step ended_with_500 = refused_by_fault(Fault::answer(500));
  const Step ended_unanswered = paused_unanswered(Endpoint::manifest);
  const Fault too_large = Fault::answer(422, "dcp_too_large_for_kind");
  const Fault no_manifest = Fault::answer(400, "invalid_manifest");
  const Fault another_held = Fault::answer(409, "manifest_mismatch");
  const Case cases[] = {
      {"manifest refused as too large", 2 * kMiB,
       [](UploadHarness& h) {
         // Nobody hears of the refusal while the folder is still bound.
         std::optional<std::string> bound_when_told;
         ASSERT_FALSE(h.run([&](const TransferEvent& event) {
           if (event.get<TransferEvent::ValidationFailed>()) {
             bound_when_told =
                 first_value(h.state(), "SELECT value FROM config WHERE key = 'folder'");
           }
         }));
         const auto refused = events_of<TransferEvent::ValidationFailed>(h.events());
         ASSERT_EQ(refused.size(), 1u);
         EXPECT_EQ(refused[0].detail, "dcp_too_large_for_kind");
         EXPECT_EQ(bound_when_told, "");
       },
       false},
      {"a 500 at the manifest, then refused as too large", 2 * kMiB,
       ended_then_refused(ended_with_500, "dcp_too_large_for_kind"), false},
      {"a 500 at the manifest, then refused as no manifest", std::nullopt,
       ended_then_refused(ended_with_500, "invalid_manifest"), false},
      {"no answer at the manifest and a pause, then refused as too large", 2 * kMiB,
       ended_then_refused(ended_unanswered, "dcp_too_large_for_kind"), false},
      {"no answer at the manifest and a pause, then refused as no manifest", std::nullopt,
       ended_then_refused(ended_unanswered, "invalid_manifest"), false},
      {"bound, then killed, then refused as too large", 2 * kMiB,
       ended_then_refused(bound_then_killed, "dcp_too_large_for_kind"), false},
      {"bound, then killed, then refused as no manifest", std::nullopt,
       ended_then_refused(bound_then_killed, "invalid_manifest"), false},
      {"bound, then killed, then refused as another than the one held", std::nullopt,
       ended_then_refused(bound_then_killed, "manifest_mismatch", 409), false},
      {"parts stored, then the manifest refused as too large", std::nullopt,
       begun_then_refused(six_parts_stored, too_large), true},
      {"parts stored, then the manifest refused as no manifest", std::nullopt,
       begun_then_refused(six_parts_stored, no_manifest), true},
      {"a part's address asked, then the manifest refused as too large", std::nullopt,
       begun_then_refused(address_asked, too_large), true},
      {"a part's address asked, then the manifest refused as no manifest", std::nullopt,
       begun_then_refused(address_asked, no_manifest), true},
      {"parts stored, then the manifest refused as another than the one held", std::nullopt,
       begun_then_refused(six_parts_stored, another_held), true},
      {"a part's address asked, then the manifest refused as another than the one held",
       std::nullopt, begun_then_refused(address_asked, another_held), true},
      {"an empty file's completion asked, then the manifest refused as another than the one held",
       std::nullopt, begun_then_refused(empty_file_completion_asked, another_held), true},
      {"the delivery's completion asked, then the manifest refused as another than the one held",
       std::nullopt, begun_then_refused(delivery_completion_asked, another_held), true},
      {"a file finalized in the delivery's listing, then the manifest refused as another than "
       "the one held",
       std::nullopt, begun_then_refused(finalized_in_delivery, another_held), true},
      {"a part in a file's parts listing, then the manifest refused as another than the one held",
       std::nullopt, begun_then_refused(part_listed, another_held), true},
      {"a file finalized in its parts listing, then the manifest refused as another than the "
       "one held",
       std::nullopt, begun_then_refused(finalized_in_parts, another_held), true},
      {"manifest refused as another than the one the receiver holds", std::nullopt,
       refused_by_fault(another_held), false},
      {"manifest refused as the delivery is no longer open", std::nullopt,
       refused_by_fault(Fault::answer(409, "delivery_not_open")), false},
      {"paused after the scan, before the manifest", std::nullopt, paused_after_scan, false},
      {"manifest taken, its answer cut short", std::nullopt,
       [](UploadHarness& h) {
         h.service().add_fault(Endpoint::manifest, Fault::cut_answer(10));
         ASSERT_FALSE(h.run());
         EXPECT_EQ(h.service().delivery_state(h.delivery().delivery_id), "uploading");
         EXPECT_TRUE(events_of<TransferEvent::InventoryReady>(h.events()).empty());
       },
       true},
      {"manifest sent, no answer, paused while waiting for one", std::nullopt, ended_unanswered,
       true},
      {"the service failed on the manifest", std::nullopt, ended_with_500, true},
      {"paused once the manifest was taken", std::nullopt,
       [](UploadHarness& h) {
         h.options().pause_after_parts = 0;
         ASSERT_TRUE(h.run());
         EXPECT_EQ(h.stored_puts(), 0u);
       },
       true},
      {"paused after a stored part", std::nullopt,
       [](UploadHarness& h) {
         h.options().pause_after_parts = 1;
         ASSERT_TRUE(h.run());
         EXPECT_EQ(h.stored_puts(), 1u);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeliverySetup setup;
    setup.max_dcp_bytes = c.receiver_limit;
    orvanta::testing::DcpPackage large = orvanta::testing::sample_dcp();
    large.add_sized("reel1.mxf", 3 * kMiB, 'a');
    UploadHarness h(setup, large);
    c.first_run(h);
    if (::testing::Test::HasFatalFailure()) return;
    orvanta::testing::TempDir other;
    const fs::path small = other / "Small DCP";
    orvanta::testing::sample_dcp().write(small);
    const std::string began_from = folder_binding(fs::canonical(h.folder()));
    EXPECT_EQ(UploadState::refusing_folder(h.state(), small).value(),
              c.bound ? std::optional<std::string>(began_from) : std::nullopt);

    h.options().folder = small;
    h.options().pause_after_parts.reset();
    auto second = h.run();
    fs::path sent = small;
    if (c.bound) {
      ASSERT_FALSE(second);
      EXPECT_EQ(second.error().text(),
                "State belongs to a different folder; use a separate state file");
      h.options().folder = h.folder();
      second = h.run();
      sent = h.folder();
    }
    ASSERT_TRUE(second) << second.error().full_text();
    EXPECT_EQ(kind_of(h.events().back()), "DeliveryReceived");
    EXPECT_EQ(h.service().delivery_state(h.delivery().delivery_id), "received");
    EXPECT_TRUE(h.assembled_matches(sent));
    EXPECT_EQ(first_value(h.state(), "SELECT value FROM config WHERE key = 'folder'"),
              folder_binding(fs::canonical(sent)));
  }
}

// The receiver took the first folder's manifest but its answer was lost, and
// the same manifest, sent again, was refused once, which freed the folder.
// Another folder's manifest is then answered with a conflict, the receiver
// holding the first one's: it took nothing of the other folder, which is
// freed as well, and the first folder is sent byte for byte once the
// receiver takes its manifest again.
TEST(UploadRun, AFolderWhoseManifestMeetsAnotherHeldIsFreed) {
  struct Case {
    const char* name;
    Fault refused_once;
  };
  const Case cases[] = {
      {"the first refused once as no manifest", Fault::answer(400, "invalid_manifest")},
      {"the first refused once as too large", Fault::answer(422, "dcp_too_large_for_kind")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    orvanta::testing::DcpPackage large = orvanta::testing::sample_dcp();
    large.add_sized("reel1.mxf", 3 * kMiB, 'a');
    UploadHarness h({}, large);
    const auto bound = [&] {
      return first_value(h.state(), "SELECT value FROM config WHERE key = 'folder'");
    };
    h.service().add_fault(Endpoint::manifest, Fault::cut_answer(10));
    ASSERT_FALSE(h.run());
    ASSERT_EQ(h.service().delivery_state(h.delivery().delivery_id), "uploading");
    h.service().add_fault(Endpoint::manifest, c.refused_once);
    ASSERT_FALSE(h.run());
    ASSERT_EQ(bound(), "");

    orvanta::testing::TempDir other;
    const fs::path small = other / "Small DCP";
    orvanta::testing::sample_dcp().write(small);
    h.options().folder = small;
    auto conflict = h.run();
    ASSERT_FALSE(conflict);
    const auto* answer = conflict.error().find<HttpError>();
    ASSERT_NE(answer, nullptr) << conflict.error().full_text();
    EXPECT_EQ(answer->status, 409);
    EXPECT_EQ(answer->code, "manifest_mismatch");
    EXPECT_EQ(bound(), "");
    EXPECT_EQ(UploadState::refusing_folder(h.state(), h.folder()).value(), std::nullopt);

    h.options().folder = h.folder();
    auto sent = h.run();
    ASSERT_TRUE(sent) << sent.error().full_text();
    EXPECT_EQ(kind_of(h.events().back()), "DeliveryReceived");
    EXPECT_TRUE(h.assembled_matches_source());
    EXPECT_EQ(bound(), folder_binding(fs::canonical(h.folder())));
  }
}

TEST(UploadRun, AnAlreadyReceivedDeliveryIsNotSentAgain) {
  UploadHarness h;
  ASSERT_TRUE(h.run());
  h.service().clear_requests();
  auto result = h.run();
  ASSERT_TRUE(result) << result.error().full_text();
  EXPECT_EQ(h.kinds(), Strings{"DeliveryReceived"});
  EXPECT_TRUE(h.printed("Delivery already received and verified\n"));
  EXPECT_TRUE(h.service().requests_to(Endpoint::manifest).empty());
}

TEST(UploadRun, ADeliveryBeingVerifiedGoesStraightToTheArrivalCheck) {
  DeliverySetup setup;
  setup.verifying_reads = 3;
  UploadHarness h(setup);
  ASSERT_TRUE(h.run([&](const TransferEvent& event) {
    if (event.get<TransferEvent::ArrivalCheckStarted>()) h.pause() = true;
  }));
  EXPECT_EQ(kind_of(h.events().back()), "TransferPaused");
  EXPECT_EQ(h.service().delivery_state(h.delivery().delivery_id), "verifying");

  h.pause() = false;
  auto result = h.run();
  ASSERT_TRUE(result) << result.error().full_text();
  EXPECT_EQ(h.kinds(), (Strings{"ArrivalCheckStarted", "DeliveryReceived"}));
  const auto checks = events_of<TransferEvent::ArrivalCheckStarted>(h.events());
  ASSERT_GE(checks.size(), 2u);
  EXPECT_EQ(checks[0].verified_bytes, 0u);
  EXPECT_EQ(checks[0].total, 0u);
  EXPECT_EQ(checks.back().total, source_bytes(h));
  EXPECT_TRUE(events_of<TransferEvent::ScanProgress>(h.events()).empty());
}

TEST(UploadRun, AFailedArrivalCheckIsReported) {
  auto dcp = multi_part_dcp();
  dcp.assets.back().declared_hash = orvanta::testing::sha1_base64("other bytes");
  UploadHarness h({}, dcp);
  h.options().local_validation = false;
  auto result = h.run();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().text().starts_with("Destination DCP validation failed: "))
      << result.error().text();
  const auto refused = events_of<TransferEvent::ValidationFailed>(h.events());
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_TRUE(refused[0].at_arrival);
  EXPECT_EQ(h.service().delivery_state(h.delivery().delivery_id), "failed");

  auto again = h.run();
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().text().starts_with("Delivery failed: ")) << again.error().text();
}

TEST(UploadRun, TheArrivalCheckFollowsTheReceiversWord) {
  using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  struct Case {
    const char* name;
    Strings polls;        // the delivery's state and figures at each poll
    Pairs reported;       // ArrivalCheckStarted (verified, total), in order
    const char* message;  // nullptr: received
    base::Milliseconds slept;
    bool validation_failed = false;  // a ValidationFailed at arrival came first
  };
  const auto record = [](const std::string& members) {
    return "{\"distributor\":\"D\",\"files\":[]," + members + "}";
  };
  const std::string passed = "\"verification\":{\"level\":2,\"status\":\"passed\"}";
  const Case cases[] = {
      {"figures change, repeat, then vanish",
       {record("\"state\":\"verifying\",\"verified_bytes\":150,\"verify_total_bytes\":100"),
        record("\"state\":\"verifying\",\"verified_bytes\":150,\"verify_total_bytes\":100"),
        record("\"state\":\"verifying\",\"verified_bytes\":7"),
        record("\"state\":\"received\"," + passed)},
       {{0, 0}, {100, 100}, {0, 0}},
       nullptr,
       base::Milliseconds(6000)},
      {"another state",
       {record("\"state\":\"verifying\""), record("\"state\":\"uploading\",\"error\":\"oops\"")},
       {{0, 0}},
       "Delivery is uploading: oops",
       base::Milliseconds(2000)},
      {"received at level 1",
       {record("\"state\":\"received\",\"verification\":{\"level\":1,\"status\":\"passed\"}")},
       {{0, 0}},
       "Destination has not confirmed DCP hash validation; this delivery needs a new validation",
       base::Milliseconds(0)},
      {"failed without a reason",
       {record("\"state\":\"failed\"")},
       {{0, 0}},
       "Destination DCP validation failed: ",
       base::Milliseconds(0),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UploadHarness h;
    // The first read finds the delivery being verified: no scan, straight to the check.
    h.service().add_fault(Endpoint::delivery,
                          Fault::answer_body(200, record("\"state\":\"verifying\"")));
    for (const auto& poll : c.polls) {
      h.service().add_fault(Endpoint::delivery, Fault::answer_body(200, poll));
    }
    auto result = h.run();
    Pairs reported;
    for (const auto& check : events_of<TransferEvent::ArrivalCheckStarted>(h.events())) {
      reported.emplace_back(check.verified_bytes, check.total);
    }
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(h.clock().total_slept(), c.slept);
    if (c.message == nullptr) {
      ASSERT_TRUE(result) << result.error().full_text();
      EXPECT_EQ(kind_of(h.events().back()), "DeliveryReceived");
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().text(), c.message);
    }
    const auto refused = events_of<TransferEvent::ValidationFailed>(h.events());
    ASSERT_EQ(refused.size(), c.validation_failed ? 1u : 0u);
    if (c.validation_failed) {
      EXPECT_EQ(refused[0].detail, "");
      EXPECT_TRUE(refused[0].at_arrival);
    }
  }
}

}  // namespace
}  // namespace orvanta::engine::test

namespace orvanta::engine::test {
namespace {

TEST(UploadRun, AnswersThatDoNotMatchTheUploadEndIt) {
  struct Case {
    const char* name;
    std::uint64_t part_size;
    Endpoint endpoint;
    std::function<std::string(std::uint64_t asset_map_size)> body;  // 200 answer; empty: none
    const char* message;
  };
  const std::uint64_t mib5 = 5 * kMiB;
  const Case cases[] = {
      {"part size below 5 MiB",
       mib5 - 1,
       Endpoint::unknown,
       {},
       "Unsupported part size from receiver"},
      {"part size above 256 MiB",
       256 * kMiB + 1,
       Endpoint::unknown,
       {},
       "Unsupported part size from receiver"},
      {"unknown file", mib5, Endpoint::manifest,
       [](std::uint64_t) {
         return delivery_listing(
             "{\"id\":\"f\",\"path\":\"other.mxf\",\"size\":1,\"part_size\":5242880,"
             "\"state\":\"created\"}");
       },
       "Unexpected server file"},
      {"other size", mib5, Endpoint::manifest,
       [](std::uint64_t size) {
         return delivery_listing(asset_map_record("file-1", size + 1, 5 * kMiB));
       },
       "Receiver manifest differs from the selected source"},
      {"parts of another file", mib5, Endpoint::list_parts,
       [](std::uint64_t size) {
         return parts_listing(asset_map_record("file-2", size, 5 * kMiB), "");
       },
       "Receiver returned parts for a different file"},
      {"stored part of another size", mib5, Endpoint::list_parts,
       [](std::uint64_t size) {
         return parts_listing(asset_map_record("file-1", size, 5 * kMiB),
                              "{\"number\":1,\"size\":1,\"etag\":\"x\"}");
       },
       "Remote part has an unexpected size"},
      {"address that is not https", mib5, Endpoint::sign_part,
       [](std::uint64_t) { return std::string("{\"url\":\"ftp://127.0.0.1/x\",\"headers\":{}}"); },
       "Receiver supplied a non-HTTPS upload URL"},
      {"address that does not parse", mib5, Endpoint::sign_part,
       [](std::uint64_t) { return std::string("{\"url\":\"not a url\",\"headers\":{}}"); },
       "Invalid upload URL"},
      {"header that is not allowed", mib5, Endpoint::sign_part,
       [](std::uint64_t) {
         return std::string(
             "{\"url\":\"http://127.0.0.1:1/x\",\"headers\":{\"x-amz-acl\":\"private\"}}");
       },
       "Receiver supplied an unsupported upload header"},
      {"length other than the part's", mib5, Endpoint::sign_part,
       [](std::uint64_t) {
         return std::string(
             "{\"url\":\"http://127.0.0.1:1/x\",\"headers\":{\"Content-Length\":\"10\"}}");
       },
       "Invalid receiver response"},
      {"storage answer without ETag", mib5, Endpoint::put_part,
       [](std::uint64_t) { return std::string("{}"); }, "Storage response is missing ETag"},
      // Ended as soon as it passes the buffered answers' limit, never held whole.
      {"answer past its size limit", mib5, Endpoint::manifest,
       [](std::uint64_t) { return std::string(9 * kMiB, ' ') + "{}"; },
       "Invalid receiver response"},
      {"answer that is not a record", mib5, Endpoint::manifest,
       [](std::uint64_t) { return std::string("[]"); }, "Invalid receiver response"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeliverySetup setup;
    setup.part_size = c.part_size;
    UploadHarness h(setup);
    const std::uint64_t size = orvanta::testing::inventory_of(h.folder()).sizes.at("ASSETMAP.xml");
    if (c.body) h.service().add_fault(c.endpoint, Fault::answer_body(200, c.body(size)));
    auto result = h.run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), c.message);
    EXPECT_EQ(h.stored_puts(), 0u);
  }
}

}  // namespace
}  // namespace orvanta::engine::test
