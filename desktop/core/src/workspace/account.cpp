#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

void Workspace::load_account() {}

void Workspace::apply_account(service::Me) {}

}  // namespace orvanta::workspace
