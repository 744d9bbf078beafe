#include "desktop/core/src/workspace/jobs.h"

#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include "base/src/clock.h"

namespace orvanta::workspace {

void DetachedJobRunner::start(std::function<void()> job) {
  try {
    std::thread(std::move(job)).detach();
  } catch (const std::system_error&) {
    // No thread for a job is a broken invariant of the program.
    std::abort();
  }
}

void send_worker_message(const JobHandles& handles, WorkerMessage message) {
  session::send_and_wake(handles.results, handles.wake,
                         JobResult{handles.generation, std::move(message)});
}

namespace {

void finish(JobHandles& handles, WorkerMessage message) {
  send_worker_message(handles, std::move(message));
}

}  // namespace

void run_sign_in_job(JobHandles handles, std::string email, text::Language locale) {
  auto result = handles.client->login(email, locale);
  finish(handles, CodeRequested{std::move(result)});
}

void run_verify_code_job(JobHandles handles, std::string code) {
  auto result = handles.client->verify_code(code);
  finish(handles, CodeVerified{std::move(result)});
}

void run_link_verify_job(JobHandles handles, std::string attempt_id, std::string code) {
  auto taken = handles.client->verify_link_code(attempt_id, code);
  CallResult<void> result;
  if (!taken) result = std::unexpected(std::move(taken.error()));
  finish(handles, CodeVerified{std::move(result)});
}

void run_sign_out_job(JobHandles handles) {
  handles.client->logout();
  finish(handles, SignedOut{});
}

void run_report_facts_job(JobHandles handles, FactsPoster post, std::string delivery_id,
                          dcp::DcpFacts facts, std::vector<std::chrono::milliseconds> delays,
                          ReportCounter counter, std::uint64_t number) {
  CallResult<void> last = post(*handles.client, delivery_id, facts);
  for (const auto delay : delays) {
    if (last) break;
    if (is_final_service_error(last.error()) ||
        last.error().kind == service::ServiceError::Kind::Unauthorized) {
      break;
    }
    base::real_sleeper().sleep_for(delay);
    if (counter->load() != number) break;  // a newer report of this delivery started
    last = post(*handles.client, delivery_id, facts);
  }
  finish(handles, FactsReported{std::move(delivery_id), std::move(facts), std::move(last)});
}

}  // namespace orvanta::workspace
