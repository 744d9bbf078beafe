#include "uploader/src/engine/download/listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanta::engine {
namespace {

ShareFile file(std::string path, std::string id = "file-1",
               std::optional<std::string> sha1 = std::string(40, 'a')) {
  return ShareFile{std::move(id), std::move(path), 10, std::move(sha1), "ready"};
}

TEST(DownloadListing, RefusesTheFirstUnsafeEntry) {
  struct Case {
    std::string name;
    std::vector<ShareFile> files;
    std::string error;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"plain listing", {file("ASSETMAP.xml"), file("reel/a.mxf", "file-2")}, ""},
      {"no digest", {file("a.mxf", "f", std::nullopt)}, ""},
      {"digest in capitals", {file("a.mxf", "f", std::string(40, 'F'))}, ""},
      {"id of 64", {file("a.mxf", std::string(64, 'x'))}, ""},
      {"dot dot", {file("reel/../a.mxf")}, "The share lists an unsafe file path"},
      {"absolute", {file("/etc/a.mxf")}, "The share lists an unsafe file path"},
      {"backslash", {file("reel\\a.mxf")}, "The share lists an unsafe file path"},
      {"device name", {file("reel/nul.mxf")}, "The share lists an unsafe file path"},
      {"partial suffix", {file("reel/a.mxf.orvanta-part")}, "The share lists an unsafe file path"},
      {"equal under case",
       {file("Reel/A.mxf", "f1"), file("reel/a.mxf", "f2")},
       "The share lists an unsafe file path"},
      {"equal under case beyond ASCII",
       {file("É.mxf", "f1"), file("é.mxf", "f2")},
       "The share lists an unsafe file path"},
      {"id too long", {file("a.mxf", std::string(65, 'x'))}, "The share lists an invalid file id"},
      {"empty id", {file("a.mxf", "")}, "The share lists an invalid file id"},
      {"id with a dot", {file("a.mxf", "file.1")}, "The share lists an invalid file id"},
      {"id with a slash", {file("a.mxf", "../x")}, "The share lists an invalid file id"},
      {"one id for two files",
       {file("a.mxf", "f1"), file("b.mxf", "f1")},
       "The share lists an invalid file id"},
      {"digest of 39",
       {file("reel/a.mxf", "f", std::string(39, 'a'))},
       "The share lists an invalid SHA-1: reel/a.mxf"},
      {"digest not hex",
       {file("a.mxf", "f", std::string(39, 'a') + "g")},
       "The share lists an invalid SHA-1: a.mxf"},
      {"path checked before id", {file("../a", "")}, "The share lists an unsafe file path"},
      {"first bad entry decides",
       {file("a.mxf", "bad id"), file("../b.mxf", "f2")},
       "The share lists an invalid file id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = check_listing(c.files);
    EXPECT_EQ(checked ? std::string() : checked.error().full_text(), c.error);
  }
}

}  // namespace
}  // namespace orvanta::engine
