// A window with a web view that shows the built page outside the shell (its
// demo fixtures), for the page's tests in the engine the program runs.
//
// The page's files are served from the built page's folder through the
// program's own scheme, each with the window's content security policy, so
// that the page meets the same origin and the same restrictions as in the
// program. A user script at document start records every script error,
// unhandled rejection, console error and policy violation; the
// accessibility checker is given to every page as a user script, which no
// policy restricts. The window behaves as the focused one throughout, even
// beside other windows on the same display.
//
// Every call blocks, running the GTK main loop until what it waits for has
// happened; a wait that lasts longer than `kWaitLimit` fails instead. Main
// thread only; gtk_init must have run.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace orvanta::testing {

class PageWindow {
 public:
  static constexpr std::chrono::seconds kWaitLimit{30};

  // A window of `width` x `height` showing nothing yet. `page_dir` is the
  // built page (index.html and assets/), `axe_script` the accessibility
  // checker's source.
  PageWindow(std::filesystem::path page_dir, const std::string& axe_script, int width, int height);
  ~PageWindow();
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  // Loads the page with `query` ("?fixture=list") and waits until it has
  // drawn its first screen and its fonts are ready.
  std::expected<void, std::string> open(const std::string& query);

  // Gives the window the size `width` x `height` and waits until the page
  // has it.
  std::expected<void, std::string> resize(int width, int height);

  // Runs `body` as the body of an async function in the page and answers
  // what it returned, as JSON text.
  std::expected<std::string, std::string> run(const std::string& body);

  // One press and release of `keyval` (a GDK key value) as the keyboard
  // gives it to the focused web view, once the page has handled it.
  std::expected<void, std::string> press(unsigned keyval, bool shift = false);

  // Writes what the window shows as a PNG at `path`.
  std::expected<void, std::string> screenshot(const std::filesystem::path& path);

  // Runs the main loop until `done` is true or the wait limit has passed;
  // false when the limit has passed.
  static bool wait_until(const bool& done);

 private:
  static void serve(WebKitURISchemeRequest* request, gpointer self);
  void send_key(GdkEventType type, unsigned keyval, bool shift);

  std::filesystem::path page_dir_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace orvanta::testing
