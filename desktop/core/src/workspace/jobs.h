// Workspace jobs: one thread per service request. A job owns copies of what
// it needs, makes its one call, sends one WorkerMessage on the result channel
// and wakes the publisher only when the send succeeded. Jobs never see the
// Workspace; they share only the client, the channel and the wake-up.
//
// The bodies here take everything by value and may run on any thread; the
// Workspace's actions start them through a JobRunner while holding the host
// lock and return without waiting.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/src/channel.h"
#include "desktop/core/src/service/service_client.h"
#include "desktop/core/src/values/language.h"
#include "desktop/core/src/workspace/core_config.h"
#include "desktop/core/src/workspace/worker_message.h"

namespace orvanta::workspace {

inline constexpr std::size_t kResultChannelCapacity = 64;

using ResultSender = base::ChannelSender<JobResult>;
using ResultReceiver = base::ChannelReceiver<JobResult>;

// Starts jobs. The product runs each on a new detached thread; tests may run
// them on threads they join. `start` returns without waiting for the job.
class JobRunner {
 public:
  virtual ~JobRunner() = default;
  virtual void start(std::function<void()> job) = 0;
};

// One new detached thread per job, with the platform's default stack. A
// thread that cannot be created stops the program.
class DetachedJobRunner final : public JobRunner {
 public:
  void start(std::function<void()> job) override;
};

// What every workspace job shares: a clone of the result sender, the client
// and the wake-up; and the sign-in generation it was started under, which
// its message carries back.
struct JobHandles {
  ResultSender results;
  std::shared_ptr<service::ServiceClient> client;
  WakeCallback wake;
  std::uint64_t generation = 0;
};

// Sends `message` with the job's generation, then wakes the publisher when
// the send succeeded. A full channel makes it wait; a closed one drops the
// message without a wake-up.
void send_worker_message(const JobHandles& handles, WorkerMessage message);

// ---- sign-in (Workspace::sign_in, verify_code, handle_deep_link, sign_out)
void run_sign_in_job(JobHandles handles, std::string email, text::Language locale);
void run_verify_code_job(JobHandles handles, std::string code);
// A link that the client does not take (no pending attempt, another attempt)
// counts as a success that changes nothing.
void run_link_verify_job(JobHandles handles, std::string attempt_id, std::string code);
void run_sign_out_job(JobHandles handles);

// ---- facts reports (Workspace::tick)
// One post of a delivery's facts to the service.
using FactsPoster = std::function<CallResult<void>(service::ServiceClient& client,
                                                   std::string_view delivery_id,
                                                   const dcp::DcpFacts& facts)>;
// The report counter of one delivery: raised each time a report of it starts.
using ReportCounter = std::shared_ptr<std::atomic<std::uint64_t>>;
// Posts the facts; after a failure that may be retried (not final, not
// Unauthorized) waits each of `delays` in turn and tries again, unless the
// counter has moved past `number` during the wait. Sends FactsReported with
// the last answer whatever ended the loop.
void run_report_facts_job(JobHandles handles, FactsPoster post, std::string delivery_id,
                          dcp::DcpFacts facts,
                          std::vector<std::chrono::milliseconds> delays, ReportCounter counter,
                          std::uint64_t number);

}  // namespace orvanta::workspace
