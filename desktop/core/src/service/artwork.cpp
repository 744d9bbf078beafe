#include "artwork.h"

#include <sys/mman.h>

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

constexpr std::size_t kDecodesAtOnce = 2;  // of the list
constexpr std::size_t kScreenDecodes = 1;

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

// The program's decodes: two of the list's at a time and one more for the
// shown screen, so that however many images are asked for at once, the
// memory and time they cost is that of a few, and the screen's images never
// wait behind the list's.
LaneTurns& decode_turns() {
  static LaneTurns turns(kDecodesAtOnce + kScreenDecodes, kDecodesAtOnce);
  return turns;
}

// A turn held until its end.
class Turn {
 public:
  Turn(LaneTurns& turns, ArtworkLane lane) : turns_(&turns), lane_(lane) { turns.take(lane); }
  Turn(Turn&& other) noexcept : turns_(std::exchange(other.turns_, nullptr)), lane_(other.lane_) {}
  Turn& operator=(Turn&&) = delete;
  ~Turn() {
    if (turns_ != nullptr) turns_->give_back(lane_);
  }

 private:
  LaneTurns* turns_;
  ArtworkLane lane_;
};

// The working memory of the program's decodes, shared by those that run
// at once: room for the largest image within the limits, or for two of
// most others.
MemoryBudget& decode_memory() {
  static MemoryBudget budget(ImageLimits{}.max_decoder_memory);
  return budget;
}

// Decodes `bytes` into `sink` in its turn of `lane`.
bool decode_in_turn(std::string_view bytes, RowSink& sink, ArtworkLane lane) {
  if (bytes.size() > kMaxArtworkBytes) return false;
  const Turn turn(decode_turns(), lane);
  return decode_image(bytes, ImageLimits{}, sink, &decode_memory());
}

bool sound_image(std::string_view bytes, ArtworkLane lane) {
  DiscardRows discard;
  return decode_in_turn(bytes, discard, lane);
}

// The reduced image of `bytes`, from one decode that also proves it sound.
std::optional<RgbImage> reduced(std::string_view bytes, ArtworkLane lane) {
  Thumbnail thumbnail;
  if (!decode_in_turn(bytes, thumbnail, lane)) return std::nullopt;
  return thumbnail.take();
}

// The JPEG data URL of a reduced image.
std::optional<std::string> thumbnail_url(const RgbImage& image) {
  auto jpeg = encode_jpeg(image, kThumbnailQuality);
  if (!jpeg) return std::nullopt;
  return "data:image/jpeg;base64," + base::base64_encode(*jpeg);
}

std::optional<std::string> thumbnail_of(std::string_view bytes, ArtworkLane lane) {
  auto image = reduced(bytes, lane);
  if (!image) return std::nullopt;
  return thumbnail_url(*image);
}

// The data URL of bytes already proven sound.
std::string data_url_of(std::string_view bytes) {
  const char* type = *sniff_image_format(bytes) == ImageFormat::png ? "image/png" : "image/jpeg";
  return "data:" + std::string(type) + ";base64," + base::base64_encode(bytes);
}

// A body's bytes, in a mapping of their own that goes back to the system as
// soon as they are dropped. From the allocator, the memory of a body would
// stay with the pool of the thread that fetched it, kept for that pool's
// next allocations, so that fetches on many threads would keep the memory
// of many bodies long after their own were gone.
class BodyBytes {
 public:
  BodyBytes() = default;
  // Room for `capacity` bytes; none when the system refuses it.
  explicit BodyBytes(std::size_t capacity) {
    if (capacity == 0) return;
    void* mapped =
        ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return;
    data_ = static_cast<char*>(mapped);
    capacity_ = capacity;
  }
  BodyBytes(BodyBytes&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        capacity_(std::exchange(other.capacity_, 0)),
        size_(std::exchange(other.size_, 0)) {}
  BodyBytes& operator=(BodyBytes&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(capacity_, other.capacity_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~BodyBytes() {
    if (data_ != nullptr) ::munmap(data_, capacity_);
  }

  // False, keeping nothing of it, when `piece` does not fit.
  bool append(std::string_view piece) {
    if (piece.size() > capacity_ - size_) return false;
    std::copy(piece.begin(), piece.end(), data_ + size_);
    size_ += piece.size();
    return true;
  }
  std::string_view view() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// A fetched body, with the turn that it holds until the caller is done with
// it.
struct Fetched {
  std::optional<Turn> turn;
  BodyBytes bytes;
};

ArtworkLane lane_now(const LaneOf& lane) { return lane ? lane() : ArtworkLane::screen; }

// Whether the address may be fetched at all; nothing is sent otherwise.
bool fetchable(std::string_view address, bool allow_http) {
  auto url = base::parse_url(address);
  if (!url || url->has_credentials || url->host.empty()) return false;
  return url->scheme == "https" || (allow_http && url->scheme == "http");
}

// The length an answer states, when it states one in digits; more than the
// image limit stands for any longer one.
std::optional<std::uint64_t> stated_length(const base::HttpHead& head) {
  const auto text = head.header("content-length");
  if (!text || text->empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;  // the client refuses it itself
    value = std::min(value * 10 + static_cast<std::uint64_t>(c - '0'), kMaxArtworkBytes + 1);
  }
  return value;
}

// Whether a fetch that got no answer ended because its host did not answer:
// no connection could be made, or the time ran out.
bool host_silent(const base::Failure& failure) {
  const auto* transport = failure.find<base::TransportFailure>();
  if (transport == nullptr) return false;
  switch (transport->cause) {
    case base::TransportCause::no_route:
    case base::TransportCause::connect:
    case base::TransportCause::timeout:
      return true;
    default:
      return false;
  }
}

// The image file at `given`, within the size limit, with the fetch's turn
// of `lane`. The address is read, and asked for, as a browser reads and
// asks for it. Tells in `*answer`, when given, whether the host answered.
std::optional<Fetched> fetch_image(std::string_view given, bool allow_http, const LaneOf& lane,
                                   const FetchTimes& times, HostAnswer* answer) {
  if (answer != nullptr) *answer = HostAnswer::answered;
  const std::optional<std::string> read = base::browser_address(given);
  if (!read || !fetchable(*read, allow_http)) return std::nullopt;
  base::HttpClientOptions options;
  options.connect_timeout = times.connect;
  options.allow_http = allow_http;
  auto client = base::HttpClient::create(options);
  if (!client) return std::nullopt;

  base::HttpRequest request;  // GET, no header of ours
  request.url = *read;
  // The fetch keeps its own time, which leaves out the wait for its turn.
  request.limit = base::TimeLimit::by_caller;
  auto deadline = std::chrono::steady_clock::now() + times.whole;
  Fetched fetched;
  bool head = false;
  std::optional<std::uint64_t> stated;
  base::BodySink sink;
  sink.on_head = [&](const base::HttpHead& answer_head) {
    head = true;
    if (answer_head.status < 200 || answer_head.status > 299) return false;
    stated = stated_length(answer_head);
    // An over-long stated length ends the fetch before the body.
    return !stated || *stated <= kMaxArtworkBytes;
  };
  sink.on_body = [&](std::string_view piece) {
    if (!fetched.turn) {
      const auto asked = std::chrono::steady_clock::now();
      fetched.turn.emplace(body_turns(), lane_now(lane));
      deadline += std::chrono::steady_clock::now() - asked;
      // Room for the stated length, or for the limit and one byte more.
      fetched.bytes = BodyBytes(stated.value_or(kMaxArtworkBytes + 1));
    }
    // A body that grows past the limit is cut off.
    return fetched.bytes.append(piece) && fetched.bytes.view().size() <= kMaxArtworkBytes;
  };
  bool timed_out = false;
  request.keep_going = [&] {
    timed_out = std::chrono::steady_clock::now() >= deadline;
    return !timed_out;
  };
  auto response = client->send(request, sink);
  if (answer != nullptr && !head && (timed_out || (!response && host_silent(response.error())))) {
    *answer = HostAnswer::unanswered;
  }
  if (!response || response->body_state != base::HttpResponse::BodyState::complete ||
      response->status < 200 || response->status > 299) {
    return std::nullopt;
  }
  return fetched;
}

// The data URL of `bytes` once decoded in `lane`.
std::optional<std::string> image_data_url_in(std::string_view bytes, ArtworkLane lane) {
  if (!sound_image(bytes, lane)) return std::nullopt;
  return data_url_of(bytes);
}

}  // namespace

LaneTurns::LaneTurns(std::size_t total, std::size_t list_most)
    : total_(total), list_most_(std::min(list_most, total)) {}

bool LaneTurns::free_for(ArtworkLane lane) const {
  if (list_.held + screen_.held >= total_) return false;
  if (lane == ArtworkLane::screen) return true;
  const bool screen_waits = screen_.next_ticket != screen_.next_served;
  return list_.held < list_most_ && !screen_waits;
}

void LaneTurns::take(ArtworkLane lane) {
  {
    std::unique_lock lock(mutex_);
    Lane& own = of(lane);
    const std::uint64_t ticket = own.next_ticket++;
    freed_.wait(lock, [&] { return ticket == own.next_served && free_for(lane); });
    ++own.held;
    ++own.next_served;
  }
  // The next in line may find a turn free as well.
  freed_.notify_all();
}

void LaneTurns::give_back(ArtworkLane lane) {
  {
    std::lock_guard lock(mutex_);
    --of(lane).held;
  }
  freed_.notify_all();
}

std::size_t LaneTurns::held(ArtworkLane lane) const {
  std::lock_guard lock(mutex_);
  return of(lane).held;
}

std::size_t LaneTurns::waiting(ArtworkLane lane) const {
  std::lock_guard lock(mutex_);
  const Lane& own = of(lane);
  return static_cast<std::size_t>(own.next_ticket - own.next_served);
}

LaneTurns& body_turns() {
  static LaneTurns turns(kBodiesAtOnce, kBodiesAtOnce - kScreenBodies);
  return turns;
}

std::string artwork_host(std::string_view address) {
  const std::optional<std::string> read = base::browser_address(address);
  if (!read) return {};
  const auto scheme_end = read->find("://");
  if (scheme_end == std::string::npos) return {};
  return read->substr(0, read->find_first_of("/?#", scheme_end + 3));
}

std::optional<std::string> fetch_artwork(std::string_view address, bool allow_http,
                                         const LaneOf& lane, const FetchTimes& times,
                                         HostAnswer* answer) {
  auto fetched = fetch_image(address, allow_http, lane, times, answer);
  if (!fetched) return std::nullopt;
  return image_data_url_in(fetched->bytes.view(), lane_now(lane));
}

std::optional<Poster> fetch_poster(std::string_view address, bool allow_http, const LaneOf& lane,
                                   const FetchTimes& times, HostAnswer* answer) {
  auto fetched = fetch_image(address, allow_http, lane, times, answer);
  if (!fetched) return std::nullopt;
  auto image = reduced(fetched->bytes.view(), lane_now(lane));
  if (!image) return std::nullopt;
  return Poster{data_url_of(fetched->bytes.view()), thumbnail_url(*image)};
}

std::optional<std::string> fetch_thumbnail(std::string_view address, bool allow_http,
                                           const FetchTimes& times, HostAnswer* answer) {
  auto fetched = fetch_image(
      address, allow_http, [] { return ArtworkLane::list; }, times, answer);
  if (!fetched) return std::nullopt;
  return thumbnail_of(fetched->bytes.view(), ArtworkLane::list);
}

std::optional<std::string> image_data_url(std::string_view bytes) {
  return image_data_url_in(bytes, ArtworkLane::screen);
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
  return thumbnail_of(*bytes, ArtworkLane::screen);
}

}  // namespace orvanta::service
