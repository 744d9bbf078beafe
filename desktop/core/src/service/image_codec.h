// Decoding PNG and JPEG images row by row, and encoding JPEG, within limits
// checked from the image's header before any pixel is decoded.
//
// The decoders' own error paths (libpng's and libjpeg's jumps) stay inside
// small functions that hold no object with a destructor; every decoder error
// makes the decode fail, and so does a warning about corrupt image data or a
// truncated file; harmless remarks (an unknown JFIF revision, an odd colour
// profile) do not. A decode also stops, failing, when it passes its budget
// of working memory or of work: a PNG's compressed data may inflate to no
// more than its rows (its compressed text and profile chunks are skipped
// unread), a JPEG may have so many scans and no more. No clock decides: a
// file gets the same verdict on any machine. Nothing is printed.
// Safe to call from several threads at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvanta::service {

enum class ImageFormat : std::uint8_t { png, jpeg };

// The format named by the leading bytes: the PNG signature or the JPEG
// start-of-image marker.
std::optional<ImageFormat> sniff_image_format(std::string_view bytes);

struct ImageLimits {
  std::uint32_t max_width = 4096;
  std::uint32_t max_height = 4096;
  // The image's pixels at their stored depth (width x height x bytes per
  // pixel) must not exceed this.
  std::uint64_t max_pixel_bytes = 64ull * 1024 * 1024;
  // The decoder's working memory, as its header tells before the first
  // pixel: a progressive (or otherwise multi-scan) JPEG keeps every
  // coefficient, two bytes per sample, until its last scan; an interlaced
  // PNG is held whole as 8-bit RGB. Enough for every image within the
  // limits above (a 4096 x 4096 progressive CMYK JPEG needs 128 MiB).
  std::uint64_t max_decoder_memory = 160ull * 1024 * 1024;
  // The scans of a progressive JPEG: each one costs a pass over the whole
  // image, so a small file of many scans would cost without end.
  int max_scans = 100;
};

// Receives a decoded image as 8-bit RGB rows, top to bottom: alpha dropped
// (not blended), grey expanded to three equal channels, deeper samples
// scaled to 8 bits, palettes and CMYK turned into RGB.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Called once with the size, after the limits passed; false stops.
  virtual bool begin(std::uint32_t width, std::uint32_t height) = 0;
  // Called once per row with `width` x 3 bytes.
  virtual void row(std::span<const std::uint8_t> rgb) = 0;
};

// Working memory that decodes running at once share. A decode reserves
// what its header says it needs before its first pixel, waiting while the
// others hold too much, and gives it back when it ends; one that needs more
// than the whole budget is refused at once. Waiters are served in order of
// arrival. Thread-safe.
class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t bytes) : total_(bytes), free_(bytes) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Waits until `bytes` are free and takes them; false at once when
  // `bytes` is more than the whole budget.
  bool reserve(std::uint64_t bytes);
  void release(std::uint64_t bytes);

 private:
  const std::uint64_t total_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::uint64_t free_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t next_served_ = 0;
};

// Decodes the whole image of `bytes` (format by its leading bytes) into
// `sink`. False for an unknown format, an exceeded limit or any decoder
// error; the sink may then have seen part of the image. With `shared`, the
// decode's working memory is reserved from it (see MemoryBudget) once the
// header passed the limits and before `sink` begins; without, only
// `limits.max_decoder_memory` bounds it.
bool decode_image(std::string_view bytes, const ImageLimits& limits, RowSink& sink,
                  MemoryBudget* shared = nullptr);

// A decoded image as 8-bit RGB, rows top to bottom.
struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string pixels;  // width x height x 3 bytes
};

// The JPEG file of `image` at `quality` (1 to 100); nothing on an encoder
// error or an empty image.
std::optional<std::string> encode_jpeg(const RgbImage& image, int quality);

}  // namespace orvanta::service
