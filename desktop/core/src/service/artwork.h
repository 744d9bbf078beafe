// Artwork: poster and logo images fetched by address, checked, and handed to
// the page as data URLs, so that the page needs no network access of its own.
//
// Limits, applied wherever bytes become an image (after a fetch and again
// when a thumbnail is made from a data URL):
//   - at most 4 MiB (4,194,304 bytes) of image file;
//   - PNG or JPEG, recognised by the leading bytes;
//   - at most 4096 x 4096 pixels and 64 MiB of pixels, read from the header
//     before any pixel is decoded;
//   - the whole image decodes without error.
// A fetch sends no credentials and no header of this program's own, follows
// no redirection, reads no body whose stated length is over the limit and
// stops reading one that grows over it.
//
// Decoding costs memory and time that a file's size does not tell: every
// decode of the program waits its turn, in order of arrival within its lane
// (see ArtworkLane), and at most two of the list's run at a time, with one
// more turn kept for the shown screen's; the working memory each needs,
// known from its header before its first pixel, comes from one budget of
// 160 MiB that they share (a decode waits until its share is free); each
// decode's work is bounded (see ImageLimits), and a poster is decoded once
// for both its image and its thumbnail.
//
// Fetching costs a thread and a connection while it runs, which the queue
// the program's fetches run from bounds (see ArtworkQueue), and the memory
// of the body until its image is decoded: however many fetches run at once,
// at most kBodiesAtOnce hold a body at a time (see body_turns). A fetch
// takes its turn when the first byte of its body arrives, so that a host
// slow to connect or to answer holds none, and gives it back once its image
// is decoded; an address refused without request waits for nothing. The
// time a fetch waits for its turn does not count against its time-out.
//
// None of the operations says why it failed: every refusal is "no image".
// They may run on several threads at once; the decode turns, the decode
// memory and the body turns are all they share.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/core/src/service/image_codec.h"

namespace orvanta::service {

inline constexpr std::uint64_t kMaxArtworkBytes = 4ull * 1024 * 1024;
// Fetches that hold a body at once: room for the two decodes of the list
// that run and for the next ones to arrive meanwhile, and for the images
// of the shown screen (its logo, poster and distributor's logo), which the
// list's posters never take.
inline constexpr std::size_t kBodiesAtOnce = 8;
inline constexpr std::size_t kScreenBodies = 3;
inline constexpr std::uint32_t kThumbnailHeight = 160;
inline constexpr int kThumbnailQuality = 80;

// Whose images a fetch or a decode serves: the posters of the lists, or the
// artwork of the screen shown, which never waits behind the lists'.
enum class ArtworkLane : std::uint8_t { list, screen };

// Turns shared by the two lanes: at most `total` at once, of which the list
// holds at most `list_most`, the rest being the screen's alone; a screen
// turn may also take any that the list leaves free, and goes before every
// list turn that waits. Within a lane, turns are given in order of
// arrival. Thread-safe.
class LaneTurns {
 public:
  LaneTurns(std::size_t total, std::size_t list_most);
  LaneTurns(const LaneTurns&) = delete;
  LaneTurns& operator=(const LaneTurns&) = delete;

  // Waits for a turn in `lane` and takes it.
  void take(ArtworkLane lane);
  void give_back(ArtworkLane lane);

  // How many turns of `lane` are held now, and how many wait.
  std::size_t held(ArtworkLane lane) const;
  std::size_t waiting(ArtworkLane lane) const;

 private:
  struct Lane {
    std::size_t held = 0;
    std::uint64_t next_ticket = 0;
    std::uint64_t next_served = 0;
  };
  Lane& of(ArtworkLane lane) { return lane == ArtworkLane::list ? list_ : screen_; }
  const Lane& of(ArtworkLane lane) const { return lane == ArtworkLane::list ? list_ : screen_; }
  bool free_for(ArtworkLane lane) const;

  const std::size_t total_;
  const std::size_t list_most_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  Lane list_, screen_;
};

// Whose turns a fetch takes: asked each time it takes one (for its body,
// then for its decode), so that an image whose upload has been shown
// meanwhile takes the screen's. Empty: always the screen's.
using LaneOf = std::function<ArtworkLane()>;

// The turns of the program's fetches to hold a body: kBodiesAtOnce at
// once, kScreenBodies of them kept for the shown screen. Each turn stands
// for the most a body may take (kMaxArtworkBytes + 1), so that the bodies
// held at once never pass kBodiesAtOnce x (kMaxArtworkBytes + 1) bytes.
LaneTurns& body_turns();

// The time-outs of an image fetch: to connect, and for the whole fetch
// (leaving out the wait for its body turn).
struct FetchTimes {
  std::chrono::milliseconds connect{5'000};
  std::chrono::milliseconds whole{15'000};
};

// Whether a fetch's host answered it: `unanswered` when no answer came
// before the fetch ended, because no connection to the host could be made
// (refused, no route, or the connect time-out passed) or because the whole
// time-out passed before the answer's head. Any answer, even a refusal or a
// broken body, is `answered`.
enum class HostAnswer : std::uint8_t { answered, unanswered };

// The host a fetch of `address` asks, as the fetch reads the address (see
// fetch_artwork): "scheme://host[:port]"; empty when the address cannot be
// read.
std::string artwork_host(std::string_view address);

// Fetches the image at `address` (read, and asked for, as a browser reads
// and asks for an address: see base::browser_address) (https; plain http
// too when `allow_http`, towards a loopback host only) on a client of its
// own within `times` and gives its data URL; sets `*answer`, when given, to
// whether the host answered. This and fetch_poster are the fetches of the
// upload sessions' images, whose turns are those of `lane`.
std::optional<std::string> fetch_artwork(std::string_view address, bool allow_http,
                                         const LaneOf& lane = {}, const FetchTimes& times = {},
                                         HostAnswer* answer = nullptr);

// A poster's data URL and its thumbnail's (see thumbnail_data_url).
struct Poster {
  std::string data_url;
  std::optional<std::string> thumbnail;  // none when it could not be encoded
};

// Fetches as fetch_artwork does and gives the image's data URL and its
// thumbnail's, from one decode.
std::optional<Poster> fetch_poster(std::string_view address, bool allow_http,
                                   const LaneOf& lane = {}, const FetchTimes& times = {},
                                   HostAnswer* answer = nullptr);

// Fetches as fetch_artwork does and gives the thumbnail's data URL alone:
// the list's poster fetch (ArtworkLane::list).
std::optional<std::string> fetch_thumbnail(std::string_view address, bool allow_http,
                                           const FetchTimes& times = {},
                                           HostAnswer* answer = nullptr);

// "data:image/png;base64,..." or "data:image/jpeg;base64,..." of `bytes`
// unchanged, once they passed the limits; decoded in the screen's lane, as
// the shown screen's images are.
std::optional<std::string> image_data_url(std::string_view bytes);

// A JPEG (quality 80) data URL of the image in `data_url` (the text after
// its first ";base64,"), reduced by area averaging to a height of 160 pixels
// and a width of round(width x 160 / height), at least 1, when it is higher
// than 160 pixels; a lower image keeps its size. Decoded in the screen's
// lane.
std::optional<std::string> thumbnail_data_url(std::string_view data_url);

}  // namespace orvanta::service
