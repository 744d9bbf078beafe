// How one request to the storage ended when the storage answered it, for
// both runs: the upload's PUT of a part and the download's ranged GET.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "uploader/src/engine/errors.h"

namespace orvanta::engine {

struct StorageOutcome {
  // 0 when the storage took (or gave) the bytes; else the status with which
  // it refused them, network trouble excluded.
  std::uint16_t refused_status = 0;
  // The ETag of a stored part, as received; empty for a range.
  std::string etag;

  bool stored() const { return refused_status == 0; }
  static StorageOutcome stored_as(std::string etag = {}) { return {0, std::move(etag)}; }
  static StorageOutcome refused(std::uint16_t status) { return {status, {}}; }
};

// A storage answer whose status is outside 200-299: network trouble (407,
// 429, 502, 503, 504) fails with its NetworkError, waited out by the retry
// loop; any other status is a refusal for the caller to count.
inline EngineResult<StorageOutcome> storage_refusal(std::uint16_t status, std::string_view what) {
  EngineFailure failure = http_status_error(status, std::string(what));
  if (failure.is<NetworkError>()) return base::fail(std::move(failure));
  return StorageOutcome::refused(status);
}

}  // namespace orvanta::engine
