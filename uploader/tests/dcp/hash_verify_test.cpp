#include "uploader/src/dcp/hash_verify.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <tuple>

#include "base/src/base64.h"
#include "testing/src/dcp_fixture.h"
#include "testing/src/temp_dir.h"

namespace orvanta::dcp {
namespace {

namespace fs = std::filesystem;
using testing::DcpPackage;
using testing::Inventory;
using testing::inventory_of;
using testing::TempDir;

constexpr std::uint64_t kBlock = 8 * 1024 * 1024;

using Report = std::tuple<std::string, std::uint64_t, std::uint64_t>;

struct PauseRequested {
  std::string text() const { return "Paused"; }
};

base::Result<void> go_on() { return {}; }

// A clock that moves on by `step` each time it is read.
struct SteppingClock {
  std::chrono::milliseconds step;
  std::chrono::steady_clock::time_point now{};
  std::chrono::steady_clock::time_point operator()() { return now += step; }
};

// A written package, its inventory and its checked hashes.
struct Checked {
  TempDir dir;
  Inventory inventory;
  PklHashes hashes;
  std::vector<Report> reports;

  explicit Checked(const DcpPackage& dcp) {
    dcp.write(dir.path());
    inventory = inventory_of(dir.path());
    auto checked = check_dcp_package(inventory.sizes, inventory.locations, go_on);
    EXPECT_TRUE(checked.has_value()) << checked.error().full_text();
    if (checked) hashes = std::move(*checked);
  }

  base::Result<void> verify(const PauseCheck& pause = go_on,
                            SteadyClock clock = SteppingClock{std::chrono::milliseconds(0)},
                            const KnownDigests& known = {}) {
    return verify_dcp_hashes(
        hashes, inventory.sizes, inventory.locations, pause,
        [this](std::string_view path, std::uint64_t done, std::uint64_t total) {
          reports.emplace_back(std::string(path), done, total);
        },
        clock, known);
  }
};

TEST(VerifyDcpHashes, ReportsEachFileBeforeAndAfterInKeyOrder) {
  DcpPackage dcp;
  dcp.add("a.mxf", "lower");
  dcp.add("A.mxf", "upper case");
  dcp.add("empty.mxf", "");
  Checked checked(dcp);
  ASSERT_TRUE(checked.verify().has_value());
  EXPECT_EQ(checked.reports, (std::vector<Report>{
                                 {"A.mxf", 0, 15},
                                 {"A.mxf", 10, 15},
                                 {"a.mxf", 10, 15},
                                 {"a.mxf", 15, 15},
                                 {"empty.mxf", 15, 15},
                                 {"empty.mxf", 15, 15},
                             }));
}

// A digest computed while the file was written stands for reading it: the
// file is not opened, and the digest is what is compared.
TEST(VerifyDcpHashes, ComparesKnownDigestsWithoutReadingTheirFiles) {
  DcpPackage dcp;
  dcp.add("a.mxf", "lower");
  dcp.add("b.mxf", "other");
  Checked checked(dcp);
  std::filesystem::remove(checked.inventory.locations.at("a.mxf"));
  ASSERT_TRUE(checked
                  .verify(go_on, SteppingClock{std::chrono::milliseconds(0)},
                          {{"a.mxf", base::sha1("lower")}})
                  .has_value());
  EXPECT_EQ(checked.reports, (std::vector<Report>{
                                 {"a.mxf", 0, 10},
                                 {"a.mxf", 5, 10},
                                 {"b.mxf", 5, 10},
                                 {"b.mxf", 10, 10},
                             }));
  auto wrong = checked.verify(go_on, SteppingClock{std::chrono::milliseconds(0)},
                              {{"a.mxf", base::sha1("damaged")}});
  ASSERT_FALSE(wrong.has_value());
  EXPECT_TRUE(wrong.error().text().starts_with("DCP hash mismatch: a.mxf (sha1 "));
}

TEST(VerifyDcpHashes, ReportsLargeFilesAtMostEvery250Milliseconds) {
  DcpPackage dcp;
  dcp.add_sized("reel.mxf", 3 * kBlock + 1);
  Checked checked(dcp);
  // The clock is read when the file is opened and after each of its four
  // blocks: 100, 200, 300 (a report), 400 ms.
  ASSERT_TRUE(checked.verify(go_on, SteppingClock{std::chrono::milliseconds(100)}).has_value());
  const std::uint64_t total = 3 * kBlock + 1;
  EXPECT_EQ(checked.reports, (std::vector<Report>{
                                 {"reel.mxf", 0, total},
                                 {"reel.mxf", 3 * kBlock, total},
                                 {"reel.mxf", total, total},
                             }));
}

TEST(VerifyDcpHashes, StopsAtAPauseAfterTheCurrentBlock) {
  DcpPackage dcp;
  dcp.add_sized("reel.mxf", 2 * kBlock + 5);
  dcp.assets[0].declared_hash = testing::sha1_base64("not the content");
  for (int pause_at : {1, 2, 3}) {
    SCOPED_TRACE(pause_at);
    Checked checked(dcp);
    int calls = 0;
    auto pause = [&]() -> base::Result<void> {
      if (++calls == pause_at) return base::fail(base::Failure::of(PauseRequested{}));
      return {};
    };
    auto verified = checked.verify(pause, SteppingClock{std::chrono::seconds(1)});
    ASSERT_FALSE(verified.has_value());
    EXPECT_TRUE(verified.error().is<PauseRequested>());  // no mismatch reported
    EXPECT_EQ(verified.error().full_text(), "Paused");
    // The pause comes before a block counts: one report before the file,
    // then one per block that was read before the block the pause stopped.
    EXPECT_EQ(checked.reports.size(), static_cast<std::size_t>(pause_at - 1));
  }
}

TEST(VerifyDcpHashes, RefusesAMismatchWithBothDigests) {
  DcpPackage dcp;
  dcp.add("reel.mxf", "actual bytes").declared_hash = testing::sha1_base64("declared");
  dcp.add("z.mxf", "never read").file_written = true;
  Checked checked(dcp);
  auto verified = checked.verify();
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error().full_text(),
            "DCP hash mismatch: reel.mxf (sha1 " + testing::sha1_base64("actual bytes") +
                " instead of " + testing::sha1_base64("declared") + ")");
  EXPECT_EQ(std::get<0>(checked.reports.back()), "reel.mxf");  // z.mxf was never opened
  const auto* named = verified.error().find<FileFailure>();
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->reason, FileFailure::Reason::hash_mismatch);
  EXPECT_EQ(named->path, "reel.mxf");
}

TEST(VerifyDcpHashes, RefusesAMissingHashBeforeOpeningAnyFile) {
  DcpPackage dcp;
  dcp.add("a.mxf", "a");
  dcp.add("z.mxf", "z").hash_written = false;
  Checked checked(dcp);
  fs::remove(checked.dir / "a.mxf");  // would fail with "Cannot read" if opened
  auto verified = checked.verify();
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error().full_text(), "Missing PKL hash: z.mxf");
  EXPECT_TRUE(checked.reports.empty());
}

TEST(VerifyDcpHashes, RefusesAFileThatCannotBeRead) {
  DcpPackage dcp;
  dcp.folder = "MOVIE";
  dcp.add("reel.mxf", "essence");
  Checked checked(dcp);
  fs::remove(checked.dir / "MOVIE/reel.mxf");
  auto verified = checked.verify();
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error().text(), "Cannot read MOVIE/reel.mxf");
  EXPECT_EQ(verified.error().full_text(),
            std::string("Cannot read MOVIE/reel.mxf: ") + std::strerror(ENOENT));
  EXPECT_EQ(verified.error().os_error(), ENOENT);
  ASSERT_NE(verified.error().find<FileFailure>(), nullptr);
  EXPECT_EQ(verified.error().find<FileFailure>()->reason, FileFailure::Reason::unreadable);
  EXPECT_EQ(verified.error().find<FileFailure>()->path, "MOVIE/reel.mxf");

  fs::create_directory(checked.dir / "MOVIE/reel.mxf");  // opens, but cannot be read
  verified = checked.verify();
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error().full_text(),
            std::string("Cannot read MOVIE/reel.mxf: ") + std::strerror(EISDIR));
}

TEST(VerifyDcpHashes, SumsTheListedSizes) {
  const PklHashes hashes = {{"a", std::nullopt}, {"b", base::sha1("")}};
  const InventorySizes sizes = {{"a", 5}, {"b", UINT32_MAX + 1ull}, {"c", 100}};
  EXPECT_EQ(sum_listed_sizes(hashes, sizes), UINT32_MAX + 6ull);
  EXPECT_EQ(sum_listed_sizes({}, sizes), 0u);
}

}  // namespace
}  // namespace orvanta::dcp
