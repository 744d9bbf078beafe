#include "desktop/core/tests/service/image_fixture.h"

// clang-format off
#include <cstdio>
#include <png.h>
#include <jpeglib.h>
#include <zlib.h>
// clang-format on

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "base/src/base64.h"
#include "base/src/check.h"

namespace orvanta::service::test {
namespace {

// Fixture files are always sound; a failure to write one is a broken test.
[[noreturn]] void png_abort(png_structp, png_const_charp) { std::abort(); }
[[noreturn]] void jpeg_abort(j_common_ptr) { std::abort(); }

void png_append(png_structp png, png_bytep data, std::size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
void png_flush_nothing(png_structp) {}

void put_u32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}

std::string chunk(std::string_view type, std::string_view data) {
  std::string out(4, '\0');
  put_u32(out, 0, static_cast<std::uint32_t>(data.size()));
  out.append(type);
  out.append(data);
  uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(out.data() + 4), static_cast<uInt>(out.size() - 4));
  std::string tail(4, '\0');
  put_u32(tail, 0, static_cast<std::uint32_t>(crc));
  return out + tail;
}

std::string ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                 std::uint8_t colour) {
  std::string data(13, '\0');
  put_u32(data, 0, width);
  put_u32(data, 4, height);
  data[8] = static_cast<char>(depth);
  data[9] = static_cast<char>(colour);
  return chunk("IHDR", data);
}

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

}  // namespace

Rgba gradient(std::uint32_t x, std::uint32_t y) {
  return {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
          static_cast<std::uint8_t>((x + y) * 3), static_cast<std::uint8_t>(255 - (x & 0x7F))};
}

Pixels uniform(Rgba colour) {
  return [colour](std::uint32_t, std::uint32_t) { return colour; };
}

std::string png_file(std::uint32_t width, std::uint32_t height, PngKind kind, const Pixels& pixels,
                     bool interlaced) {
  int colour = PNG_COLOR_TYPE_RGB, depth = 8, channels = 3;
  switch (kind) {
    case PngKind::rgb8:
      break;
    case PngKind::rgba8:
      colour = PNG_COLOR_TYPE_RGB_ALPHA;
      channels = 4;
      break;
    case PngKind::grey8:
      colour = PNG_COLOR_TYPE_GRAY;
      channels = 1;
      break;
    case PngKind::grey_alpha8:
      colour = PNG_COLOR_TYPE_GRAY_ALPHA;
      channels = 2;
      break;
    case PngKind::grey1:
      colour = PNG_COLOR_TYPE_GRAY;
      channels = 1;
      depth = 1;
      break;
    case PngKind::palette:
    case PngKind::palette_trns:
      colour = PNG_COLOR_TYPE_PALETTE;
      channels = 1;
      break;
    case PngKind::rgb16:
      depth = 16;
      break;
    case PngKind::grey16:
      colour = PNG_COLOR_TYPE_GRAY;
      channels = 1;
      depth = 16;
      break;
    case PngKind::rgba16:
      colour = PNG_COLOR_TYPE_RGB_ALPHA;
      channels = 4;
      depth = 16;
      break;
    case PngKind::grey_alpha16:
      colour = PNG_COLOR_TYPE_GRAY_ALPHA;
      channels = 2;
      depth = 16;
      break;
  }
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_abort, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, png_append, png_flush_nothing);
  png_set_IHDR(png, info, width, height, depth, colour,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);

  const std::size_t row_bytes = (std::size_t{width} * channels * depth + 7) / 8;
  std::vector<png_byte> image(row_bytes * height, 0);
  std::map<std::tuple<int, int, int, int>, std::uint8_t> palette;
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  for (std::uint32_t y = 0; y < height; ++y) {
    png_bytep row = &image[y * row_bytes];
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgba p = pixels(x, y);
      const std::uint8_t all[4] = {p.r, p.g, p.b, p.a};
      const std::uint8_t grey[2] = {p.r, p.a};
      const std::uint8_t* samples = channels <= 2 ? grey : all;
      if (depth == 1) {
        if (p.r & 0x80) row[x / 8] = static_cast<png_byte>(row[x / 8] | (0x80 >> (x % 8)));
      } else if (colour == PNG_COLOR_TYPE_PALETTE) {
        const auto key = std::make_tuple(p.r, p.g, p.b, p.a);
        auto [it, added] = palette.emplace(key, static_cast<std::uint8_t>(colours.size()));
        if (added) {
          ORVANTA_CHECK(colours.size() < 256);
          colours.push_back({p.r, p.g, p.b});
          alphas.push_back(p.a);
        }
        row[x] = it->second;
      } else {
        for (int c = 0; c < channels; ++c) {
          if (depth == 8) {
            row[x * channels + c] = samples[c];
          } else {
            // 16-bit samples, big-endian, the 8-bit value repeated.
            row[(x * channels + c) * 2] = samples[c];
            row[(x * channels + c) * 2 + 1] = samples[c];
          }
        }
      }
    }
  }
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    if (kind == PngKind::palette_trns) {
      png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
  }
  std::vector<png_bytep> rows(height);
  for (std::uint32_t y = 0; y < height; ++y) rows[y] = &image[y * row_bytes];
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

namespace {

// A JPEG file, its scans set up by `scans`.
std::string jpeg_encoded(std::uint32_t width, std::uint32_t height, JpegKind kind,
                         const Pixels& pixels,
                         const std::function<void(jpeg_compress_struct&)>& scans) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  error.error_exit = jpeg_abort;
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  const int components = kind == JpegKind::grey ? 1 : kind == JpegKind::cmyk ? 4 : 3;
  info.input_components = components;
  info.in_color_space = kind == JpegKind::grey   ? JCS_GRAYSCALE
                        : kind == JpegKind::cmyk ? JCS_CMYK
                                                 : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  if (kind == JpegKind::colour_444) {
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
  }
  scans(info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(std::size_t{width} * static_cast<std::size_t>(components));
  while (info.next_scanline < height) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const Rgba p = pixels(x, info.next_scanline);
      const JSAMPLE samples[4] = {p.r, p.g, p.b, 255};  // inverted CMYK: no black ink
      for (int c = 0; c < components; ++c) row[x * components + c] = samples[c];
    }
    JSAMPROW rows = row.data();
    jpeg_write_scanlines(&info, &rows, 1);
  }
  jpeg_finish_compress(&info);
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

// Every scan a progressive grey JPEG may have: the DC scan, then each AC
// coefficient alone, first at the coarsest precision and refined bit by bit.
std::vector<jpeg_scan_info> every_refinement_scan() {
  constexpr int kCoarsest = 10;  // the deepest successive approximation allowed
  std::vector<jpeg_scan_info> scans;
  scans.push_back({1, {0}, 0, 0, 0, 0});
  for (int k = 1; k < 64; ++k) {
    scans.push_back({1, {0}, k, k, 0, kCoarsest});
    for (int a = kCoarsest; a > 0; --a) scans.push_back({1, {0}, k, k, a, a - 1});
  }
  return scans;
}

}  // namespace

std::string jpeg_of_every_scan(std::uint32_t width, std::uint32_t height) {
  const std::vector<jpeg_scan_info> scans = every_refinement_scan();
  return jpeg_encoded(width, height, JpegKind::grey, uniform({128, 128, 128}),
                      [&](jpeg_compress_struct& info) {
                        info.scan_info = scans.data();
                        info.num_scans = static_cast<int>(scans.size());
                      });
}

std::string jpeg_file(std::uint32_t width, std::uint32_t height, JpegKind kind,
                      const Pixels& pixels, bool progressive) {
  return jpeg_encoded(width, height, kind, pixels, [&](jpeg_compress_struct& info) {
    if (progressive) jpeg_simple_progression(&info);
  });
}

std::string padded_png(std::string png, std::size_t size) {
  const std::size_t end = png.size() - 12;  // the IEND chunk
  ORVANTA_CHECK(size >= png.size() + 12);
  return png.substr(0, end) + chunk("prVt", std::string(size - png.size() - 12, 'x')) +
         png.substr(end);
}

std::string png_claiming(std::string png, std::uint32_t width, std::uint32_t height) {
  // The header chunk follows the signature: length, "IHDR", 13 bytes, CRC.
  const std::size_t at = kPngSignature.size();
  std::string data = png.substr(at + 8, 13);
  put_u32(data, 0, width);
  put_u32(data, 4, height);
  return png.substr(0, at) + chunk("IHDR", data) + png.substr(at + 25);
}

std::string jpeg_claiming(std::string jpeg, std::uint16_t width, std::uint16_t height) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      return jpeg;
    }
  }
  ORVANTA_CHECK(false);
  return jpeg;
}

namespace {

// One zlib stream of zero bytes, as many as the pieces add up to, deflated
// piece by piece without holding them all.
std::string deflated_zeros(const std::vector<std::uint64_t>& pieces) {
  z_stream z{};
  ORVANTA_CHECK(deflateInit(&z, Z_BEST_COMPRESSION) == Z_OK);
  std::uint64_t largest = 1;
  for (const std::uint64_t piece : pieces) {
    largest = std::max(largest, std::min<std::uint64_t>(piece, 1u << 20));
  }
  const std::vector<Bytef> zeros(largest, 0);
  std::string compressed;
  std::vector<Bytef> out(64 * 1024);
  const auto put = [&](std::uint64_t size, bool last) {
    do {
      const auto now = static_cast<uInt>(std::min<std::uint64_t>(size, zeros.size()));
      size -= now;
      z.next_in = const_cast<Bytef*>(zeros.data());
      z.avail_in = now;
      const bool finish = last && size == 0;
      int status = Z_OK;
      do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        status = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
        compressed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
      } while (z.avail_out == 0 || (finish && status != Z_STREAM_END));
    } while (size > 0);
  };
  for (const std::uint64_t piece : pieces) put(piece, false);
  put(0, true);
  deflateEnd(&z);
  return compressed;
}

}  // namespace

std::string png_bomb(std::uint32_t width, std::uint32_t height) {
  // Rows of a filter byte and zeros.
  const std::vector<std::uint64_t> rows(height, std::uint64_t{width} * 8 + 1);
  return std::string(kPngSignature) + ihdr(width, height, 16, PNG_COLOR_TYPE_RGB_ALPHA) +
         chunk("IDAT", deflated_zeros(rows)) + chunk("IEND", "");
}

std::string png_inflating_past_its_rows(std::uint32_t width, std::uint32_t height,
                                        std::uint64_t extra) {
  std::vector<std::uint64_t> pieces(height, std::uint64_t{width} + 1);
  pieces.push_back(extra);
  return std::string(kPngSignature) + ihdr(width, height, 8, PNG_COLOR_TYPE_GRAY) +
         chunk("IDAT", deflated_zeros(pieces)) + chunk("IEND", "");
}

std::string png_with_ztxt(std::string png, std::uint64_t text_bytes) {
  const std::size_t after_header = kPngSignature.size() + 25;
  const std::string data = std::string("Comment\0\0", 9) + deflated_zeros({text_bytes});
  return png.substr(0, after_header) + chunk("zTXt", data) + png.substr(after_header);
}

namespace {

class Collect : public RowSink {
 public:
  bool begin(std::uint32_t width, std::uint32_t height) override {
    image.width = width;
    image.height = height;
    return true;
  }
  void row(std::span<const std::uint8_t> rgb) override {
    image.pixels.append(reinterpret_cast<const char*>(rgb.data()), rgb.size());
  }
  RgbImage image;
};

}  // namespace

RgbImage decode(std::string_view bytes) {
  Collect collect;
  if (!decode_image(bytes, ImageLimits{}, collect)) return {};
  return collect.image;
}

RgbImage decode_data_url(std::string_view data_url) {
  const auto at = data_url.find(";base64,");
  if (at == std::string_view::npos) return {};
  auto bytes = base::base64_decode(data_url.substr(at + 8));
  if (!bytes) return {};
  return decode(*bytes);
}

}  // namespace orvanta::service::test
