#include "uploader/src/engine/lossy_utf8.h"

#include "base/src/unicode.h"

namespace orvanta::engine {

std::string to_utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const base::Utf8Sequence sequence = base::read_utf8_sequence(text);
    if (sequence.valid) {
      out.append(text.substr(0, sequence.length));
      text.remove_prefix(sequence.length);
    } else {
      // Byte by byte: each byte that does not start a sequence is replaced.
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace orvanta::engine
