// The running SHA-1 of a partial download follows the bytes the file holds.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "base/src/digest.h"
#include "testing/src/temp_dir.h"
#include "uploader/src/engine/download/file_fetch.h"

namespace orvanta::engine {
namespace {

void append(const std::filesystem::path& file, std::string_view bytes, PartialDigest* digest) {
  std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
  if (digest != nullptr) digest->add(bytes);
}

TEST(PartialDigest, HashesAKeptPrefixOnceThenFollowsTheAppends) {
  testing::TempDir dir;
  const auto partial = dir / "reel.mxf.orvanta-part";
  const std::atomic<bool> pause{false};
  append(partial, "kept by an earlier run|", nullptr);

  PartialDigest digest;
  ASSERT_TRUE(digest.catch_up(partial, pause));
  append(partial, "first range|", &digest);
  ASSERT_TRUE(digest.catch_up(partial, pause));  // in step: nothing read
  append(partial, "second range", &digest);
  EXPECT_EQ(digest.finish(), base::sha1("kept by an earlier run|first range|second range"));

  // Bytes that reached the file without being counted: hashed again from the start.
  ASSERT_TRUE(digest.catch_up(partial, pause));
  append(partial, "+written elsewhere", nullptr);
  ASSERT_TRUE(digest.catch_up(partial, pause));
  EXPECT_EQ(digest.finish(),
            base::sha1("kept by an earlier run|first range|second range+written elsewhere"));

  // A file gone (removed after a mismatch) starts an empty digest.
  std::filesystem::remove(partial);
  ASSERT_TRUE(digest.catch_up(partial, pause));
  EXPECT_EQ(digest.finish(), base::sha1(""));
}

}  // namespace
}  // namespace orvanta::engine
