// The tick's reports of DCP facts: which uploads are reported, retries on
// short waits, a failed report sent again after a refresh, and a newer
// report that ends the retries of an older one. The service's post is
// scripted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/state/saved_status.h"
#include "desktop/core/tests/session/session_test_support.h"
#include "desktop/core/tests/workspace/workspace_harness.h"
#include "testing/src/wait_until.h"

namespace orvanta::workspace {
namespace {

using namespace std::chrono_literals;
using service::ServiceError;

constexpr const char* kUpload = "0f8fad5b-d9cb-469f-a165-70867728950e";

dcp::DcpFacts facts_titled(std::string title) {
  dcp::DcpFacts facts;
  facts.kind = "feature";
  facts.title = std::move(title);
  return facts;
}

CallResult<void> refused(ServiceError::Kind kind) {
  return std::unexpected(ServiceError::of(kind));
}
CallResult<void> network() {
  return std::unexpected(ServiceError::network(service::NetworkIssue::Unreachable));
}

// Answers each post from a script (success once it runs out) and records
// what was posted.
class ScriptedPoster {
 public:
  FactsPoster poster() {
    return [this](service::ServiceClient&, std::string_view id,
                  const dcp::DcpFacts& facts) -> CallResult<void> {
      std::shared_future<void> gate;
      {
        std::lock_guard lock(mutex_);
        posts_.emplace_back(std::string(id), facts);
        gate = gate_;
      }
      if (gate.valid()) gate.wait();
      std::lock_guard lock(mutex_);
      if (failing_title_ && facts.title == *failing_title_) return network();
      if (answers_.empty()) return {};
      auto answer = std::move(answers_.front());
      answers_.pop_front();
      return answer;
    };
  }
  void answer(std::vector<CallResult<void>> answers) {
    std::lock_guard lock(mutex_);
    answers_.insert(answers_.end(), answers.begin(), answers.end());
  }
  // Every post of facts with this title fails as the network would.
  void fail_titled(std::string title) {
    std::lock_guard lock(mutex_);
    failing_title_ = std::move(title);
  }
  // Posts are recorded at once but answered only once `gate` is ready.
  void hold_answers_until(std::shared_future<void> gate) {
    std::lock_guard lock(mutex_);
    gate_ = std::move(gate);
  }
  std::vector<std::pair<std::string, dcp::DcpFacts>> posts() const {
    std::lock_guard lock(mutex_);
    return posts_;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<CallResult<void>> answers_;
  std::optional<std::string> failing_title_;
  std::shared_future<void> gate_;
  std::vector<std::pair<std::string, dcp::DcpFacts>> posts_;
};

// A workspace signed in from the start with one restored upload whose
// status file holds `facts`, listed under an authorisation; reports retry
// after 1 ms.
struct FactsBench {
  explicit FactsBench(const dcp::DcpFacts& facts) : s(started(h, poster, facts)) {
    service::Delivery delivery;
    delivery.id = kUpload;
    delivery.authorization_id = "auth";
    s.upload_deliveries() = {delivery};
    s.facts_retry_delays() = {1ms, 1ms, 1ms};
  }

  static Workspace& started(WorkspaceHarness& h, ScriptedPoster& poster,
                            const dcp::DcpFacts& facts) {
    const auto base = Workspace::session_base_path(h.data.path(), kUpload);
    session::test::write_saved_session(base);
    state::SavedStatus status;
    status.recipient = "Cinema";
    status.facts = facts;
    EXPECT_TRUE(state::write_saved_status(base, status));
    EXPECT_TRUE(h.secrets->set("refresh_token", "t"));
    h.post_facts = poster.poster();
    h.start();
    h.settle();  // the first refresh fails: no service
    return *h.workspace;
  }

  ScriptedPoster poster;
  WorkspaceHarness h{{.system_language = text::Language::en}};
  WorkspaceTestAccess s;
};

TEST(FactsReports, WhichUploadsAreReported) {
  const auto facts = facts_titled("Film");
  struct Case {
    const char* name;
    std::function<void(WorkspaceTestAccess&)> change;
    bool reported;
  } cases[] = {
      {"listed under an authorisation", [](WorkspaceTestAccess&) {}, true},
      {"listed without an authorisation",
       [](WorkspaceTestAccess& s) { s.upload_deliveries()[0].authorization_id.reset(); }, false},
      {"not listed", [](WorkspaceTestAccess& s) { s.upload_deliveries().clear(); }, false},
      {"reported already", [facts](WorkspaceTestAccess& s) { s.reported_facts()[kUpload] = facts; },
       false},
      {"reported with other facts",
       [](WorkspaceTestAccess& s) { s.reported_facts()[kUpload] = facts_titled("Other"); }, true},
      {"signed out", [](WorkspaceTestAccess& s) { s.client().end_session(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FactsBench bench(facts);
    auto& s = bench.s;
    ASSERT_EQ(s.uploads().size(), 1u);
    c.change(s);
    bench.h.settle();  // starts the reports
    bench.h.settle();  // applies their outcome
    const auto posts = bench.poster.posts();
    if (c.reported) {
      ASSERT_EQ(posts.size(), 1u);
      EXPECT_EQ(posts[0].first, kUpload);
      EXPECT_EQ(posts[0].second, facts);
      EXPECT_EQ(s.reported_facts().at(kUpload), facts);
    } else {
      EXPECT_TRUE(posts.empty());
    }
    // Nothing is reported twice while the facts stay the same.
    bench.h.settle();
    EXPECT_EQ(bench.poster.posts().size(), posts.size());
  }
}

TEST(FactsReports, AnUploadWithoutFactsIsNotReported) {
  FactsBench b(dcp::DcpFacts{});
  b.h.settle();
  b.h.settle();
  EXPECT_TRUE(b.poster.posts().empty());
  EXPECT_TRUE(b.s.reported_facts().empty());
}

TEST(FactsReports, RetriesOnShortWaitsAndAFailedReportIsSentAgainAfterARefresh) {
  FactsBench b(facts_titled("Film"));
  auto& [poster, h, s] = b;
  poster.answer({network(), network(), network(), network()});
  h.settle();
  h.settle();
  EXPECT_EQ(poster.posts().size(), 4u);
  EXPECT_EQ(s.failed_facts_reports(), std::set<std::string>{kUpload});

  // Nothing more until the lists are refreshed.
  h.settle();
  EXPECT_EQ(poster.posts().size(), 4u);
  h.act([](Workspace& w) { w.refresh(); });
  EXPECT_TRUE(s.failed_facts_reports().empty());
  h.settle();
  h.settle();
  EXPECT_EQ(poster.posts().size(), 5u);
  EXPECT_TRUE(s.failed_facts_reports().empty());
  EXPECT_EQ(s.reported_facts().at(kUpload), facts_titled("Film"));
}

TEST(FactsReports, AFinalRefusalIsNotRemembered) {
  FactsBench b(facts_titled("Film"));
  b.poster.answer({refused(ServiceError::Kind::NoAccess)});
  b.h.settle();
  b.h.settle();
  EXPECT_EQ(b.poster.posts().size(), 1u);
  EXPECT_TRUE(b.s.failed_facts_reports().empty());
}

TEST(FactsReports, ANewerReportEndsTheRetriesOfTheOlderOne) {
  FactsBench b(facts_titled("First"));
  auto& [poster, h, s] = b;
  poster.fail_titled("First");
  // Both reports start before either job runs: when the first one's post
  // has failed and its wait is over, the second report has begun, whatever
  // the speed of the machine.
  h.jobs->hold();
  h.act([](Workspace& w) { w.tick(); });
  h.act([&](Workspace& w) {
    s.uploads()[0].session->apply_progress(
        engine::TransferEvent{engine::TransferEvent::FactsReady{facts_titled("Second")}});
    w.tick();
  });
  ASSERT_EQ(h.jobs->waiting(), 2u);
  h.jobs->release();
  h.settle();  // both jobs end; their outcomes are applied
  std::vector<std::string> titles;
  for (const auto& post : poster.posts()) titles.push_back(post.second.title);
  std::ranges::sort(titles);
  // The older report was not posted again after its wait.
  EXPECT_EQ(titles, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(s.reported_facts().at(kUpload), facts_titled("Second"));
  // The older report's failure concerns facts no longer recorded.
  EXPECT_TRUE(s.failed_facts_reports().empty());
}

TEST(FactsReports, AReportRetryingAtSignOutEndsThere) {
  FactsBench b(facts_titled("Film"));
  auto& [poster, h, s] = b;
  std::promise<void> signed_out;
  poster.hold_answers_until(signed_out.get_future().share());
  poster.answer({network()});
  h.act([](Workspace& w) { w.tick(); });  // the report's first post is on its way
  ASSERT_TRUE(testing::wait_until([&] { return !poster.posts().empty(); }))
      << "the report's first post never went out";

  h.act([](Workspace& w) { w.sign_out(); });
  signed_out.set_value();  // the post fails now, after the sign-out
  h.settle();
  EXPECT_EQ(poster.posts().size(), 1u);
}

}  // namespace
}  // namespace orvanta::workspace
