#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/src/clock.h"
#include "download_test_support.h"
#include "uploader/src/engine/download/session.h"
#include "uploader/src/engine/download/state_db.h"
#include "uploader/src/engine/errors.h"
#include "platform/src/read_file.h"
#include "testing/src/temp_dir.h"
#include "testing/src/wait_until.h"

namespace orvanta::engine::download_test {
namespace {

namespace fs = std::filesystem;
namespace ev = download_events;
using testing::Endpoint;
using testing::Fault;

std::vector<std::string> partial_files(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().string().ends_with(".orvanta-part")) found.push_back(it->path().filename());
  }
  return found;
}

template <class Kind>
std::size_t count_of(const std::vector<DownloadRunEvent>& events) {
  return static_cast<std::size_t>(std::count_if(
      events.begin(), events.end(), [](const auto& e) { return std::holds_alternative<Kind>(e); }));
}

std::string failure_text(const base::Result<void>& result) {
  return result ? std::string() : result.error().full_text();
}

TEST(DownloadRun, FreshDownloadIsIdenticalVerifiedCompletedAndJournaled) {
  ShareFixture share;
  ASSERT_TRUE(share.run()) << failure_text(share.run());
  share.expect_identical_copy();
  EXPECT_TRUE(partial_files(share.destination()).empty());
  EXPECT_EQ(share.service().download_completions("download-1"), 1u);

  // The big file comes in three ranges, each announced by a Progress.
  EXPECT_EQ(
      share.ranges_of(kBig),
      (std::vector<std::string>{"bytes=0-262143", "bytes=262144-524287", "bytes=524288-716799"}));
  ASSERT_FALSE(share.events().empty());
  EXPECT_TRUE(std::holds_alternative<ev::Completed>(share.events().back()));
  const std::size_t file_count = share.files().size();
  EXPECT_EQ(count_of<ev::FileDownloaded>(share.events()), file_count);

  // The journal that reached the receiver.
  std::vector<std::string> expected = {"download.started"};
  expected.insert(expected.end(), file_count, "file.downloaded");
  expected.push_back("dcp_check.started");
  expected.push_back("download.completed");
  EXPECT_EQ(share.journal_codes(), expected);
  const auto session = share.service().download_sessions("download-1").back();
  const auto rows = share.service().journal_rows(session);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().data_json,
            R"({"file_count":)" + std::to_string(file_count) +
                R"(,"platform":"linux/x86_64","resumed":false,"total_bytes":)" +
                std::to_string([&] {
                  std::uint64_t total = 0;
                  for (const auto& f : share.files()) total += f.size;
                  return total;
                }()) +
                "}");

  // The session file holds the token: private file in a private folder.
  const fs::path session_file = session_file_path(share.options().state_path);
  struct stat info {};
  ASSERT_EQ(::stat(session_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(session_file.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A second run finds everything done and verified: it only completes again.
  share.service().clear_requests();
  ASSERT_TRUE(share.run());
  EXPECT_TRUE(share.service().requests_to(Endpoint::get_file).empty());
  EXPECT_EQ(share.service().download_completions("download-1"), 2u);
}

TEST(DownloadRun, StorageMisbehaviourIsRetriedOrRefused) {
  struct Case {
    std::string name;
    Fault fault;
    std::string failure;                  // empty: the download completes
    std::vector<std::string> big_ranges;  // empty: not checked
  };
  const std::string first = "bytes=0-262143";
  const std::vector<Case> cases = {
      {"body cut in the middle of a range",
       Fault::cut_answer(100 * 1024),
       "",
       {first, "bytes=102400-262143", "bytes=262144-524287", "bytes=524288-716799"}},
      {"signed address refused three times", Fault::answer(403).times(3), "", {}},
      {"not found once", Fault::answer(404), "", {}},
      {"storage busy", Fault::answer(503).times(2), "", {}},
      {"whole file for the first range",
       Fault::whole_file(),
       "",
       {first, "bytes=262144-524287", "bytes=524288-716799"}},
      {"four refusals in a row",
       Fault::answer(403).times(4),
       "The storage refused reel/big.mxf (403)",
       {}},
      {"not found twice",
       Fault::answer(404).times(2),
       "The storage refused reel/big.mxf (404)",
       {}},
      {"server error", Fault::answer(500), "The storage refused reel/big.mxf (500)", {}},
      {"wrong Content-Range", Fault::wrong_range(), "The storage answered a different range", {}},
      {"whole file for a later range",
       Fault::whole_file().times(2),
       "The storage does not support ranges",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShareFixture share;
    Fault fault = c.fault;
    share.service().add_fault(Endpoint::get_file, fault.on_path(share.storage_path(kBig)));
    auto result = share.run();
    EXPECT_EQ(failure_text(result), c.failure);
    if (c.failure.empty()) {
      share.expect_identical_copy();
    }
    if (!c.big_ranges.empty()) {
      EXPECT_EQ(share.ranges_of(kBig), c.big_ranges);
    }
  }
}

TEST(DownloadRun, LongStorageOutageIsAnnouncedAndJournaledOnce) {
  ShareFixture share;
  share.service().add_fault(Endpoint::get_file,
                            Fault::answer(503).times(4).on_path(share.storage_path(kBig)));
  ASSERT_TRUE(share.run());
  share.expect_identical_copy();
  // The first two waits are silent; the third and fourth are announced.
  std::vector<ev::NetworkWaiting> waits;
  for (const auto& e : share.events()) {
    if (const auto* w = std::get_if<ev::NetworkWaiting>(&e)) waits.push_back(*w);
  }
  EXPECT_EQ(waits, (std::vector<ev::NetworkWaiting>{{5, 3, NetworkIssue::Unreachable},
                                                    {10, 8, NetworkIssue::Unreachable}}));
  ASSERT_EQ(count_of<ev::NetworkRestored>(share.events()), 1u);
  const auto codes = share.journal_codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "network.waiting"), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "network.restored"), 1);
  EXPECT_EQ(share.clock().total_slept(), std::chrono::seconds(18));
}

TEST(DownloadRun, ExpiredSignedAddressIsReplaced) {
  ShareFixture share;
  bool expired = false;
  share.on_event = [&](const DownloadRunEvent& e) {
    // After the first stored range, the storage's time moves past the
    // address's expiry while the client's clock stays.
    const auto* progress = std::get_if<ev::Progress>(&e);
    if (!expired && progress && progress->path == kBig && progress->file_bytes_done == kRange) {
      share.service().advance_clock(std::chrono::hours(2));
      expired = true;
    }
  };
  const auto before = share.service().requests_to(Endpoint::file_url).size();
  ASSERT_TRUE(share.run()) << "run failed";
  share.expect_identical_copy();
  const auto refused = share.service().requests_to(Endpoint::get_file);
  EXPECT_EQ(
      std::count_if(refused.begin(), refused.end(), [](const auto& r) { return r.status == 403; }),
      1);
  EXPECT_EQ(share.service().requests_to(Endpoint::file_url).size() - before,
            share.files().size() + 1);
}

TEST(DownloadRun, SignedAddressIsReusedUntilAMinuteBeforeItsExpiry) {
  struct Case {
    std::string name;
    std::int64_t lifetime_secs;  // of the service's addresses
    bool earliest_expiry;        // the first address of the big file expires at the smallest time
    std::size_t big_url_requests;
  };
  const std::vector<Case> cases = {
      {"61 s left: reused for every range", 61, false, 1},
      {"58 s left: a new one for every range", 58, false, 3},
      {"expiry at the smallest time: replaced at the next try", 900, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShareFixture share;
    // The client's clock reads the service's time, and neither moves while
    // the run lasts.
    share.service().stop_clock();
    share.clock().advance(
        std::chrono::seconds(share.service().now() - base::unix_seconds(share.clock().now())));
    share.service().set_url_lifetime(std::chrono::seconds(c.lifetime_secs));
    const std::string big_id = share.file_id(kBig);
    if (c.earliest_expiry) {
      // The address itself is refused by the storage's busy answer first, so
      // the next try looks at the cached expiry.
      share.service().add_fault(
          Endpoint::file_url,
          Fault::answer_body(200, R"({"url":")" + share.service().storage_url() +
                                      "/files/download-1/" + big_id +
                                      R"(","expires_at":-9223372036854775808})")
              .on_path("/files/" + big_id + "/"));
      share.service().add_fault(Endpoint::get_file,
                                Fault::answer(503).on_path(share.storage_path(kBig)));
    }
    ASSERT_TRUE(share.run()) << "run failed";
    share.expect_identical_copy();
    const auto urls = share.service().requests_to(Endpoint::file_url);
    EXPECT_EQ(std::count_if(
                  urls.begin(), urls.end(),
                  [&](const auto& r) { return r.path.find("/" + big_id + "/") != r.path.npos; }),
              static_cast<std::ptrdiff_t>(c.big_url_requests));
  }
}

TEST(DownloadRun, ChecksumMismatchIsFetchedOnceMore) {
  ShareFixture share;
  share.corrupt_source(kBig);
  share.on_event = [&](const DownloadRunEvent& e) {
    if (std::holds_alternative<ev::ChecksumRetry>(e)) share.restore_source(kBig);
  };
  ASSERT_TRUE(share.run());
  share.expect_identical_copy();
  EXPECT_EQ(count_of<ev::ChecksumRetry>(share.events()), 1u);
  const auto codes = share.journal_codes();
  const auto retry = std::find(codes.begin(), codes.end(), "file.checksum_retry");
  ASSERT_NE(retry, codes.end());
  EXPECT_EQ(*std::next(retry), "file.downloaded");
}

TEST(DownloadRun, ChecksumMismatchTwiceFails) {
  ShareFixture share;
  share.corrupt_source(kBig);
  auto result = share.run();
  ASSERT_FALSE(result);
  ASSERT_TRUE(result.error().is<ChecksumMismatch>());
  EXPECT_EQ(result.error().text(), "checksum_mismatch: reel/big.mxf");
  EXPECT_TRUE(partial_files(share.destination()).empty());
  EXPECT_FALSE(fs::exists(share.destination() / kBig));
  EXPECT_EQ(share.journal_codes().back(), "download.error");
}

TEST(DownloadRun, PackageFailureIsFetchedOnceMorePerStateDatabase) {
  // Without a listed digest a damaged file passes its own check; only the
  // package check against the PKL finds it.
  testing::ShareSetup setup;
  setup.without_sha1 = {"sound.mxf"};
  {
    ShareFixture share(setup);
    share.corrupt_source("sound.mxf");
    share.on_event = [&](const DownloadRunEvent& e) {
      if (std::holds_alternative<ev::ChecksumRetry>(e)) share.restore_source("sound.mxf");
    };
    ASSERT_TRUE(share.run());
    share.expect_identical_copy();
    EXPECT_EQ(count_of<ev::ChecksumRetry>(share.events()), 1u);
    EXPECT_EQ(share.ranges_of("sound.mxf").size(), 2u);
    // One dcp_check.started row although the package was checked twice.
    const auto codes = share.journal_codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "dcp_check.started"), 1);
  }
  {
    ShareFixture share(setup);
    share.corrupt_source("sound.mxf");
    auto first = share.run();
    ASSERT_FALSE(first);
    ASSERT_TRUE(first.error().is<VerificationFailed>()) << first.error().full_text();
    EXPECT_TRUE(first.error().text().starts_with("DCP hash mismatch: sound.mxf (sha1 "));
    EXPECT_EQ(share.ranges_of("sound.mxf").size(), 2u);
    // The limit holds across runs of the same state database.
    share.restore_source("sound.mxf");
    auto second = share.run();
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().is<VerificationFailed>());
    EXPECT_EQ(share.ranges_of("sound.mxf").size(), 2u);
  }
}

TEST(DownloadRun, PauseKeepsThePartialFileAndTheNextRunContinuesIt) {
  struct Case {
    std::string name;
    bool during_the_range;  // else raised by the Progress that ends the first range
  };
  for (const auto& c : {Case{"between two ranges", false}, Case{"during a range", true}}) {
    SCOPED_TRACE(c.name);
    ShareFixture share;
    std::thread raiser;
    bool stalled = false;
    if (c.during_the_range) {
      // The first range of the big file stops after 100 KiB until the flag
      // is up, so the flag goes up while its GET runs.
      share.service().add_fault(
          Endpoint::get_file,
          Fault::stall(std::chrono::hours(1), 100 * 1024).on_path(share.storage_path(kBig)));
      raiser = std::thread([&share, &stalled] {
        stalled = testing::wait_until([&] { return share.service().stalled_requests() == 1; });
        if (stalled) share.pause() = true;
        share.service().end_stalls();
      });
    } else {
      share.on_event = [&](const DownloadRunEvent& e) {
        const auto* progress = std::get_if<ev::Progress>(&e);
        if (progress && progress->path == kBig && progress->file_bytes_done == kRange) {
          share.pause() = true;
        }
      };
    }
    const auto result = share.run();
    if (raiser.joinable()) raiser.join();
    EXPECT_EQ(stalled, c.during_the_range);
    ASSERT_TRUE(result);
    EXPECT_TRUE(std::holds_alternative<ev::Paused>(share.events().back()));
    EXPECT_EQ(share.journal_codes().back(), "download.paused");
    // A pause during a range ends it after the block in hand: the range is
    // stored but not reported.
    const bool range_reported =
        std::any_of(share.events().begin(), share.events().end(), [](const auto& e) {
          const auto* progress = std::get_if<ev::Progress>(&e);
          return progress && progress->path == kBig && progress->file_bytes_done == kRange;
        });
    EXPECT_EQ(range_reported, !c.during_the_range);
    EXPECT_EQ(partial_files(share.destination()), std::vector<std::string>{"big.mxf.orvanta-part"});

    share.pause() = false;
    share.on_event = nullptr;
    share.service().clear_requests();
    ASSERT_TRUE(share.run());
    share.expect_identical_copy();
    EXPECT_EQ(share.ranges_of(kBig),
              (std::vector<std::string>{"bytes=262144-524287", "bytes=524288-716799"}));
  }
}

// What stands in the state database's place after a pause: a damaged one
// (garbage, a folder, a FIFO) is set aside and the next run ends the
// download; one that cannot be read (a link, here to a file the system
// fails to read) stops the run on a failure that says so and stays.
TEST(DownloadRun, TheStateDatabaseInTheWayIsSetAsideUnlessItCannotBeRead) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& file)> put;
    bool unreadable;
  };
  const Case cases[] = {
      {"garbage", [](const fs::path& f) { testing::write_file(f, std::string(4096, 'x')); }, false},
      {"folder", [](const fs::path& f) { fs::create_directory(f); }, false},
      {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, false},
      {"link", [](const fs::path& f) { fs::create_symlink("/proc/self/mem", f); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShareFixture share;
    share.on_event = [&](const DownloadRunEvent& e) {
      const auto* progress = std::get_if<ev::Progress>(&e);
      if (progress && progress->path == kBig && progress->file_bytes_done == kRange) {
        share.pause() = true;
      }
    };
    ASSERT_TRUE(share.run());
    const fs::path state = share.options().state_path;
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(state) += suffix);
    c.put(state);
    share.pause() = false;
    share.on_event = nullptr;
    const auto result = share.run();
    const fs::path aside = fs::path(state) += ".damaged";
    if (c.unreadable) {
      ASSERT_FALSE(result);
      EXPECT_TRUE(result.error().is<platform::FileReadError>()) << failure_text(result);
      EXPECT_EQ(platform::file_trouble(result.error()), platform::FileTrouble::unreadable);
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(state)));
      EXPECT_FALSE(fs::exists(fs::symlink_status(aside)));
    } else {
      ASSERT_TRUE(result) << failure_text(result);
      share.expect_identical_copy();
      EXPECT_TRUE(fs::exists(fs::symlink_status(aside)));
    }
  }
}

TEST(DownloadRun, PauseBeforeTheStartWritesNothing) {
  ShareFixture share;
  share.pause() = true;
  ASSERT_TRUE(share.run());
  EXPECT_EQ(event_names(share.events()), std::vector<std::string>{"Paused"});
  EXPECT_FALSE(fs::exists(share.destination()));
  EXPECT_TRUE(share.service().requests().empty());
}

TEST(DownloadRun, StateInsideTheDcpFolderIsRefused) {
  for (const char* inner : {"", "sub/deeper"}) {
    SCOPED_TRACE(inner);
    ShareFixture share;
    share.options().state_path = share.destination() / inner / "x.download.sqlite";
    EXPECT_EQ(failure_text(share.run()), "The download state must be outside the DCP folder");
    EXPECT_TRUE(share.service().requests().empty());
  }
}

TEST(DownloadRun, NotEnoughSpaceStopsBeforeTheFirstFile) {
  ShareFixture share;
  std::uint64_t total = 0;
  for (const auto& f : share.files()) total += f.size;
  share.tuning().free_space = [](const fs::path&) -> base::Result<std::uint64_t> { return 1000; };
  auto result = share.run();
  EXPECT_EQ(failure_text(result), "not_enough_space");
  ASSERT_EQ(count_of<ev::NotEnoughSpace>(share.events()), 1u);
  const auto& event = std::get<ev::NotEnoughSpace>(share.events().back());
  EXPECT_EQ(event.missing_bytes, total + total / 100 - 1000);
  EXPECT_TRUE(share.service().requests_to(Endpoint::get_file).empty());
  const auto codes = share.journal_codes();
  EXPECT_EQ(codes, (std::vector<std::string>{"download.started", "disk.not_enough_space",
                                             "download.error"}));
}

TEST(DownloadRun, RevokedOrExpiredShareEndsTheRunQuietly) {
  struct Case {
    bool revoke;
    std::string event;
    std::string row;
  };
  for (const auto& c :
       {Case{true, "Revoked", "download.revoked"}, Case{false, "Expired", "download.expired"}}) {
    SCOPED_TRACE(c.event);
    ShareFixture share;
    share.on_event = [&](const DownloadRunEvent& e) {
      if (!std::holds_alternative<ev::FileDownloaded>(e)) return;
      if (c.revoke) {
        share.service().revoke_share("download-1");
      } else {
        share.service().expire_share("download-1");
      }
    };
    ASSERT_TRUE(share.run());
    EXPECT_EQ(event_names(share.events()).back(), c.event);
    EXPECT_EQ(share.journal_codes().back(), c.row);
  }
}

TEST(DownloadRun, WaitsForTheReceiver) {
  struct Case {
    std::string name;
    std::vector<testing::ShareStage> stages;
    std::size_t import_failed = 0;
    std::size_t waiting_rows = 0;
  };
  testing::ShareStage failed;
  failed.dcp_state = "failed";
  failed.error = std::make_pair(std::string("pkl_unreadable"), std::string("PKL unreadable"));
  failed.reads = 3;
  testing::ShareStage importing;
  importing.dcp_state = "importing";
  importing.files_not_ready = {kBig};
  importing.reads = 2;
  const std::vector<Case> cases = {
      {"import failed, then ready", {failed}, 1, 0},
      {"a file not ready yet", {importing}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ShareSetup setup;
    setup.stages = c.stages;
    setup.poll_after = 0;
    ShareFixture share(setup);
    ASSERT_TRUE(share.run()) << "run failed";
    share.expect_identical_copy();
    EXPECT_EQ(count_of<ev::ImportFailed>(share.events()), c.import_failed);
    const auto codes = share.journal_codes();
    EXPECT_EQ(static_cast<std::size_t>(std::count(codes.begin(), codes.end(), "download.waiting")),
              c.waiting_rows);
    // A poll interval of 0 waits one second, in 200 ms slices.
    EXPECT_FALSE(share.clock().sleeps().empty());
    for (auto slept : share.clock().sleeps()) EXPECT_LE(slept.count(), 200);
  }
}

TEST(DownloadRun, FileNotReadyAnswerEndsThePassQuietly) {
  struct Case {
    std::string path;
    std::size_t waiting;  // a pass that fetched nothing waits; one that did reads again at once
  };
  for (const auto& c : {Case{"ASSETMAP.xml", 1}, Case{kBig, 0}}) {
    SCOPED_TRACE(c.path);
    ShareFixture share;
    share.service().add_fault(
        Endpoint::file_url,
        Fault::answer(409, "file_not_ready").on_path("/files/" + share.file_id(c.path) + "/"));
    ASSERT_TRUE(share.run());
    share.expect_identical_copy();
    EXPECT_EQ(count_of<ev::Waiting>(share.events()), c.waiting);
    EXPECT_EQ(share.clock().sleeps().empty(), c.waiting == 0);
  }
}

// The receiver's answer to opening the download, with `files` as its listing.
std::string exchange_listing(const std::string& files) {
  return R"({"session_id":"s-1","token":"t-1","session":{"download_id":"download-1",)"
         R"("dcp":{"storage_name":"Fixture","state":"ready","total_bytes":20,"files":[)" +
         files + "]}}}";
}

// One listed file.
std::string listed_file(const std::string& id, const std::string& path, const std::string& sha1,
                        const std::string& size = "10") {
  return R"({"file_id":")" + id + R"(","path":")" + path + R"(","size":)" + size + R"(,"sha1":")" +
         sha1 + R"(","state":"ready"})";
}

TEST(DownloadRun, ListedSizesThatWouldWrapFailTheSpaceCheck) {
  // (2^63 - 1) + (2^63 - 1) + 12 wraps to 10 in 64 bits.
  const std::string sha1(40, 'a');
  const std::string half = "9223372036854775807";
  ShareFixture share;
  share.service().add_fault(
      Endpoint::open_download,
      Fault::answer_body(200, exchange_listing(listed_file("f1", "a.mxf", sha1, half) + "," +
                                               listed_file("f2", "b.mxf", sha1, half) + "," +
                                               listed_file("f3", "c.mxf", sha1, "12"))));
  share.tuning().free_space = [](const fs::path&) -> base::Result<std::uint64_t> {
    return std::uint64_t{1} << 40;
  };
  auto result = share.run();
  EXPECT_EQ(failure_text(result), "not_enough_space");
  ASSERT_EQ(count_of<ev::NotEnoughSpace>(share.events()), 1u);
  EXPECT_EQ(std::get<ev::NotEnoughSpace>(share.events().back()).missing_bytes,
            UINT64_MAX - (std::uint64_t{1} << 40));
  EXPECT_TRUE(share.service().requests_to(Endpoint::file_url).empty());
}

TEST(DownloadRun, UnsafeListingIsRefusedBeforeAnythingIsWritten) {
  const std::string good_sha1(40, 'a');
  auto exchange = exchange_listing;
  auto entry = [](const std::string& id, const std::string& path, const std::string& sha1) {
    return listed_file(id, path, sha1);
  };
  struct Case {
    std::string name;
    std::string files;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {"dot dot", entry("f1", "reel/../../a.mxf", good_sha1),
       "The share lists an unsafe file path"},
      {"partial suffix", entry("f1", "a.mxf.orvanta-part", good_sha1),
       "The share lists an unsafe file path"},
      {"equal under case",
       entry("f1", "Reel/A.mxf", good_sha1) + "," + entry("f2", "reel/a.mxf", good_sha1),
       "The share lists an unsafe file path"},
      {"bad digest", entry("f1", "a.mxf", "xyz"), "The share lists an invalid SHA-1: a.mxf"},
      {"bad file id", entry("../f1", "a.mxf", good_sha1), "The share lists an invalid file id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShareFixture share;
    share.service().add_fault(Endpoint::open_download, Fault::answer_body(200, exchange(c.files)));
    auto result = share.run();
    EXPECT_EQ(failure_text(result), c.failure);
    EXPECT_TRUE(fs::is_empty(share.destination()));
    EXPECT_TRUE(share.service().requests_to(Endpoint::file_url).empty());
  }
}

}  // namespace
}  // namespace orvanta::engine::download_test
