#include "desktop/app/src/page_files.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orvanta::app
