// The views and artwork payloads of the golden documents in golden/: one per
// screen and card variant, every reception badge, and a long list. The page's
// tests render the same documents.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "desktop/core/src/view/view_json.h"

namespace orvanta::view::testing {

struct GoldenDocument {
  std::string file;                    // name in golden/
  std::string root;                    // "View" or "Artwork"
  std::function<std::string()> write;  // the document's text
};

const std::vector<GoldenDocument>& golden_documents();

}  // namespace orvanta::view::testing
