// Real PNG and JPEG files made in memory for the artwork tests, written with
// libpng and libjpeg, and the tools to damage them on purpose.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "desktop/core/src/service/image_codec.h"

namespace orvanta::service::test {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// The colour of pixel (x, y).
using Pixels = std::function<Rgba(std::uint32_t x, std::uint32_t y)>;

// A gradient, so that files have some content.
Rgba gradient(std::uint32_t x, std::uint32_t y);
Pixels uniform(Rgba colour);

enum class PngKind {
  rgb8,
  rgba8,
  grey8,
  grey_alpha8,
  grey1,         // one bit per pixel: the red channel's top bit
  palette,       // the distinct colours of the image (at most 256)
  palette_trns,  // the same with a tRNS alpha per palette entry
  rgb16,
  grey16,
  rgba16,
  grey_alpha16,
};

std::string png_file(std::uint32_t width, std::uint32_t height, PngKind kind,
                     const Pixels& pixels = gradient, bool interlaced = false);

enum class JpegKind {
  colour,      // YCbCr, chroma halved both ways (4:2:0)
  colour_444,  // YCbCr, chroma at full size
  grey,
  cmyk,
};

// CMYK files carry the inverted samples of the common Adobe form, so that a
// pixel decodes to the colour given.
std::string jpeg_file(std::uint32_t width, std::uint32_t height, JpegKind kind,
                      const Pixels& pixels = gradient, bool progressive = false);

// A sound grey progressive JPEG with every scan its format allows (694):
// small, and each scan costs a pass over the whole image.
std::string jpeg_of_every_scan(std::uint32_t width, std::uint32_t height);

// `png` with a private ancillary chunk before its end chunk, so that the
// file is exactly `size` bytes (at least 12 more than it was).
std::string padded_png(std::string png, std::size_t size);
// `png` claiming another size in its header (checksum mended).
std::string png_claiming(std::string png, std::uint32_t width, std::uint32_t height);
// `jpeg` claiming another size in its frame header.
std::string jpeg_claiming(std::string jpeg, std::uint16_t width, std::uint16_t height);
// A sound PNG of `width` x `height` 16-bit RGBA zeros: tiny compressed,
// huge once decoded.
std::string png_bomb(std::uint32_t width, std::uint32_t height);

// A sound 8-bit grey PNG of zeros whose compressed data goes on, in the
// same stream, for `extra` zero bytes past its rows.
std::string png_inflating_past_its_rows(std::uint32_t width, std::uint32_t height,
                                        std::uint64_t extra);
// `png` with a zTXt chunk whose text inflates to `text_bytes` bytes, before
// its image data.
std::string png_with_ztxt(std::string png, std::uint64_t text_bytes);

// The decoded image (any decodable PNG or JPEG, no limits but the codec's
// defaults), or an empty image.
RgbImage decode(std::string_view bytes);
// The image of a data URL's Base64 payload.
RgbImage decode_data_url(std::string_view data_url);

}  // namespace orvanta::service::test
