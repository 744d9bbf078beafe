#include "artwork.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "base/src/base64.h"
#include "base/src/http_client.h"
#include "base/src/url.h"
#include "desktop/core/src/service/image_codec.h"

namespace orvanta::service {
namespace {

constexpr std::chrono::milliseconds kConnectTimeout{5'000};
constexpr std::chrono::milliseconds kFetchTimeout{15'000};
constexpr std::size_t kDecodesAtOnce = 2;

// Checks an image and throws its pixels away.
class DiscardRows : public RowSink {
 public:
  bool begin(std::uint32_t, std::uint32_t) override { return true; }
  void row(std::span<const std::uint8_t>) override {}
};

// Reduces the rows as they arrive: each output pixel is the mean of the
// block of input pixels under it. Input row y falls in output row
// y * out_height / height (rounded down), and likewise for columns, so the
// blocks tile the image and none is empty.
class Thumbnail : public RowSink {
 public:
  bool begin(std::uint32_t width, std::uint32_t height) override {
    width_ = width;
    height_ = height;
    image_.height = std::min(height, kThumbnailHeight);
    image_.width = height <= kThumbnailHeight ? width : reduced_width(width, height);
    image_.pixels.assign(std::size_t{image_.width} * image_.height * 3, '\0');
    column_block_.resize(width);
    block_columns_.assign(image_.width, 0);
    for (std::uint32_t x = 0; x < width; ++x) {
      column_block_[x] = static_cast<std::uint32_t>(std::uint64_t{x} * image_.width / width);
      ++block_columns_[column_block_[x]];
    }
    sums_.assign(std::size_t{image_.width} * 3, 0);
    return true;
  }

  void row(std::span<const std::uint8_t> rgb) override {
    if (y_ == height_ || rgb.size() != std::size_t{width_} * 3) return;
    for (std::uint32_t x = 0; x < width_; ++x) {
      for (std::size_t c = 0; c < 3; ++c) sums_[column_block_[x] * 3 + c] += rgb[x * 3 + c];
    }
    ++rows_in_block_;
    const std::uint32_t block = out_row(y_);
    ++y_;
    if (y_ == height_ || out_row(y_) != block) emit(block);
  }

  RgbImage take() { return std::move(image_); }

 private:
  // round(width x 160 / height), halves away from zero, at least 1.
  static std::uint32_t reduced_width(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t scaled = std::uint64_t{width} * kThumbnailHeight;
    const auto rounded =
        static_cast<std::uint32_t>((2 * scaled + height) / (2 * std::uint64_t{height}));
    return std::max<std::uint32_t>(rounded, 1);
  }

  std::uint32_t out_row(std::uint32_t y) const {
    return static_cast<std::uint32_t>(std::uint64_t{y} * image_.height / height_);
  }

  void emit(std::uint32_t block) {
    char* out = image_.pixels.data() + std::size_t{block} * image_.width * 3;
    for (std::uint32_t x = 0; x < image_.width; ++x) {
      const std::uint64_t count = std::uint64_t{block_columns_[x]} * rows_in_block_;
      for (std::size_t c = 0; c < 3; ++c) {
        const std::uint64_t mean = (sums_[x * 3 + c] + count / 2) / count;
        out[x * 3 + c] = static_cast<char>(static_cast<std::uint8_t>(mean));
      }
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    rows_in_block_ = 0;
  }

  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t y_ = 0;
  std::uint32_t rows_in_block_ = 0;
  std::vector<std::uint32_t> column_block_;   // by input column
  std::vector<std::uint32_t> block_columns_;  // input columns per output column
  std::vector<std::uint64_t> sums_;           // of the current output row
  RgbImage image_;
};

// The program's decodes, taken in order of arrival, at most
// kDecodesAtOnce at a time: however many images are asked for at once,
// the memory and time they cost is that of two.
class DecodeQueue {
 public:
  // Waits for a turn, runs `decode`, and gives the turn to the next one.
  bool run(const std::function<bool()>& decode) {
    {
      std::unique_lock lock(mutex_);
      const std::uint64_t ticket = next_ticket_++;
      turn_.wait(lock, [&] { return ticket == next_turn_ && running_ < kDecodesAtOnce; });
      ++next_turn_;
      ++running_;
    }
    // The next in line may start now when a turn is still free.
    turn_.notify_all();
    const bool decoded = decode();
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    turn_.notify_all();
    return decoded;
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t next_turn_ = 0;
  std::size_t running_ = 0;
};

DecodeQueue& decode_queue() {
  static DecodeQueue queue;
  return queue;
}

// The working memory of the program's decodes, shared by those that run
// at once: room for the largest image within the limits, or for two of
// most others.
MemoryBudget& decode_memory() {
  static MemoryBudget budget(ImageLimits{}.max_decoder_memory);
  return budget;
}

// Decodes `bytes` into `sink` in the program's decode queue.
bool decode_in_turn(std::string_view bytes, RowSink& sink) {
  if (bytes.size() > kMaxArtworkBytes) return false;
  return decode_queue().run(
      [&] { return decode_image(bytes, ImageLimits{}, sink, &decode_memory()); });
}

bool sound_image(std::string_view bytes) {
  DiscardRows discard;
  return decode_in_turn(bytes, discard);
}

// The reduced image of `bytes`, from one decode that also proves it sound.
std::optional<RgbImage> reduced(std::string_view bytes) {
  Thumbnail thumbnail;
  if (!decode_in_turn(bytes, thumbnail)) return std::nullopt;
  return thumbnail.take();
}

// The JPEG data URL of a reduced image.
std::optional<std::string> thumbnail_url(const RgbImage& image) {
  auto jpeg = encode_jpeg(image, kThumbnailQuality);
  if (!jpeg) return std::nullopt;
  return "data:image/jpeg;base64," + base::base64_encode(*jpeg);
}

std::optional<std::string> thumbnail_of(std::string_view bytes) {
  auto image = reduced(bytes);
  if (!image) return std::nullopt;
  return thumbnail_url(*image);
}

// The data URL of bytes already proven sound.
std::string data_url_of(std::string_view bytes) {
  const char* type = *sniff_image_format(bytes) == ImageFormat::png ? "image/png" : "image/jpeg";
  return "data:" + std::string(type) + ";base64," + base::base64_encode(bytes);
}

// A fetch's share of fetch_memory(): the most its body may take. Every
// share fits in the budget, so any image within the limits is fetched.
constexpr std::uint64_t kBodyShare = kMaxArtworkBytes + 1;

// A fetch's share, taken in order of arrival (waiting while kBodiesAtOnce
// others hold theirs) and given back when it ends.
class BodyShare {
 public:
  BodyShare() { fetch_memory().reserve(kBodyShare); }
  BodyShare(BodyShare&& other) noexcept : held_(std::exchange(other.held_, false)) {}
  BodyShare& operator=(BodyShare&&) = delete;
  ~BodyShare() {
    if (held_) fetch_memory().release(kBodyShare);
  }

 private:
  bool held_ = true;
};

// A fetched body, with the share that it holds until the caller is done with
// it.
struct Fetched {
  BodyShare share;
  std::string bytes;
};

// Whether the address may be fetched at all; nothing is sent otherwise.
bool fetchable(std::string_view address, bool allow_http) {
  auto url = base::parse_url(address);
  if (!url || url->has_credentials || url->host.empty()) return false;
  return url->scheme == "https" || (allow_http && url->scheme == "http");
}

// The image file at `given`, within the size limit, with the fetch's share
// of the budget. The address is read, and asked for, as a browser reads and
// asks for it.
std::optional<Fetched> fetch_image(std::string_view given, bool allow_http) {
  // Taken before anything is allocated on this thread: the allocator keeps
  // a pool for each thread that allocates at once, so a fetch that waits
  // its turn without allocating costs no more than its thread.
  BodyShare share;
  const std::optional<std::string> read = base::browser_address(given);
  if (!read || !fetchable(*read, allow_http)) return std::nullopt;
  const std::string& address = *read;
  base::HttpClientOptions options;
  options.connect_timeout = kConnectTimeout;
  options.request_timeout = kFetchTimeout;
  options.allow_http = allow_http;
  auto client = base::HttpClient::create(options);
  if (!client) return std::nullopt;

  base::HttpRequest request;  // GET, no header of ours
  request.url = address;
  // An over-long stated length ends the fetch before the body; a body that
  // grows past the limit is cut off.
  request.answer_limit = kMaxArtworkBytes;
  auto response = client->send(request);
  if (!response || response->body_state != base::HttpResponse::BodyState::complete ||
      response->status < 200 || response->status > 299) {
    return std::nullopt;
  }
  return Fetched{std::move(share), std::move(response->body)};
}

}  // namespace

MemoryBudget& fetch_memory() {
  static MemoryBudget budget(kBodiesAtOnce * kBodyShare);
  return budget;
}

std::optional<std::string> fetch_artwork(std::string_view address, bool allow_http) {
  auto fetched = fetch_image(address, allow_http);
  if (!fetched) return std::nullopt;
  return image_data_url(fetched->bytes);
}

std::optional<Poster> fetch_poster(std::string_view address, bool allow_http) {
  auto fetched = fetch_image(address, allow_http);
  if (!fetched) return std::nullopt;
  auto image = reduced(fetched->bytes);
  if (!image) return std::nullopt;
  return Poster{data_url_of(fetched->bytes), thumbnail_url(*image)};
}

std::optional<std::string> fetch_thumbnail(std::string_view address, bool allow_http) {
  auto fetched = fetch_image(address, allow_http);
  if (!fetched) return std::nullopt;
  return thumbnail_of(fetched->bytes);
}

std::optional<std::string> image_data_url(std::string_view bytes) {
  if (!sound_image(bytes)) return std::nullopt;
  return data_url_of(bytes);
}

std::optional<std::string> thumbnail_data_url(std::string_view data_url) {
  constexpr std::string_view marker = ";base64,";
  const auto at = data_url.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view payload = data_url.substr(at + marker.size());
  // Longer text cannot decode to an image within the limit.
  if (payload.size() / 4 * 3 > kMaxArtworkBytes + 2) return std::nullopt;
  auto bytes = base::base64_decode(payload);
  if (!bytes) return std::nullopt;
  return thumbnail_of(*bytes);
}

}  // namespace orvanta::service
