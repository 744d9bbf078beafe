#include "image_codec.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE
#include <csetjmp>
#include <png.h>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orvanta::service {
namespace {

// Rules for the functions marked "jump target" below: the decoders leave
// them with longjmp on any error, so they hold no object with a destructor
// and read no local after a jump; buffers come from their callers.

// Room for decompressed text and profile chunks of a PNG.
constexpr png_alloc_size_t kPngChunkMemory = 8u * 1024 * 1024;

// What a decode holds besides its large buffers: the decoder's state and
// tables, its zlib or Huffman state, our rows and the sink's.
constexpr std::uint64_t kDecodeOverhead = 1024 * 1024;

bool within(const ImageLimits& limits, std::uint64_t width, std::uint64_t height,
            std::uint64_t pixel_bytes) {
  return width > 0 && height > 0 && width <= limits.max_width && height <= limits.max_height &&
         pixel_bytes <= limits.max_pixel_bytes;
}

// The working memory of one decode, held from before its first pixel to
// its end: within the limit, and reserved from the shared budget when there
// is one.
class Reservation {
 public:
  explicit Reservation(MemoryBudget* shared) : shared_(shared) {}
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;
  ~Reservation() {
    if (shared_ != nullptr && bytes_ > 0) shared_->release(bytes_);
  }

  bool take(const ImageLimits& limits, std::uint64_t bytes) {
    if (bytes > limits.max_decoder_memory) return false;
    if (shared_ != nullptr && !shared_->reserve(bytes)) return false;
    bytes_ = bytes;
    return true;
  }

 private:
  MemoryBudget* shared_;
  std::uint64_t bytes_ = 0;
};

// ---- PNG

struct PngInput {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
};

void png_read_bytes(png_structp png, png_bytep out, std::size_t length) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  if (length > input->size - input->at) png_error(png, "truncated");
  std::memcpy(out, input->data + input->at, length);
  input->at += length;
}

[[noreturn]] void png_on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Harmless remarks (an unusual colour profile, a damaged text chunk) are
// not errors and are not printed.
void png_on_warning(png_structp, png_const_charp) {}

struct PngDecoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngDecoder() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::uint64_t pixel_bytes = 0;  // at the stored depth
  unsigned bits_per_pixel = 0;    // stored
  bool interlaced = false;
  std::size_t rgb_row_bytes = 0;  // after the transforms
};

// Jump target. Reads the header and asks for 8-bit RGB rows.
bool png_read_header(png_structp png, png_infop info, PngHeader* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int depth = 0, color = 0, interlace = 0;
  png_get_IHDR(png, info, &header->width, &header->height, &depth, &color, &interlace, nullptr,
               nullptr);
  header->pixel_bytes = std::uint64_t{png_get_rowbytes(png, info)} * header->height;
  header->bits_per_pixel = static_cast<unsigned>(depth) * png_get_channels(png, info);
  header->interlaced = interlace != PNG_INTERLACE_NONE;
  if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (depth == 16) png_set_scale_16(png);
  // Transparency is dropped, whether an alpha channel or a tRNS colour.
  png_set_strip_alpha(png);
  if ((color & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_channels(png, info) != 3 || png_get_bit_depth(png, info) != 8) return false;
  header->rgb_row_bytes = png_get_rowbytes(png, info);
  return header->rgb_row_bytes == std::size_t{header->width} * 3;
}

// Jump target. Reads the rows one at a time through `row`.
bool png_read_rows(png_structp png, png_uint_32 height, png_bytep row, std::size_t row_bytes,
                   RowSink* sink) {
  if (setjmp(png_jmpbuf(png))) return false;
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, row, nullptr);
    sink->row(std::span<const std::uint8_t>(row, row_bytes));
  }
  png_read_end(png, nullptr);
  return true;
}

// Jump target. An interlaced image needs all its rows at once.
bool png_read_whole(png_structp png, png_bytepp rows, png_uint_32 height, std::size_t row_bytes,
                    RowSink* sink) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  for (png_uint_32 y = 0; y < height; ++y) {
    sink->row(std::span<const std::uint8_t>(rows[y], row_bytes));
  }
  return true;
}

// The bytes a PNG's compressed data inflates to when it holds exactly its
// rows: each row (of each interlace pass) a filter byte and its pixels.
std::uint64_t png_data_bytes(const PngHeader& header) {
  const auto row = [&](std::uint64_t width) { return 1 + (width * header.bits_per_pixel + 7) / 8; };
  if (!header.interlaced) return header.height * row(header.width);
  struct Pass {
    std::uint32_t x0, dx, y0, dy;
  };
  constexpr std::array<Pass, 7> kAdam7{{{0, 8, 0, 8},
                                        {4, 8, 0, 8},
                                        {0, 4, 4, 8},
                                        {2, 4, 0, 4},
                                        {0, 2, 2, 4},
                                        {1, 2, 0, 2},
                                        {0, 1, 1, 2}}};
  std::uint64_t total = 0;
  for (const Pass& pass : kAdam7) {
    if (header.width <= pass.x0 || header.height <= pass.y0) continue;
    const std::uint64_t columns = (header.width - pass.x0 + pass.dx - 1) / pass.dx;
    const std::uint64_t rows = (header.height - pass.y0 + pass.dy - 1) / pass.dy;
    total += rows * row(columns);
  }
  return total;
}

std::uint32_t big_endian_u32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Whether the compressed image data (the IDAT chunks, in order) inflates to
// at most `limit` bytes. The count stops as soon as it passes the limit, so the
// work is bounded by the file's size and the limit whatever the data. A
// file whose chunks or stream are broken passes here and is refused by the
// decoder.
bool png_inflates_within(std::string_view bytes, std::uint64_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  std::vector<Bytef> scratch(64 * 1024);
  std::uint64_t inflated = 0;
  bool ended = false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t at = 8;  // after the signature
  while (!ended && inflated <= limit && bytes.size() - at >= 12) {
    const std::uint32_t length = big_endian_u32(data + at);
    const std::string_view type(bytes.data() + at + 4, 4);
    if (length > bytes.size() - at - 12 || type == "IEND") break;
    if (type == "IDAT") {
      z.next_in = const_cast<Bytef*>(data + at + 8);
      z.avail_in = length;
      while (z.avail_in > 0 && inflated <= limit) {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        const int status = inflate(&z, Z_NO_FLUSH);
        inflated += scratch.size() - z.avail_out;
        if (status != Z_OK) {
          ended = true;
          break;
        }
      }
    }
    at += std::size_t{length} + 12;
  }
  inflateEnd(&z);
  return inflated <= limit;
}

// What a PNG decode holds: libpng's rows (at most 8 bytes a pixel, the
// current and the previous), ours, and an interlaced image whole.
std::uint64_t png_working_memory(const PngHeader& header) {
  const std::uint64_t rows = 3 * (std::uint64_t{header.width} * 8 + 1);
  const std::uint64_t whole = header.interlaced
                                  ? std::uint64_t{header.rgb_row_bytes} * header.height +
                                        std::uint64_t{header.height} * sizeof(png_bytep)
                                  : 0;
  return kDecodeOverhead + rows + whole;
}

bool decode_png(std::string_view bytes, const ImageLimits& limits, RowSink& sink,
                MemoryBudget* shared) {
  PngDecoder decoder;
  decoder.png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_on_error, png_on_warning);
  if (decoder.png == nullptr) return false;
  decoder.info = png_create_info_struct(decoder.png);
  if (decoder.info == nullptr) return false;
  PngInput input{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
  png_set_read_fn(decoder.png, &input, png_read_bytes);
  // libpng refuses larger sizes itself, before any row.
  png_set_user_limits(decoder.png, limits.max_width, limits.max_height);
  png_set_chunk_malloc_max(decoder.png, kPngChunkMemory);
  // Compressed text and colour profiles are never used: skipped unread, so
  // that no chunk but the image data is ever inflated.
  static constexpr png_byte kCompressedChunks[] = "iCCP\0iTXt\0zTXt";
  png_set_keep_unknown_chunks(decoder.png, PNG_HANDLE_CHUNK_NEVER, kCompressedChunks, 3);

  PngHeader header;
  if (!png_read_header(decoder.png, decoder.info, &header)) return false;
  if (!within(limits, header.width, header.height, header.pixel_bytes)) return false;
  // The data may inflate to no more than the image's rows, counted before
  // the decoder inflates it: the same file costs the same work everywhere.
  if (!png_inflates_within(bytes, png_data_bytes(header))) return false;
  Reservation memory(shared);
  if (!memory.take(limits, png_working_memory(header))) return false;
  if (!sink.begin(header.width, header.height)) return false;
  if (!header.interlaced) {
    std::vector<png_byte> row(header.rgb_row_bytes);
    return png_read_rows(decoder.png, header.height, row.data(), row.size(), &sink);
  }
  // An interlaced image is held whole.
  std::vector<png_byte> pixels(header.rgb_row_bytes * header.height);
  std::vector<png_bytep> rows(header.height);
  for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = &pixels[y * header.rgb_row_bytes];
  return png_read_whole(decoder.png, rows.data(), header.height, header.rgb_row_bytes, &sink);
}

// ---- JPEG

struct JpegError {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
};

[[noreturn]] void jpeg_on_error(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Whether a warning tells of corrupt image data or a truncated file. The
// others (an unknown JFIF revision or Adobe transform, a damaged colour
// profile) leave the pixels sound.
bool corrupt_data_warning(int code) {
  switch (code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

// Corrupt data and truncation are refused; other warnings pass.
void jpeg_on_message(j_common_ptr info, int level) {
  if (level < 0 && corrupt_data_warning(info->err->msg_code)) jpeg_on_error(info);
}

// The decode's budget of scans, checked as it goes.
struct JpegBudget {
  jpeg_progress_mgr manager{};
  int max_scans = 0;
};

void jpeg_on_progress(j_common_ptr info) {
  const auto* budget = reinterpret_cast<const JpegBudget*>(info->progress);
  const auto* decompress = reinterpret_cast<const jpeg_decompress_struct*>(info);
  if (decompress->input_scan_number > budget->max_scans) jpeg_on_error(info);
}
void jpeg_print_nothing(j_common_ptr) {}

void use_error(JpegError& error, jpeg_common_struct& info) {
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_on_error;
  error.manager.emit_message = jpeg_on_message;
  error.manager.output_message = jpeg_print_nothing;
}

struct JpegDecoder {
  jpeg_decompress_struct info{};
  JpegError error;
  ~JpegDecoder() { jpeg_destroy_decompress(&info); }
};

// Jump target.
bool jpeg_read_head(jpeg_decompress_struct* info, JpegError* error, const unsigned char* data,
                    std::size_t size) {
  if (setjmp(error->jump)) return false;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

// One row of the decoder's colour space as RGB. CMYK from Adobe files is
// stored inverted (255 = no ink).
void to_rgb(const JSAMPLE* in, std::uint8_t* out, JDIMENSION width, J_COLOR_SPACE space,
            bool inverted_cmyk) {
  for (JDIMENSION x = 0; x < width; ++x) {
    if (space == JCS_RGB) {
      std::memcpy(out + 3 * x, in + 3 * x, 3);
    } else if (space == JCS_GRAYSCALE) {
      std::memset(out + 3 * x, in[x], 3);
    } else {
      const JSAMPLE* p = in + 4 * x;
      const unsigned k = inverted_cmyk ? p[3] : 255u - p[3];
      for (int c = 0; c < 3; ++c) {
        const unsigned ink = inverted_cmyk ? p[c] : 255u - p[c];
        out[3 * x + static_cast<unsigned>(c)] = static_cast<std::uint8_t>((ink * k + 127) / 255);
      }
    }
  }
}

// Jump target.
bool jpeg_read_rows(jpeg_decompress_struct* info, JpegError* error, JSAMPROW row, std::uint8_t* rgb,
                    RowSink* sink) {
  if (setjmp(error->jump)) return false;
  jpeg_start_decompress(info);
  const bool inverted_cmyk = info->saw_Adobe_marker != 0;
  while (info->output_scanline < info->output_height) {
    if (jpeg_read_scanlines(info, &row, 1) != 1) return false;
    to_rgb(row, rgb, info->output_width, info->out_color_space, inverted_cmyk);
    sink->row(std::span<const std::uint8_t>(rgb, std::size_t{info->output_width} * 3));
  }
  jpeg_finish_decompress(info);
  return true;
}

// What a JPEG decode holds, from its header: every coefficient (a block of
// 64 two-byte values per 8 x 8 samples, each component padded to whole
// sampling units) when the file has several scans, and a few rows of
// samples for each stage of the output.
std::uint64_t jpeg_working_memory(const jpeg_decompress_struct& info) {
  const bool several_scans = info.progressive_mode != 0 || info.comps_in_scan < info.num_components;
  std::uint64_t coefficients = 0;
  for (int c = 0; c < info.num_components && several_scans; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    const auto round_up = [](std::uint64_t value, std::uint64_t unit) {
      return (value + unit - 1) / unit * unit;
    };
    coefficients +=
        round_up(component.width_in_blocks, static_cast<unsigned>(component.h_samp_factor)) *
        round_up(component.height_in_blocks, static_cast<unsigned>(component.v_samp_factor)) *
        sizeof(JBLOCK);
  }
  const std::uint64_t padded_width = (std::uint64_t{info.image_width} + 31) / 32 * 32;
  const std::uint64_t rows = padded_width * static_cast<unsigned>(info.num_components) *
                             static_cast<unsigned>(info.max_v_samp_factor) * DCTSIZE * 8;
  return kDecodeOverhead + coefficients + rows;
}

bool decode_jpeg(std::string_view bytes, const ImageLimits& limits, RowSink& sink,
                 MemoryBudget* shared) {
  JpegDecoder decoder;
  use_error(decoder.error, *reinterpret_cast<jpeg_common_struct*>(&decoder.info));
  if (!jpeg_read_head(&decoder.info, &decoder.error,
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
    return false;
  }
  jpeg_decompress_struct& info = decoder.info;
  switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
      info.out_color_space = JCS_GRAYSCALE;
      break;
    case JCS_YCbCr:
    case JCS_RGB:
      info.out_color_space = JCS_RGB;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      info.out_color_space = JCS_CMYK;
      break;
    default:
      return false;
  }
  const std::uint64_t pixel_bytes = std::uint64_t{info.image_width} * info.image_height *
                                    static_cast<unsigned>(info.num_components);
  if (!within(limits, info.image_width, info.image_height, pixel_bytes)) return false;
  const std::uint64_t working_memory = jpeg_working_memory(info);
  Reservation memory(shared);
  if (!memory.take(limits, working_memory)) return false;
  // The memory manager refuses to go past the reservation (it has no
  // backing store).
  info.mem->max_memory_to_use = static_cast<long>(working_memory);
  JpegBudget budget;
  budget.manager.progress_monitor = jpeg_on_progress;
  budget.max_scans = limits.max_scans;
  info.progress = &budget.manager;
  if (!sink.begin(info.image_width, info.image_height)) return false;
  const std::size_t components = info.out_color_space == JCS_GRAYSCALE ? 1
                                 : info.out_color_space == JCS_RGB     ? 3
                                                                       : 4;
  std::vector<JSAMPLE> row(std::size_t{info.image_width} * components);
  std::vector<std::uint8_t> rgb(std::size_t{info.image_width} * 3);
  return jpeg_read_rows(&info, &decoder.error, row.data(), rgb.data(), &sink);
}

struct JpegEncoder {
  jpeg_compress_struct info{};
  JpegError error;
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  ~JpegEncoder() {
    jpeg_destroy_compress(&info);
    std::free(out);
  }
};

// Jump target.
bool jpeg_write(JpegEncoder* encoder, const RgbImage* image, int quality) {
  if (setjmp(encoder->error.jump)) return false;
  jpeg_compress_struct* info = &encoder->info;
  jpeg_create_compress(info);
  jpeg_mem_dest(info, &encoder->out, &encoder->out_size);
  info->image_width = image->width;
  info->image_height = image->height;
  info->input_components = 3;
  info->in_color_space = JCS_RGB;
  jpeg_set_defaults(info);
  jpeg_set_quality(info, quality, TRUE);
  jpeg_start_compress(info, TRUE);
  const std::size_t stride = std::size_t{image->width} * 3;
  while (info->next_scanline < info->image_height) {
    // The encoder only reads the row.
    auto* row = reinterpret_cast<JSAMPLE*>(
        const_cast<char*>(image->pixels.data() + info->next_scanline * stride));
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  return true;
}

}  // namespace

std::optional<ImageFormat> sniff_image_format(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return ImageFormat::png;
  if (bytes.starts_with("\xFF\xD8\xFF")) return ImageFormat::jpeg;
  return std::nullopt;
}

bool MemoryBudget::reserve(std::uint64_t bytes) {
  if (bytes > total_) return false;
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = next_ticket_++;
  freed_.wait(lock, [&] { return ticket == next_served_ && free_ >= bytes; });
  free_ -= bytes;
  ++next_served_;
  lock.unlock();
  // The next in line may fit as well.
  freed_.notify_all();
  return true;
}

void MemoryBudget::release(std::uint64_t bytes) {
  {
    std::lock_guard lock(mutex_);
    free_ += bytes;
  }
  freed_.notify_all();
}

bool decode_image(std::string_view bytes, const ImageLimits& limits, RowSink& sink,
                  MemoryBudget* shared) {
  const auto format = sniff_image_format(bytes);
  if (!format) return false;
  return *format == ImageFormat::png ? decode_png(bytes, limits, sink, shared)
                                     : decode_jpeg(bytes, limits, sink, shared);
}

std::optional<std::string> encode_jpeg(const RgbImage& image, int quality) {
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != std::size_t{image.width} * image.height * 3) {
    return std::nullopt;
  }
  JpegEncoder encoder;
  use_error(encoder.error, *reinterpret_cast<jpeg_common_struct*>(&encoder.info));
  if (!jpeg_write(&encoder, &image, quality)) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(encoder.out), encoder.out_size);
}

}  // namespace orvanta::service
