// Hostile posters asked for all at once, as a long list asks for them: the
// memory and the time they cost stay those of a few images.
#include "desktop/core/src/service/artwork.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <iostream>
#include <thread>
#include <vector>

#include "desktop/core/tests/service/image_fixture.h"
#include "testing/src/reference_service.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANTA_COUNTED_HEAP 1
// The sanitizer's allocator hooks (its header does not come with every
// compiler).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*on_malloc)(const volatile void*, std::size_t),
                                              void (*on_free)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#endif

namespace orvanta::service {
namespace {

using test::JpegKind;

// The most bytes the heap held since `start`. Under a sanitizer every
// allocation and release is counted (the process's resident size would
// also count the sanitizer's shadow memory and quarantine); otherwise the
// process's peak resident size stands in, which covers the whole test.
class HeapHighWater {
 public:
  HeapHighWater() {
#if defined(ORVANTA_COUNTED_HEAP)
    static const int installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
    (void)installed;
    start_ = live_.load();
    peak_.store(start_);
#endif
  }

  std::int64_t bytes() const {
#if defined(ORVANTA_COUNTED_HEAP)
    return peak_.load() - start_;
#else
    return peak_resident_bytes();
#endif
  }

  static std::int64_t peak_resident_bytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::int64_t{usage.ru_maxrss} * 1024;
  }

 private:
#if defined(ORVANTA_COUNTED_HEAP)
  static void on_malloc(const volatile void*, std::size_t size) {
    const std::int64_t now =
        live_.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t peak = peak_.load();
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
    }
  }
  static void on_free(const volatile void* pointer) {
    live_.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer)));
  }
  static inline std::atomic<std::int64_t> live_{0};
  static inline std::atomic<std::int64_t> peak_{0};
  std::int64_t start_ = 0;
#endif
};

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TEST(ArtworkCostTest, TwentyHostilePostersAtOnceStayBounded) {
  auto started = testing::ReferenceService::start();
  ASSERT_TRUE(started) << started.error().full_text();
  auto service = std::move(*started);
  // Small files, costly once decoded: a progressive CMYK JPEG of the
  // largest size keeps two bytes per sample until its last scan (128 MiB,
  // the most any image within the limits needs), a file of 694 scans passes
  // over the whole image 694 times, and a PNG's rows go on inflating to a
  // quarter of a GiB.
  const std::string heavy =
      test::jpeg_file(4096, 4096, JpegKind::cmyk, test::uniform({10, 20, 30}), true);
  const std::string many_scans = test::jpeg_of_every_scan(1024, 1024);
  const std::string inflating = test::png_inflating_past_its_rows(4096, 4096, 256ull << 20);
  struct Poster {
    std::string address;
    bool may_show;
  };
  std::vector<Poster> posters;
  for (int i = 0; i < 20; ++i) {
    testing::ImageSetup setup;
    setup.name = "poster-" + std::to_string(i);
    setup.bytes = i % 3 == 0 ? heavy : i % 3 == 1 ? many_scans : inflating;
    setup.content_type = "image/jpeg";
    posters.push_back({service->put_image(std::move(setup)), i % 3 == 0});
  }

  const HeapHighWater heap;
  const double cpu_before = cpu_seconds();
  std::vector<std::optional<std::string>> thumbnails(posters.size());
  {
    std::vector<std::jthread> list_jobs;
    for (std::size_t i = 0; i < posters.size(); ++i) {
      list_jobs.emplace_back([&, i] { thumbnails[i] = fetch_thumbnail(posters[i].address, true); });
    }
  }
  const double cpu = cpu_seconds() - cpu_before;
  const std::int64_t peak = heap.bytes();

  std::cout << "artwork cost of 20 hostile posters: heap high-water " << peak / 1'000'000
            << " MB, peak resident " << HeapHighWater::peak_resident_bytes() / 1'000'000
            << " MB, CPU " << cpu << " s\n";
  EXPECT_LT(peak, 300'000'000);
  // Bounded generously: unbounded, these posters take minutes.
  EXPECT_LT(cpu, 300.0);
  std::size_t shown = 0;
  for (std::size_t i = 0; i < posters.size(); ++i) {
    SCOPED_TRACE(posters[i].address);
    if (!posters[i].may_show) {
      EXPECT_FALSE(thumbnails[i]);
    }
    if (thumbnails[i]) ++shown;
  }
  std::cout << "posters shown: " << shown << " of 7 sound ones\n";
}

}  // namespace
}  // namespace orvanta::service
