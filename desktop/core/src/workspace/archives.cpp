#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

void Workspace::apply(ArchiveSet&&) {}

}  // namespace orvanta::workspace
