#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "desktop/core/tests/workspace/workspace_harness.h"

namespace orvanta::workspace {
namespace {

using service::ServiceError;
using Kind = ServiceError::Kind;
using std::chrono::milliseconds;

struct JobFixture {
  orvanta::testing::TempDir data;
  std::shared_ptr<service::ServiceClient> client = std::make_shared<service::ServiceClient>(
      data.path(), "http://127.0.0.1:9", "test", std::make_shared<platform::MemorySecretStore>(),
      true);
  base::Channel<JobResult> channel = base::Channel<JobResult>::open(4);
  std::atomic<int> wakes{0};

  JobHandles handles() {
    return JobHandles{channel.sender, client,
                      std::make_shared<const std::function<void()>>([this] { ++wakes; }), 7};
  }
};

TEST(FactsReportJob, TriesAndStops) {
  const auto network = ServiceError::network(service::NetworkIssue::Offline);
  struct Case {
    const char* name;
    std::vector<CallResult<void>> answers;  // the last one repeats
    std::vector<milliseconds> delays;
    int tries;
  } cases[] = {
      {"network four times", {std::unexpected(network)}, {milliseconds(1), milliseconds(1),
       milliseconds(1)}, 4},
      {"no access", {std::unexpected(ServiceError::of(Kind::NoAccess))},
       {milliseconds(1), milliseconds(1)}, 1},
      {"http 404", {std::unexpected(ServiceError::http("x", 404))}, {milliseconds(1)}, 1},
      {"unauthorized", {std::unexpected(ServiceError::of(Kind::Unauthorized))},
       {milliseconds(1)}, 1},
      {"success on the second try", {std::unexpected(network), {}},
       {milliseconds(1), milliseconds(1), milliseconds(1)}, 2},
      {"no delays", {std::unexpected(network)}, {}, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    JobFixture f;
    auto tries = std::make_shared<int>(0);
    FactsPoster post = [&c, tries](service::ServiceClient&, std::string_view id,
                                   const dcp::DcpFacts& facts) {
      EXPECT_EQ(id, "d1");
      EXPECT_EQ(facts.title, "Film");
      const auto i = static_cast<std::size_t>((*tries)++);
      return c.answers[std::min(i, c.answers.size() - 1)];
    };
    dcp::DcpFacts facts;
    facts.title = "Film";
    auto counter = std::make_shared<std::atomic<std::uint64_t>>(1);
    run_report_facts_job(f.handles(), post, "d1", facts, c.delays, counter, 1);
    EXPECT_EQ(*tries, c.tries);
    auto message = f.channel.receiver.try_receive();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->generation, 7u);
    const auto& reported = std::get<FactsReported>(message->message);
    EXPECT_EQ(reported.delivery_id, "d1");
    EXPECT_EQ(reported.facts, facts);
    EXPECT_EQ(reported.result, c.answers[std::min<std::size_t>(c.tries - 1, c.answers.size() - 1)]);
    EXPECT_EQ(f.wakes, 1);
  }
}

TEST(FactsReportJob, ANewerReportDuringAWaitEndsItWithoutAnotherTry) {
  JobFixture f;
  auto counter = std::make_shared<std::atomic<std::uint64_t>>(1);
  int tries = 0;
  const auto network = ServiceError::network(service::NetworkIssue::Unreachable);
  FactsPoster post = [&](service::ServiceClient&, std::string_view, const dcp::DcpFacts&) {
    ++tries;
    counter->store(2);  // the tick starts a newer report while this one waits
    return CallResult<void>(std::unexpected(network));
  };
  run_report_facts_job(f.handles(), post, "d1", {}, {milliseconds(1), milliseconds(1)}, counter,
                       1);
  EXPECT_EQ(tries, 1);
  auto message = f.channel.receiver.try_receive();
  ASSERT_TRUE(message);
  EXPECT_EQ(std::get<FactsReported>(message->message).result, CallResult<void>(std::unexpected(network)));
}

TEST(ResultChannel, AFullChannelHoldsTheJobUntilTheTickTakesOne) {
  JobFixture f;
  for (int i = 0; i < 4; ++i) send_worker_message({f.channel.sender, nullptr, nullptr}, SignedOut{});
  std::atomic<bool> sent{false};
  std::thread job([&] {
    run_sign_out_job(f.handles());
    sent = true;
  });
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_FALSE(sent);
  EXPECT_EQ(f.wakes, 0);
  ASSERT_TRUE(f.channel.receiver.try_receive());
  job.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(f.wakes, 1);
}

TEST(ResultChannel, AJobThatFinishesAfterTheWorkspaceIsGoneDropsItsMessageWithoutWaking) {
  JobFixture f;
  auto handles = f.handles();
  { auto gone = std::move(f.channel.receiver); }
  run_sign_out_job(std::move(handles));
  EXPECT_EQ(f.wakes, 0);
}

}  // namespace
}  // namespace orvanta::workspace
