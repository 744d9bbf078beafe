#include "desktop/core/src/service/artwork.h"
#include "desktop/core/src/service/artwork_queue.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/src/base64.h"
#include "desktop/core/tests/service/held_image_host.h"
#include "desktop/core/tests/service/image_fixture.h"
#include "testing/src/reference_service.h"

namespace orvanta::service {
namespace {

using test::eventually;
using test::HeldImageHost;
using test::JpegKind;
using test::PngKind;
using test::Rgba;

std::string data_url(std::string_view type, std::string_view bytes) {
  return "data:" + std::string(type) + ";base64," + base::base64_encode(bytes);
}

// A sound PNG of exactly `size` bytes.
std::string png_of_size(std::size_t size) {
  return test::padded_png(test::png_file(64, 64, PngKind::rgb8), size);
}

// `jpeg` (written with a JFIF header) naming another JFIF revision.
std::string jfif_version(std::string jpeg, char major, char minor) {
  EXPECT_EQ(jpeg.substr(6, 5), std::string("JFIF\0", 5));
  jpeg[11] = major;
  jpeg[12] = minor;
  return jpeg;
}

TEST(ImageDataUrlTest, KeepsTheBytesOfEverySoundKind) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* type;
  };
  const Case cases[] = {
      {"rgb", test::png_file(40, 30, PngKind::rgb8), "image/png"},
      {"rgba", test::png_file(40, 30, PngKind::rgba8), "image/png"},
      {"grey", test::png_file(40, 30, PngKind::grey8), "image/png"},
      {"grey and alpha", test::png_file(40, 30, PngKind::grey_alpha8), "image/png"},
      {"one bit", test::png_file(40, 30, PngKind::grey1), "image/png"},
      {"palette", test::png_file(40, 30, PngKind::palette, test::uniform({9, 8, 7})), "image/png"},
      {"palette with tRNS",
       test::png_file(40, 30, PngKind::palette_trns, test::uniform({9, 8, 7, 0})), "image/png"},
      {"16-bit", test::png_file(40, 30, PngKind::rgba16), "image/png"},
      {"interlaced", test::png_file(40, 30, PngKind::rgb8, test::gradient, true), "image/png"},
      {"jpeg", test::jpeg_file(40, 30, JpegKind::colour), "image/jpeg"},
      {"progressive jpeg", test::jpeg_file(40, 30, JpegKind::colour, test::gradient, true),
       "image/jpeg"},
      {"grey jpeg", test::jpeg_file(40, 30, JpegKind::grey), "image/jpeg"},
      {"cmyk jpeg", test::jpeg_file(40, 30, JpegKind::cmyk), "image/jpeg"},
      {"4096 wide", test::png_file(4096, 1, PngKind::rgb8), "image/png"},
      {"4096 high", test::jpeg_file(8, 4096, JpegKind::grey), "image/jpeg"},
      {"JFIF 2.01 header", jfif_version(test::jpeg_file(40, 30, JpegKind::colour), 2, 1),
       "image/jpeg"},
      {"exactly 4 MiB", png_of_size(4'194'304), "image/png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(image_data_url(c.bytes), data_url(c.type, c.bytes));
  }
}

TEST(ImageDataUrlTest, RefusesWhatIsNoSoundImageWithinTheLimits) {
  const std::string png = test::png_file(40, 30, PngKind::rgb8);
  const std::string jpeg = test::jpeg_file(40, 30, JpegKind::colour);
  std::string bad_crc = png;
  bad_crc[bad_crc.size() - 20] ^= 0x55;  // inside the image data
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"4 MiB and one byte", png_of_size(4'194'305)},
      {"4097 wide", test::png_file(4097, 1, PngKind::grey1)},
      {"4097 high", test::jpeg_file(8, 4097, JpegKind::grey)},
      {"huge declared png", test::png_claiming(png, 100'000, 100'000)},
      {"huge declared jpeg", test::jpeg_claiming(jpeg, 65'000, 65'000)},
      {"decompression bomb", test::png_bomb(4096, 4096)},
      {"truncated png", png.substr(0, png.size() / 2)},
      {"png without its end", png.substr(0, png.size() - 12)},
      {"truncated jpeg", jpeg.substr(0, jpeg.size() / 2)},
      {"truncated progressive jpeg",
       test::jpeg_file(40, 30, JpegKind::colour, test::gradient, true).substr(0, 400)},
      {"damaged png data", bad_crc},
      {"signature only", png.substr(0, 8)},
      {"gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"},
      {"webp", std::string("RIFF\x1a\x00\x00\x00WEBPVP8 ", 16) + std::string(14, '\0')},
      {"html", "<!doctype html><title>poster</title>"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(image_data_url(c.bytes));
  }
}

TEST(ThumbnailTest, ReducesToAHeightOf160) {
  struct Case {
    std::uint32_t width, height, thumb_width, thumb_height;
  };
  const Case cases[] = {
      {320, 480, 107, 160}, {1000, 161, 994, 160}, {100, 100, 100, 100},
      {1, 1000, 1, 160},    {3, 4096, 1, 160},     {4096, 200, 3277, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    for (const std::string& bytes : {test::png_file(c.width, c.height, PngKind::grey8),
                                     test::jpeg_file(c.width, c.height, JpegKind::colour)}) {
      auto thumbnail = thumbnail_data_url(*image_data_url(bytes));
      ASSERT_TRUE(thumbnail);
      EXPECT_TRUE(thumbnail->starts_with("data:image/jpeg;base64,"));
      const RgbImage image = test::decode_data_url(*thumbnail);
      EXPECT_EQ(image.width, c.thumb_width);
      EXPECT_EQ(image.height, c.thumb_height);
    }
  }
}

// The mean colour of a decoded image.
Rgba mean_colour(const RgbImage& image) {
  std::uint64_t sums[3] = {0, 0, 0};
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    sums[i % 3] += static_cast<std::uint8_t>(image.pixels[i]);
  }
  const std::uint64_t n = std::max<std::uint64_t>(image.pixels.size() / 3, 1);
  return {static_cast<std::uint8_t>(sums[0] / n), static_cast<std::uint8_t>(sums[1] / n),
          static_cast<std::uint8_t>(sums[2] / n)};
}

TEST(ThumbnailTest, EveryKindComesOutInItsStoredColours) {
  const Rgba colour{200, 40, 90};
  const Rgba see_through{200, 40, 90, 0};
  struct Case {
    const char* name;
    std::string bytes;
    Rgba expected;
  };
  const Case cases[] = {
      {"transparent rgba keeps its colour",
       test::png_file(64, 320, PngKind::rgba8, test::uniform(see_through)), colour},
      {"transparent 16-bit", test::png_file(64, 320, PngKind::rgba16, test::uniform(see_through)),
       colour},
      {"palette with tRNS",
       test::png_file(64, 320, PngKind::palette_trns, test::uniform(see_through)), colour},
      {"grey",
       test::png_file(64, 320, PngKind::grey_alpha8, test::uniform({77, 0, 0, 0})),
       {77, 77, 77}},
      {"16-bit grey",
       test::png_file(64, 320, PngKind::grey16, test::uniform({150})),
       {150, 150, 150}},
      {"one bit", test::png_file(64, 320, PngKind::grey1, test::uniform({255})), {255, 255, 255}},
      {"interlaced", test::png_file(64, 320, PngKind::rgb8, test::uniform(colour), true), colour},
      {"progressive jpeg", test::jpeg_file(64, 320, JpegKind::colour, test::uniform(colour), true),
       colour},
      {"cmyk jpeg", test::jpeg_file(64, 320, JpegKind::cmyk, test::uniform(colour)), colour},
      {"grey jpeg", test::jpeg_file(64, 320, JpegKind::grey, test::uniform({30})), {30, 30, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto url = image_data_url(c.bytes);
    ASSERT_TRUE(url);
    auto thumbnail = thumbnail_data_url(*url);
    ASSERT_TRUE(thumbnail);
    const Rgba mean = mean_colour(test::decode_data_url(*thumbnail));
    EXPECT_NEAR(mean.r, c.expected.r, 4);
    EXPECT_NEAR(mean.g, c.expected.g, 4);
    EXPECT_NEAR(mean.b, c.expected.b, 4);
  }
}

TEST(ThumbnailTest, AveragesEachBlockRatherThanPickingAPixel) {
  // A one-pixel checkerboard of black and white, halved in both directions.
  auto checker = [](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t v = (x + y) % 2 == 0 ? 0 : 255;
    return Rgba{v, v, v};
  };
  auto thumbnail =
      thumbnail_data_url(*image_data_url(test::png_file(640, 320, PngKind::grey8, checker)));
  ASSERT_TRUE(thumbnail);
  const RgbImage image = test::decode_data_url(*thumbnail);
  ASSERT_EQ(image.width, 320u);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    ASSERT_NEAR(static_cast<std::uint8_t>(image.pixels[i]), 128, 3) << "at byte " << i;
  }
}

TEST(ThumbnailTest, RefusesWhatIsNoImageDataUrl) {
  const std::string png = test::png_file(20, 20, PngKind::rgb8);
  const std::string good = data_url("image/png", png);
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"no base64 marker", "data:image/png," + png},
      {"white space in the payload", good.substr(0, 40) + "\n" + good.substr(40)},
      {"wrong padding", good + "="},
      {"not an image", data_url("image/png", "<html></html>")},
      {"decompression bomb", data_url("image/png", test::png_bomb(4096, 4096))},
      {"huge declared size", data_url("image/png", test::png_claiming(png, 5000, 10))},
      {"over 4 MiB", data_url("image/png", png_of_size(4'194'305))},
      {"truncated", data_url("image/png", png.substr(0, png.size() - 30))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(thumbnail_data_url(c.text));
  }
  // The first marker counts, whatever comes before it.
  EXPECT_TRUE(thumbnail_data_url("anything;base64," + base::base64_encode(png)));
}

class FetchArtworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = testing::ReferenceService::start();
    ASSERT_TRUE(started) << started.error().full_text();
    service = std::move(*started);
  }

  std::string put(std::string name, std::string bytes, std::string type = "image/png") {
    testing::ImageSetup setup;
    setup.name = std::move(name);
    setup.bytes = std::move(bytes);
    setup.content_type = std::move(type);
    return service->put_image(std::move(setup));
  }

  std::unique_ptr<testing::ReferenceService> service;
};

TEST_F(FetchArtworkTest, FetchesWithoutCredentialsOrHeadersOfItsOwn) {
  const std::string poster = test::jpeg_file(320, 480, JpegKind::colour, test::gradient, true);
  const std::string logo =
      test::png_file(64, 64, PngKind::palette_trns, test::uniform({1, 2, 3, 0}));
  EXPECT_EQ(fetch_artwork(put("poster.jpg", poster, "image/jpeg"), true),
            data_url("image/jpeg", poster));
  // The format is read from the bytes, not from the stated type.
  EXPECT_EQ(fetch_artwork(put("logo", logo, "application/octet-stream"), true),
            data_url("image/png", logo));

  for (const auto& request : service->requests_to(testing::Endpoint::image)) {
    EXPECT_EQ(request.method, "GET");
    for (const auto& [name, value] : request.headers) {
      EXPECT_EQ(name, "Host") << name << ": " << value;
    }
  }
}

// Addresses are read as a browser reads them, and a poster's image and
// thumbnail come from one fetch.
TEST_F(FetchArtworkTest, AddressesAsABrowserReadsThem) {
  const std::string poster = test::jpeg_file(320, 480, JpegKind::colour);
  const std::string address = put("poster.jpg", poster, "image/jpeg");
  const std::string spaced = put("a poster.jpg", poster, "image/jpeg");
  const std::string with_del = put("poster\x7f.jpg", poster, "image/jpeg");
  const std::string scheme = "http:";
  const std::size_t path = address.find('/', std::string("http://").size());
  std::string backslashed = address;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  struct Case {
    std::string written;
    const char* path_sent;
  };
  const Case cases[] = {
      {"  " + address + " \n", "/images/poster.jpg"},
      {"\t" + address.substr(0, path) + "\n" + address.substr(path) + "\r\n", "/images/poster.jpg"},
      {backslashed, "/images/poster.jpg"},
      {spaced, "/images/a%20poster.jpg"},
      {with_del, "/images/poster%7F.jpg"},
      {address + "#front cover\x7f", "/images/poster.jpg"},
      {scheme + address.substr(scheme.size() + 2), "/images/poster.jpg"},
      {scheme + "/" + address.substr(scheme.size() + 2), "/images/poster.jpg"},
      {address.substr(0, path) + "/covers/../images/./poster.jpg", "/images/poster.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    service->clear_requests();
    EXPECT_EQ(fetch_artwork(c.written, true), data_url("image/jpeg", poster));
    const auto sent = service->requests_to(testing::Endpoint::image);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].raw_path, c.path_sent);
  }

  service->clear_requests();
  auto both = fetch_poster(address, true);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->data_url, data_url("image/jpeg", poster));
  ASSERT_TRUE(both->thumbnail);
  EXPECT_EQ(test::decode_data_url(*both->thumbnail).height, 160u);
  EXPECT_EQ(fetch_thumbnail(address, true), both->thumbnail);
  EXPECT_EQ(service->requests_to(testing::Endpoint::image).size(), 2u);
}

TEST_F(FetchArtworkTest, RefusedAddressesAreNeverAsked) {
  const std::string address = put("poster.png", test::png_file(20, 20, PngKind::rgb8));
  const std::string host_and_path = address.substr(std::string("http://").size());
  const std::string refused[] = {
      "http://user@" + host_and_path,
      "http://user:secret@" + host_and_path,
      "http://:secret@" + host_and_path,
      "ftp://" + host_and_path,
      "file:///etc/passwd",
      "http:///images/poster.png",
      "not an address",
      "",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(fetch_artwork(text, true));
  }
  // Plain http only where the configuration allows it.
  EXPECT_FALSE(fetch_artwork(address, false));
  EXPECT_TRUE(service->requests().empty());
  EXPECT_TRUE(fetch_artwork(address, true));
}

TEST_F(FetchArtworkTest, HostileAnswersGiveNoImage) {
  const std::string good = test::png_file(20, 20, PngKind::rgb8);
  const std::string good_address = put("good.png", good);
  const std::string too_big = png_of_size(4'194'305);

  testing::ImageSetup redirect;
  redirect.name = "moved.png";
  redirect.bytes = good;  // even a sound image in the redirection's body is refused
  redirect.redirect_to = good_address;
  testing::ImageSetup unstated;
  unstated.name = "unstated.png";
  unstated.bytes = too_big;
  unstated.without_length = true;
  testing::ImageSetup unstated_sound = unstated;
  unstated_sound.name = "unstated-sound.png";
  unstated_sound.bytes = png_of_size(4'194'304);

  EXPECT_FALSE(fetch_artwork(service->put_image(redirect), true));
  EXPECT_EQ(service->requests_to(testing::Endpoint::image).size(), 1u);  // not followed
  EXPECT_FALSE(fetch_artwork(put("big.png", too_big), true));
  EXPECT_FALSE(fetch_artwork(service->put_image(unstated), true));
  EXPECT_TRUE(fetch_artwork(service->put_image(unstated_sound), true));
  EXPECT_FALSE(fetch_artwork(put("page.png", "<html>not found</html>", "text/html"), true));
  EXPECT_FALSE(fetch_artwork(put("bomb.png", test::png_bomb(4096, 4096)), true));
  EXPECT_FALSE(fetch_artwork(good_address + "-missing", true));

  using testing::Fault;
  const std::pair<const char*, Fault> faults[] = {{"server error", Fault::answer(500)},
                                                  {"cut short", Fault::cut_answer(40)},
                                                  {"no answer", Fault::hang_up()},
                                                  {"empty", Fault::answer_body(200, "")}};
  for (const auto& [name, fault] : faults) {
    SCOPED_TRACE(name);
    service->add_fault(testing::Endpoint::image, fault);
    EXPECT_FALSE(fetch_artwork(good_address, true));
  }
  EXPECT_TRUE(fetch_artwork(good_address, true));
}

class Discard : public RowSink {
 public:
  bool begin(std::uint32_t, std::uint32_t) override { return true; }
  void row(std::span<const std::uint8_t>) override {}
};

// What a decode may cost is bounded whatever the file says: its scans and
// its working memory.
TEST(ImageDataUrlTest, DecodesStopAtTheirBudget) {
  const std::string many_scans = test::jpeg_of_every_scan(64, 64);
  Discard sound;
  EXPECT_TRUE(decode_image(many_scans, ImageLimits{.max_scans = 1000}, sound));
  EXPECT_FALSE(image_data_url(many_scans));

  struct Case {
    const char* name;
    std::string bytes;
    ImageLimits limits;
  };
  const std::string progressive = test::jpeg_file(64, 64, JpegKind::colour, test::gradient, true);
  const std::string interlaced = test::png_file(64, 64, PngKind::rgb8, test::gradient, true);
  const Case cases[] = {
      {"scans", progressive, {.max_scans = 2}},
      {"interlaced png memory", interlaced, {.max_decoder_memory = 64 * 64 * 3 - 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Discard discard;
    EXPECT_TRUE(decode_image(c.bytes, ImageLimits{}, discard));
    EXPECT_FALSE(decode_image(c.bytes, c.limits, discard));
  }
}

// Every image within the limits decodes, the largest progressive JPEGs (all
// their coefficients held until the last scan) and interlaced PNGs (held
// whole) included.
TEST(ImageDataUrlTest, TheLargestImagesWithinTheLimitsDecode) {
  const auto plain = test::uniform({10, 20, 30, 40});
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"progressive cmyk jpeg", test::jpeg_file(4096, 4096, JpegKind::cmyk, plain, true)},
      {"progressive 4:4:4 jpeg", test::jpeg_file(4096, 4096, JpegKind::colour_444, plain, true)},
      {"progressive 4:2:0 jpeg", test::jpeg_file(4096, 4096, JpegKind::colour, plain, true)},
      {"progressive grey jpeg", test::jpeg_file(4096, 4096, JpegKind::grey, plain, true)},
      {"baseline cmyk jpeg", test::jpeg_file(4096, 4096, JpegKind::cmyk, plain)},
      {"interlaced rgba png", test::png_file(4096, 4096, PngKind::rgba8, plain, true)},
      {"interlaced 16-bit grey and alpha png",
       test::png_file(4096, 4096, PngKind::grey_alpha16, plain, true)},
      {"interlaced 16-bit rgba png, half height",
       test::png_file(4096, 2048, PngKind::rgba16, plain, true)},
      {"16-bit rgba png, half height", test::png_file(4096, 2048, PngKind::rgba16, plain)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(image_data_url(c.bytes));
  }
}

// A PNG's compressed data may inflate to its rows and no further, so that
// a tiny file cannot make a decode inflate without end; the count is of
// bytes, never of time, and compressed text is never inflated.
TEST(ImageDataUrlTest, APngInflatesToItsRowsAndNoFurther) {
  struct Case {
    const char* name;
    std::string bytes;
    bool sound;
  };
  const Case cases[] = {
      {"exactly its rows", test::png_inflating_past_its_rows(2048, 2048, 0), true},
      {"one byte past its rows", test::png_inflating_past_its_rows(2048, 2048, 1), false},
      {"256 MiB past its rows", test::png_inflating_past_its_rows(64, 64, 256ull << 20), false},
      {"16 MiB of compressed text",
       test::png_with_ztxt(test::png_file(64, 64, PngKind::rgb8), 16ull << 20), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(image_data_url(c.bytes).has_value(), c.sound);
  }
}

constexpr std::size_t kListBodies = kBodiesAtOnce - kScreenBodies;

// The list's posters, each fetched on a thread of its own as the list asks
// for them.
class ListPosters {
 public:
  ListPosters(const HeldImageHost& host, std::size_t count) : thumbnails_(count) {
    for (std::size_t n = 0; n < count; ++n) {
      fetches_.emplace_back([&, n] { thumbnails_[n] = fetch_thumbnail(host.address(n), true); });
    }
  }
  // Waits for every fetch; whether every poster came with its thumbnail.
  bool all_arrive() {
    for (auto& fetch : fetches_) fetch.join();
    fetches_.clear();
    return std::ranges::all_of(thumbnails_, [](const auto& t) { return t.has_value(); });
  }
  ~ListPosters() {
    for (auto& fetch : fetches_) fetch.join();
  }

 private:
  std::vector<std::optional<std::string>> thumbnails_;
  std::vector<std::thread> fetches_;
};

// A host slow to answer holds no body turn: every poster asked for reaches
// it at once, and every one arrives once it answers.
TEST(FetchBudgetTest, AHostSlowToAnswerHoldsNoTurn) {
  HeldImageHost host(test::jpeg_file(320, 480, JpegKind::colour), HeldImageHost::Hold::answer);
  constexpr std::size_t kPosters = 3 * kBodiesAtOnce;
  ListPosters posters(host, kPosters);
  EXPECT_TRUE(eventually([&] { return host.held() == kPosters; }))
      << host.held() << " of " << kPosters << " asked";
  EXPECT_EQ(body_turns().held(ArtworkLane::list), 0u);
  EXPECT_EQ(body_turns().waiting(ArtworkLane::list), 0u);
  host.let_go();
  EXPECT_TRUE(posters.all_arrive());
  EXPECT_EQ(body_turns().held(ArtworkLane::list), 0u);
}

// Bodies that trickle hold the list's turns, at most kListBodies of them
// while the others wait theirs; the shown screen's artwork and any address
// refused without request still end at once, and every poster arrives.
TEST(FetchBudgetTest, TheScreensArtworkAndRefusalsNeverWaitBehindTheList) {
  HeldImageHost host(test::jpeg_file(320, 480, JpegKind::colour),
                     HeldImageHost::Hold::rest_of_body);
  constexpr std::size_t kPosters = 3 * kListBodies;
  ListPosters posters(host, kPosters);
  EXPECT_TRUE(eventually([&] {
    return body_turns().held(ArtworkLane::list) == kListBodies &&
           body_turns().waiting(ArtworkLane::list) == kPosters - kListBodies;
  })) << body_turns().held(ArtworkLane::list)
      << " held, " << body_turns().waiting(ArtworkLane::list) << " waiting";

  const std::string refused = "http://user@" + host.quick(9).substr(std::string("http://").size());
  struct Case {
    const char* name;
    std::function<bool()> fetch;  // whether an image came
    bool image;
  };
  const Case cases[] = {
      {"the screen's logo", [&] { return fetch_artwork(host.quick(0), true).has_value(); }, true},
      {"the screen's poster", [&] { return fetch_poster(host.quick(1), true).has_value(); }, true},
      {"the screen's three images at once",
       [&] {
         std::optional<std::string> images[3];
         {
           std::vector<std::jthread> three;
           for (std::size_t i = 0; i < 3; ++i) {
             three.emplace_back([&, i] { images[i] = fetch_artwork(host.quick(2 + i), true); });
           }
         }
         return std::ranges::all_of(images, [](const auto& i) { return i.has_value(); });
       },
       true},
      {"a list poster with credentials in its address",
       [&] { return fetch_thumbnail(refused, true).has_value(); }, false},
      {"a list poster over ftp",
       [&] { return fetch_thumbnail("ftp://127.0.0.1/a", true).has_value(); }, false},
      {"a list poster over plain http where it is not allowed",
       [&] { return fetch_thumbnail(host.quick(5), false).has_value(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> ended = false;
    bool image = false;
    std::thread fetch([&] {
      image = c.fetch();
      ended = true;
    });
    EXPECT_TRUE(eventually([&] { return ended.load(); }));
    if (!ended) host.let_go();
    fetch.join();
    EXPECT_EQ(image, c.image);
  }
  EXPECT_EQ(body_turns().held(ArtworkLane::list), kListBodies);
  host.let_go();
  EXPECT_TRUE(posters.all_arrive());
  EXPECT_EQ(body_turns().held(ArtworkLane::list), 0u);
  EXPECT_EQ(body_turns().held(ArtworkLane::screen), 0u);
}

// An upload session's fetch takes its body turn in the lane that its flag
// names: the list's while the upload is not shown, the screen's while it is.
TEST(FetchBudgetTest, ASessionsFetchTakesTheTurnsOfTheLaneItsFlagNames) {
  HeldImageHost host(test::jpeg_file(320, 480, JpegKind::colour),
                     HeldImageHost::Hold::rest_of_body);
  const auto hidden = std::make_shared<std::atomic<bool>>(false);
  const auto shown = std::make_shared<std::atomic<bool>>(true);
  std::optional<std::string> images[2];
  std::vector<std::jthread> fetches;
  fetches.emplace_back([&] {
    images[0] = fetch_artwork(host.address(0), true, [hidden] { return lane_of(hidden); });
  });
  EXPECT_TRUE(eventually([] { return body_turns().held(ArtworkLane::list) == 1; }));
  fetches.emplace_back([&] {
    images[1] = fetch_artwork(host.address(1), true, [shown] { return lane_of(shown); });
  });
  EXPECT_TRUE(eventually([] { return body_turns().held(ArtworkLane::screen) == 1; }));
  EXPECT_EQ(body_turns().held(ArtworkLane::list), 1u);
  host.let_go();
  fetches.clear();
  EXPECT_TRUE(images[0] && images[1]);
  EXPECT_EQ(body_turns().held(ArtworkLane::list) + body_turns().held(ArtworkLane::screen), 0u);
}

// Decodes that run at once share one memory budget: each takes its share,
// as its header tells, before its first pixel and gives it back at its end;
// a decode that needs more than the whole budget is refused without
// waiting. All coefficients of a progressive JPEG of 1024 x 1024 CMYK take
// 8 MiB, an interlaced PNG of 1024 x 1024 is held whole in 3 MiB; their
// plain forms need a few rows.
TEST(ImageDataUrlTest, DecodesShareOneMemoryBudget) {
  const auto plain = test::uniform({1, 2, 3});
  constexpr std::uint64_t kMiB = 1024 * 1024;
  struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t budget;
    bool decodes;
  };
  const Case cases[] = {
      {"baseline jpeg", test::jpeg_file(1024, 1024, JpegKind::cmyk, plain), 4 * kMiB, true},
      {"progressive jpeg", test::jpeg_file(1024, 1024, JpegKind::cmyk, plain, true), 4 * kMiB,
       false},
      {"progressive jpeg, room enough", test::jpeg_file(1024, 1024, JpegKind::cmyk, plain, true),
       12 * kMiB, true},
      {"png", test::png_file(1024, 1024, PngKind::rgb8, plain), 2 * kMiB, true},
      {"interlaced png", test::png_file(1024, 1024, PngKind::rgb8, plain, true), 2 * kMiB, false},
      {"interlaced png, room enough", test::png_file(1024, 1024, PngKind::rgb8, plain, true),
       6 * kMiB, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryBudget budget(c.budget);
    Discard discard;
    EXPECT_EQ(decode_image(c.bytes, ImageLimits{}, discard, &budget), c.decodes);
    // Whatever the verdict, the whole budget is free again.
    EXPECT_TRUE(budget.reserve(c.budget));
  }
}

}  // namespace
}  // namespace orvanta::service
