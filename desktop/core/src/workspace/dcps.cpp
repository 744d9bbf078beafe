#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

void Workspace::apply(DcpShared&&) {}

void Workspace::apply(DcpDeleted&&) {}

void Workspace::apply(ShareRevoked&&) {}

}  // namespace orvanta::workspace
