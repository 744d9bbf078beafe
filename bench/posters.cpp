// The window while a long list's posters arrive, for bench/posters.sh: the
// program's own window, shell and publisher (run_desktop) over a workspace
// that shows VIEW (a list whose rows have the poster keys "poster/0" to
// "poster/<n - 1>") and whose artwork gains one poster thumbnail after
// another, POSTERS_PER_SECOND of them, as the list's poster fetches would
// bring them, each waking the publisher. Each thumbnail is a JPEG of the
// program's thumbnail size and quality (160 px high, quality 80) of a
// poster-like picture: a dark gradient, a figure, a title band and grain.
//
// Meanwhile the page notes every artwork it is handed and every frame it
// draws, and a click (a button press and release given to the web view as
// the display would) is made whenever the last one has reached the page,
// at most every 200 ms. Once the page holds every thumbnail and shows every
// row's image, prints:
//   posters=<n> thumbnail_kb=<mean size of a thumbnail's JPEG>
//   artwork_emitted=<artwork events the publisher sent>
//   artwork_handed=<artwork events the page was handed>
//   bytes_handed=<bytes of those events' documents>
//   worst_frame_ms=<longest time between two frames while the posters arrive>
//   clicks=<count> click_median_ms=<...> click_worst_ms=<...>
//   last_shown_s=<from the first poster to every row showing its image>
//   arrival_s=<from the first poster to the last>
//   page_peak_mb=<peak resident memory of the web process>
//   page_end_mb=<its resident memory at the end>
//   program_before_mb=<resident memory of this process (the window's own)
//                      before the first poster>
//   program_after_mb=<the same once every row shows its image>
// and writes what the window shows halfway through the arrival to SHOT.
//
//   orvanta_bench_posters VIEW_JSON SHOT_PNG [POSTERS_PER_SECOND]
// where a rate of 0 brings every poster at once.
#include <cairo.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/src/base64.h"
#include "base/src/json.h"
#include "bench/web_process.h"
#include "desktop/app/src/gtk_app.h"
#include "desktop/app/tests/recording_workspace.h"
#include "desktop/core/src/service/artwork.h"
#include "desktop/core/src/service/image_codec.h"

namespace {

namespace fs = std::filesystem;
namespace app = orvanta::app;
namespace service = orvanta::service;
using Clock = std::chrono::steady_clock;
using app::testing::RecordingWorkspace;

constexpr std::chrono::seconds kLimit{300};
constexpr guint kClickEveryMs = 200;

// A poster-like picture at thumbnail size: a dark vertical gradient of its
// own colour, a lit figure with fine detail, a pale title band of
// letter-like strokes, and film grain.
std::string poster_thumbnail(int seed) {
  constexpr std::uint32_t kHeight = service::kThumbnailHeight;
  constexpr std::uint32_t kWidth = kHeight * 2 / 3;
  service::RgbImage image;
  image.width = kWidth;
  image.height = kHeight;
  image.pixels.resize(std::size_t{kWidth} * kHeight * 3);
  std::mt19937 random(static_cast<std::uint32_t>(seed) * 2654435761u + 1);
  std::uniform_int_distribution<int> grain(-90, 90);
  const double hue = (seed * 37 % 360) * M_PI / 180;
  const double tint[3] = {0.6 + 0.4 * std::cos(hue), 0.6 + 0.4 * std::cos(hue + 2.1),
                          0.6 + 0.4 * std::cos(hue + 4.2)};
  const double cx = kWidth * (0.3 + 0.4 * (seed % 7) / 6.0);
  const double cy = kHeight * 0.42;
  std::size_t at = 0;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const double dx = (x - cx) / (kWidth * 0.28);
      const double dy = (y - cy) / (kHeight * 0.3);
      const double figure = std::max(0.0, 1 - dx * dx - dy * dy);
      // Detail of the picture (hair, folds, a crowd): a fine irregular pattern.
      const double detail = 40 * std::sin(x * 1.7 + std::sin(y * 0.9 + seed) * 3) *
                            std::cos(y * 1.3 + std::cos(x * 0.7) * 2);
      double light = 30 + 90.0 * y / kHeight + 150 * figure + detail;
      const bool band = y > kHeight * 0.78 && y < kHeight * 0.9;
      if (band && (x / 3 + y / 2 + seed) % 5 < 3 && x > 8 && x < kWidth - 8) light = 235;
      for (double weight : tint) {
        const int value = static_cast<int>(light * weight) + grain(random);
        image.pixels[at++] = static_cast<char>(std::clamp(value, 0, 255));
      }
    }
  }
  return service::encode_jpeg(image, service::kThumbnailQuality).value_or("");
}

// Watches the page and clicks it; main thread only.
struct Run {
  app::GtkShell* shell = nullptr;
  RecordingWorkspace* workspace = nullptr;
  std::size_t posters = 0;
  std::vector<std::size_t> document_size;  // of the artwork with n thumbnails
  std::vector<std::size_t> handed;         // thumbnails of each artwork handed
  double worst_frame_ms = 0;
  std::vector<double> clicks_ms;
  std::optional<Clock::time_point> click_sent;
  Clock::time_point first_poster;
  Clock::time_point last_poster;
  std::atomic<bool> arrived{false};
  double last_shown_s = -1;
  bool done = false;
  bool shot_taken = false;
  std::string shot_path;
  pid_t web_process = 0;
  std::uint64_t peak_kb = 0;
  std::uint64_t end_kb = 0;
  std::uint64_t program_before_kb = 0;
  std::uint64_t program_after_kb = 0;
};
Run* g_run = nullptr;

// Given to the page once it has loaded: notes each artwork's thumbnail
// count, the longest frame until every row shows its image, and each press
// that reaches it (kept from the page, which would open the row).
constexpr const char* kProbe = R"JS((() => {
  const note = (text) => window.webkit.messageHandlers.bench.postMessage(text);
  let thumbnails = 0;
  window.orvantaBridge.listen('artwork', (event) => {
    thumbnails = event.payload.thumbnails.length;
    note('artwork ' + thumbnails);
  });
  let last = performance.now();
  let worst = 0;
  const frame = (now) => {
    if (now - last > 250) note('long frame of ' + Math.round(now - last) + ' ms at ' + thumbnails + ' thumbnails');
    worst = Math.max(worst, now - last);
    last = now;
    if (document.querySelectorAll('.row img').length >= TOTAL) note('shown ' + worst);
    else requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  for (const kind of ['mousedown', 'mouseup', 'click']) {
    addEventListener(kind, (event) => {
      event.preventDefault();
      event.stopPropagation();
      if (kind === 'mousedown') note('press');
    }, true);
  }
  note('ready');
})();)JS";

void button(GdkEventType type) {
  GtkWidget* view = GTK_WIDGET(g_run->shell->web_view());
  GdkEvent* event = gdk_event_new(type);
  event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = 560;
  event->button.y = 400;
  event->button.button = 1;
  gdk_event_set_device(
      event, gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(view))));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

gboolean click(gpointer) {
  if (g_run->done) return G_SOURCE_REMOVE;
  if (!g_run->click_sent) {
    g_run->click_sent = Clock::now();
    button(GDK_BUTTON_PRESS);
    button(GDK_BUTTON_RELEASE);
  }
  return G_SOURCE_CONTINUE;
}

void sample_memory() {
  if (g_run->web_process == 0) g_run->web_process = orvanta::bench::find_web_process();
  g_run->peak_kb = orvanta::bench::status_kb(g_run->web_process, "VmHWM");
  g_run->end_kb = orvanta::bench::status_kb(g_run->web_process, "VmRSS");
}

void take_shot() {
  g_run->shot_taken = true;
  webkit_web_view_get_snapshot(
      g_run->shell->web_view(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
      nullptr,
      [](GObject* view, GAsyncResult* result, gpointer) {
        if (cairo_surface_t* surface =
                webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr)) {
          cairo_surface_write_to_png(surface, g_run->shot_path.c_str());
          cairo_surface_destroy(surface);
        }
      },
      nullptr);
}

void finish() {
  g_run->done = true;
  sample_memory();
  g_run->program_after_kb = orvanta::bench::status_kb(getpid(), "VmRSS");
  if (GtkWindow* window = g_run->shell->window()) gtk_window_close(window);
}

void on_note(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer wake_data) {
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  char* raw = jsc_value_to_string(value);
  const std::string text = raw;
  g_free(raw);
  if (text == "ready") {
    // The posters arrive from now on, as the list's fetches would bring them.
    g_run->program_before_kb = orvanta::bench::status_kb(getpid(), "VmRSS");
    auto* start = static_cast<std::function<void()>*>(wake_data);
    (*start)();
    g_timeout_add(kClickEveryMs, click, nullptr);
  } else if (text.starts_with("artwork ")) {
    const std::size_t count = std::stoul(text.substr(8));
    g_run->handed.push_back(count);
    if (!g_run->shot_taken && count >= g_run->posters / 2) take_shot();
  } else if (text == "press" && g_run->click_sent) {
    const std::chrono::duration<double, std::milli> delay = Clock::now() - *g_run->click_sent;
    g_run->clicks_ms.push_back(delay.count());
    g_run->click_sent.reset();
  } else if (text.starts_with("long frame")) {
    std::cerr << text << "\n";
  } else if (text.starts_with("shown ")) {
    g_run->worst_frame_ms = std::stod(text.substr(6));
    g_run->last_shown_s = std::chrono::duration<double>(Clock::now() - g_run->first_poster).count();
    finish();
  }
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: orvanta_bench_posters VIEW_JSON SHOT_PNG [POSTERS_PER_SECOND]\n";
    return 2;
  }
  const std::string view_json = orvanta::bench::read_text(argv[1]);
  const double rate = argc == 4 ? std::stod(argv[3]) : 50;
  auto view = orvanta::base::parse_json(view_json);
  if (!view || !view->find("artworkGeneration")) {
    std::cerr << "not a view: " << argv[1] << "\n";
    return 2;
  }
  Run run;
  g_run = &run;
  run.shot_path = argv[2];
  const std::string generation = view->find("artworkGeneration")->text();
  for (const auto& row : view->find("transfers")->items()) {
    if (row.find("posterKey") && !row.find("posterKey")->is_null()) ++run.posters;
  }

  // The artwork documents as the thumbnails come, one more each time.
  std::vector<std::string> items;
  std::size_t jpeg_bytes = 0;
  for (std::size_t n = 0; n < run.posters; ++n) {
    const std::string jpeg = poster_thumbnail(static_cast<int>(n));
    jpeg_bytes += jpeg.size();
    std::string item = n == 0 ? "{\"key\":" : ",{\"key\":";
    orvanta::base::append_json_string(item, "poster/" + std::to_string(n));
    item += ",\"image\":\"data:image/jpeg;base64," + orvanta::base::base64_encode(jpeg) + "\"}";
    items.push_back(std::move(item));
  }
  const std::string head =
      "{\"generation\":" + generation +
      ",\"logo\":null,\"poster\":null,\"distributorLogo\":null,\"thumbnails\":[";
  const std::string tail = "]}";
  run.document_size.push_back(head.size() + tail.size());
  for (const std::string& item : items)
    run.document_size.push_back(run.document_size.back() + item.size());

  char data_template[] = "/tmp/orvanta-bench-posters.XXXXXX";
  const fs::path data = mkdtemp(data_template);
  setenv("XDG_DATA_HOME", (data / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (data / "config").c_str(), 1);

  app::WakeCallback wake;
  std::thread arrival;
  std::function<void()> start_arrival = [&] {
    arrival = std::thread([&] {
      run.first_poster = Clock::now();
      std::string thumbnails;
      // With no rate, every poster comes at once, in one change.
      if (rate <= 0) {
        for (std::size_t n = 0; n + 1 < items.size(); ++n) thumbnails += items[n];
      }
      for (std::size_t n = rate <= 0 ? items.size() - 1 : 0; n < items.size() && !run.done; ++n) {
        if (rate > 0) {
          std::this_thread::sleep_until(run.first_poster +
                                        std::chrono::duration<double>(double(n) / rate));
        }
        thumbnails += items[n];
        run.workspace->change([&](RecordingWorkspace::State& s) {
          s.artwork = head + thumbnails + tail;
          s.artwork_fingerprint = n + 2;
        });
        (*wake)();
      }
      run.last_poster = Clock::now();
      run.arrived = true;
    });
  };

  app::AppHooks hooks;
  hooks.open_data_folder = [&]() -> orvanta::base::Result<fs::path> { return data; };
  hooks.make_workspace = [&](const fs::path&, const app::CoreConfig&, app::WakeCallback callback)
      -> orvanta::base::Result<std::unique_ptr<app::WorkspacePort>> {
    wake = std::move(callback);
    auto workspace = std::make_unique<RecordingWorkspace>();
    workspace->change([&](RecordingWorkspace::State& s) {
      s.screen.kind = app::ScreenRef::Kind::list;
      s.view = {"Orvanta", view_json};
      s.artwork = head + tail;
    });
    run.workspace = workspace.get();
    return workspace;
  };
  hooks.on_page_loaded = [&](app::GtkShell& shell, app::Host&) {
    run.shell = &shell;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(shell.web_view());
    g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_note),
                     &start_arrival);
    webkit_user_content_manager_register_script_message_handler(content, "bench");
    std::string probe = kProbe;
    probe.replace(probe.find("TOTAL"), 5, std::to_string(run.posters));
    webkit_web_view_evaluate_javascript(shell.web_view(), probe.c_str(), -1, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    g_timeout_add(
        500,
        [](gpointer) -> gboolean {
          if (g_run->done) return G_SOURCE_REMOVE;
          sample_memory();
          return G_SOURCE_CONTINUE;
        },
        nullptr);
  };
  g_timeout_add_seconds(
      static_cast<guint>(kLimit.count()),
      [](gpointer) -> gboolean {
        std::cerr << "the page did not show every poster within " << kLimit.count() << " s\n";
        if (g_run->shell) finish();
        return G_SOURCE_REMOVE;
      },
      nullptr);

  char program[] = "orvanta-desktop";
  char* program_argv[] = {program, nullptr};
  const int status = app::run_desktop(1, program_argv, std::move(hooks));
  run.done = true;
  if (arrival.joinable()) arrival.join();
  fs::remove_all(data);
  if (status != 0) return status;

  std::size_t emitted = 0;
  for (const std::string& call :
       run.workspace ? run.workspace->calls() : std::vector<std::string>{}) {
    if (call == "take_artwork()") ++emitted;
  }
  double bytes = 0;
  for (std::size_t count : run.handed) bytes += double(run.document_size.at(count));
  std::printf("posters=%zu thumbnail_kb=%.1f\n", run.posters,
              run.posters ? double(jpeg_bytes) / double(run.posters) / 1024 : 0.0);
  std::printf("artwork_emitted=%zu\nartwork_handed=%zu\nbytes_handed=%.0f\n", emitted,
              run.handed.size(), bytes);
  std::printf("worst_frame_ms=%.0f\n", run.worst_frame_ms);
  std::printf("clicks=%zu click_median_ms=%.0f click_worst_ms=%.0f\n", run.clicks_ms.size(),
              percentile(run.clicks_ms, 0.5), percentile(run.clicks_ms, 1));
  std::printf("last_shown_s=%.1f\narrival_s=%.1f\n", run.last_shown_s,
              std::chrono::duration<double>(run.last_poster - run.first_poster).count());
  std::printf("page_peak_mb=%.0f\npage_end_mb=%.0f\n", double(run.peak_kb) / 1024,
              double(run.end_kb) / 1024);
  std::printf("program_before_mb=%.0f\nprogram_after_mb=%.0f\n",
              double(run.program_before_kb) / 1024, double(run.program_after_kb) / 1024);
  return run.last_shown_s < 0 ? 1 : 0;
}
