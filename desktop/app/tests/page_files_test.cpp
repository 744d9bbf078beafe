#include "desktop/app/src/page_files.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>

namespace orvanta::app {
namespace {

TEST(PageFilesTest, RequestPathsMatchTheTableExactly) {
  const PageFile files[] = {
      {"index.html", "text/html", "<!doctype html>"},
      {"assets/index.js", "text/javascript", "x"},
  };
  struct Case {
    const char* request;
    const char* found;  // null: not a file of the page
  } cases[] = {
      {"/index.html", "index.html"},
      {"/assets/index.js", "assets/index.js"},
      {"index.html", "index.html"},
      {"/", nullptr},
      {"", nullptr},
      {"/Index.html", nullptr},
      {"/assets/../index.html", nullptr},
      {"//index.html", nullptr},
      {"/assets/", nullptr},
      {"/index.html/", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    auto file = find_page_file(files, c.request);
    if (c.found) {
      ASSERT_TRUE(file);
      EXPECT_EQ(file->path, c.found);
    } else {
      EXPECT_FALSE(file);
    }
  }
}

TEST(PageFilesTest, OnlyThePagesOwnHostIsServed) {
  const PageFile files[] = {{"index.html", "text/html", "<!doctype html>"}};
  struct Case {
    const char* address;
    bool served;
  } cases[] = {
      {"orvanta-app://main/index.html", true},
      {"orvanta-app://other/index.html", false},
      {"orvanta-app://main.other/index.html", false},
      {"orvanta-app://MAIN/index.html", false},
      {"orvanta-app://user@main/index.html", false},
      {"orvanta-app://main:80/index.html", false},
      {"orvanta-app:///index.html", false},
      {"orvanta-app://main/index.html?x=1", false},
      {"other://main/index.html", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(find_page_file_for_address(files, c.address).has_value(), c.served);
  }
}

std::string compressed(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                    BROTLI_DEFAULT_MODE, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

TEST(PageFilesTest, FilesAreServedDecompressedAndDamageIsNoFile) {
  // Larger than one step of the decoder.
  std::string big;
  for (int i = 0; big.size() < 300 * 1024; ++i) big += "line " + std::to_string(i) + "\n";
  const std::string packed = compressed(big);
  EXPECT_EQ(page_file_content({"a.js", "text/javascript", packed}), big);
  EXPECT_EQ(page_file_content({"e", "text/plain", compressed("")}), "");
  EXPECT_EQ(page_file_content({"a.js", "text/javascript", packed.substr(0, packed.size() / 2)}),
            std::nullopt);
  EXPECT_EQ(page_file_content({"a.js", "text/javascript", packed + "x"}), std::nullopt);
  EXPECT_EQ(page_file_content({"a.js", "text/javascript", "not brotli at all"}), std::nullopt);
}

}  // namespace
}  // namespace orvanta::app
