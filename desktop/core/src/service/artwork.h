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
// decode of the program waits its turn in one queue, in order of arrival,
// and at most two run at a time; the working memory each needs, known from
// its header before its first pixel, comes from one budget of 160 MiB that
// they share (a decode waits until its share is free); each decode's work is
// bounded (see ImageLimits), and a poster is decoded once for both its image
// and its thumbnail.
//
// Fetching costs the memory of the body until its image is decoded: however
// many images are asked for at once, each on its own thread, at most
// kBodiesAtOnce fetches run at a time; the others wait their turn, in
// order of arrival, before they begin (see fetch_memory).
//
// None of the operations says why it failed: every refusal is "no image".
// They may run on several threads at once; the decode queue and the fetch
// budget are all they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/core/src/service/image_codec.h"

namespace orvanta::service {

inline constexpr std::uint64_t kMaxArtworkBytes = 4ull * 1024 * 1024;
// Fetches that hold a body at once: room for the two decodes that run and
// for the next ones to arrive meanwhile.
inline constexpr std::size_t kBodiesAtOnce = 8;
inline constexpr std::uint32_t kThumbnailHeight = 160;
inline constexpr int kThumbnailQuality = 80;

// Fetches the image at `address` (read, and asked for, as a browser reads
// and asks for an address: see base::browser_address) (https; plain http
// too when `allow_http`, towards a loopback host only) on a client of its
// own (connect time-out 5 s, whole fetch 15 s) and gives its data URL.
std::optional<std::string> fetch_artwork(std::string_view address, bool allow_http);

// A poster's data URL and its thumbnail's (see thumbnail_data_url).
struct Poster {
  std::string data_url;
  std::optional<std::string> thumbnail;  // none when it could not be encoded
};

// Fetches as fetch_artwork does and gives the image's data URL and its
// thumbnail's, from one decode.
std::optional<Poster> fetch_poster(std::string_view address, bool allow_http);

// Fetches as fetch_artwork does and gives the thumbnail's data URL alone.
std::optional<std::string> fetch_thumbnail(std::string_view address, bool allow_http);

// The memory that the bodies of the program's fetches share,
// kBodiesAtOnce x (kMaxArtworkBytes + 1) bytes: each fetch takes the most
// it may read from it first thing, and gives it back once its image is
// decoded and its data URL made.
MemoryBudget& fetch_memory();

// "data:image/png;base64,..." or "data:image/jpeg;base64,..." of `bytes`
// unchanged, once they passed the limits.
std::optional<std::string> image_data_url(std::string_view bytes);

// A JPEG (quality 80) data URL of the image in `data_url` (the text after
// its first ";base64,"), reduced by area averaging to a height of 160 pixels
// and a width of round(width x 160 / height), at least 1, when it is higher
// than 160 pixels; a lower image keeps its size.
std::optional<std::string> thumbnail_data_url(std::string_view data_url);

}  // namespace orvanta::service
