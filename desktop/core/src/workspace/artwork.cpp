#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

void Workspace::fetch_artwork() {}

void Workspace::apply(ArtworkFetched&&) {}

}  // namespace orvanta::workspace
