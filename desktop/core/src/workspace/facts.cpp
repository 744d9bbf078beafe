#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

void Workspace::apply(FactsReported&& m) {
  if (m.result || is_final_service_error(m.result.error())) return;
  const auto recorded = reported_facts_.find(m.delivery_id);
  if (recorded != reported_facts_.end() && recorded->second == m.facts) {
    failed_facts_reports_.insert(std::move(m.delivery_id));
  }
}

}  // namespace orvanta::workspace
