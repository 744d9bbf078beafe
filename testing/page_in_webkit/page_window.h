// A window with a web view that shows the built page outside the shell (its
// demo fixtures) or inside a stand-in for the shell (views that a test
// gives), for the page's tests in the engine the program runs.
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
  // built page (index.html and assets/), `test_scripts` the source given to
  // every page once it has loaded (the accessibility checker and the tests'
  // helpers).
  PageWindow(std::filesystem::path page_dir, const std::string& test_scripts, int width,
             int height);
  ~PageWindow();
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  // Loads the page with `query` ("?fixture=list") and waits until it has
  // drawn its first screen and its fonts are ready.
  std::expected<void, std::string> open(const std::string& query);

  // Loads the page inside a stand-in for the shell, which answers every
  // command at once and does nothing but keep it in `window.__sent` as
  // [name, args]; it shows nothing until `show`.
  std::expected<void, std::string> open_shell();

  // Shows `shown` ({ "view": ..., "images": ... }, JSON text) as the shell
  // pushes a view and its artwork, in `locale` when that is not empty, and
  // waits until the page has drawn it. Opens the stand-in shell first unless
  // the page is in it already.
  std::expected<void, std::string> show(const std::string& shown, const std::string& locale = "");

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

  // Runs the main loop until `done` is true or `limit` has passed; false
  // when it has passed.
  static bool wait_until(const bool& done, std::chrono::seconds limit = kWaitLimit);

 private:
  // Loads the page with `query` and waits until it has loaded.
  std::expected<void, std::string> load(const std::string& query);
  static void serve(WebKitURISchemeRequest* request, gpointer self);
  void send_key(GdkEventType type, unsigned keyval, bool shift);

  std::filesystem::path page_dir_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool in_shell_ = false;
};

}  // namespace orvanta::testing
