#include "desktop/app/src/page_files.h"

#include <brotli/decode.h>

#include <memory>

namespace orvanta::app {

std::optional<std::string> page_file_content(const PageFile& file) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::string out;
  std::size_t available_in = file.bytes.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(file.bytes.data());
  char chunk[64 * 1024];
  for (;;) {
    std::size_t available_out = sizeof chunk;
    auto* next_out = reinterpret_cast<std::uint8_t*>(chunk);
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(chunk, sizeof chunk - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream are damage too.
      if (available_in != 0) return std::nullopt;
      return out;
    }
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

std::optional<PageFile> find_page_file_for_address(std::span<const PageFile> files,
                                                   std::string_view address) {
  if (!address.starts_with(kPageOrigin)) return std::nullopt;
  address.remove_prefix(kPageOrigin.size() - 1);  // keeps the path's "/"
  return find_page_file(files, address);
}

std::optional<PageFile> find_page_file(std::span<const PageFile> files,
                                       std::string_view request_path) {
  if (request_path.starts_with('/')) request_path.remove_prefix(1);
  if (request_path.empty()) return std::nullopt;
  for (const PageFile& file : files) {
    if (file.path == request_path) return file;
  }
  return std::nullopt;
}

}  // namespace orvanta::app
