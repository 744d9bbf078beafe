#include <memory>

#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/workspace/workspace.h"

namespace orvanta::workspace {

void Workspace::start_facts_reports() {
  if (!signed_in()) return;
  for (const auto& entry : uploads_) {
    const auto* delivery = upload_delivery_by_id(entry.delivery_id);
    if (delivery == nullptr || !delivery->authorization_id) continue;
    if (!entry.session->session_record()) continue;
    const dcp::DcpFacts& facts = entry.session->fields().facts;
    if (facts == dcp::DcpFacts{}) continue;
    const auto reported = reported_facts_.find(entry.delivery_id);
    if (reported != reported_facts_.end() && reported->second == facts) continue;

    reported_facts_.insert_or_assign(entry.delivery_id, facts);
    failed_facts_reports_.erase(entry.delivery_id);
    auto& counter = facts_generations_[entry.delivery_id];
    if (!counter) counter = std::make_shared<std::atomic<std::uint64_t>>(0);
    // A job still retrying an older report of this delivery stops at its
    // next wait once it sees the counter move.
    const std::uint64_t number = ++*counter;
    start_job([handles = job_handles(), post = post_facts_, id = entry.delivery_id, facts,
               delays = facts_retry_delays_, counter, number]() mutable {
      run_report_facts_job(std::move(handles), std::move(post), std::move(id), std::move(facts),
                           std::move(delays), std::move(counter), number);
    });
  }
}

void Workspace::next_sign_in_generation() {
  ++sign_in_generation_;
  // A report still retrying must not post under the next person's sign-in.
  for (auto& [id, counter] : facts_generations_) {
    if (counter) ++*counter;
  }
  drop_ended_artwork();
}

void Workspace::apply(FactsReported&& m) {
  if (m.result || is_final_service_error(m.result.error())) return;
  const auto recorded = reported_facts_.find(m.delivery_id);
  if (recorded != reported_facts_.end() && recorded->second == m.facts) {
    failed_facts_reports_.insert(std::move(m.delivery_id));
  }
}

}  // namespace orvanta::workspace
