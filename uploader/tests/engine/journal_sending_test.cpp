// Sending the journal to the reference service's receiver: batches of 20,
// rows marked sent only once accepted, nothing lost while the receiver is
// down or refuses.
#include <gtest/gtest.h>

#include "base/src/json.h"
#include "testing/src/reference_service.h"
#include "testing/src/temp_dir.h"
#include "uploader/src/engine/journal.h"

namespace orvanta::engine {
namespace {

namespace fs = std::filesystem;
using testing::Endpoint;
using testing::Fault;
using testing::ReferenceService;
using testing::Role;

class JournalSendingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = ReferenceService::start();
    ASSERT_TRUE(started) << started.error().full_text();
    service = std::move(*started);
    auto created = service->create_delivery({});
    ASSERT_TRUE(created) << created.error().full_text();
    delivery = *created;
    auto opened = open_journal(dir / "upload.sqlite", dir / "Film");
    ASSERT_TRUE(opened) << opened.error().full_text();
    journal.emplace(std::move(*opened));
  }

  void attach(std::string token) {
    ASSERT_TRUE(journal->attach_sender(service->receiver_url(),
                                       "/v1/deliveries/" + delivery.delivery_id + "/journal",
                                       std::move(token), true));
  }
  void attach() { attach(delivery.upload_token); }

  // Rows stored without sending.
  void store(int count) {
    for (int i = 0; i < count; ++i) {
      journal->record(JournalLevel::info, "row." + std::to_string(i), "",
                      base::JsonValue::object({{"i", i}}));
    }
  }

  std::int64_t unsent() {
    auto db = base::Database::open(journal_path(dir / "upload.sqlite")).value();
    auto count = db.prepare("SELECT COUNT(*) FROM journal WHERE sent = 0").value();
    EXPECT_TRUE(count.step().value());
    return count.column_int64(0);
  }

  // Entries per journal request that reached the receiver.
  std::vector<std::size_t> batch_sizes() {
    std::vector<std::size_t> sizes;
    for (const auto& r : service->requests_to(Endpoint::upload_journal)) {
      auto body = base::parse_json(r.body);
      sizes.push_back(body ? body->find("entries")->items().size() : 0);
    }
    return sizes;
  }

  testing::TempDir dir;
  std::unique_ptr<ReferenceService> service;
  testing::DeliveryHandle delivery;
  std::optional<Journal> journal;
};

TEST_F(JournalSendingTest, SendsTheBacklogInBatchesOfTwenty) {
  store(45);
  attach();
  journal->send_pending();
  EXPECT_EQ(batch_sizes(), (std::vector<std::size_t>{20, 20, 5}));
  EXPECT_EQ(unsent(), 0);
  const auto rows = service->journal_rows(delivery.delivery_id);
  ASSERT_EQ(rows.size(), 45u);
  EXPECT_EQ(rows[0].code, "row.0");
  EXPECT_EQ(rows[0].level, "info");
  EXPECT_EQ(rows[0].data_json, R"({"i":0})");
  EXPECT_EQ(rows[44].code, "row.44");
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].seq, rows[i].seq);

  // Nothing left: a later call sends nothing.
  journal->send_pending();
  EXPECT_EQ(batch_sizes().size(), 3u);
}

TEST_F(JournalSendingTest, ExactlyTwentyRowsTakeOneBatchAndOneEmptyLook) {
  store(20);
  attach();
  journal->send_pending();
  EXPECT_EQ(batch_sizes(), (std::vector<std::size_t>{20}));
  EXPECT_EQ(unsent(), 0);
}

TEST_F(JournalSendingTest, BatchBodyHasTheRowMembersInOrder) {
  journal->record(JournalLevel::warning, "file.uploaded", "a \"b\"",
                  base::JsonValue::object({{"size", 10}, {"completed_files", 1}}));
  {
    // A stored data text that is not JSON goes as null.
    auto db = base::Database::open(journal_path(dir / "upload.sqlite")).value();
    ASSERT_TRUE(
        db.run("INSERT INTO journal (at, level, code, message, data) VALUES (?1, ?2, ?3, "
               "?4, ?5)",
               7, "info", "odd", "", "{not json"));
  }
  attach();
  journal->send_pending();
  const auto sent = service->requests_to(Endpoint::upload_journal);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_EQ(sent[0].header("Authorization"), "<hidden>");
  auto body = base::parse_json(sent[0].body).value();
  ASSERT_EQ(body.members().size(), 1u);
  const auto& entries = body.find("entries")->items();
  ASSERT_EQ(entries.size(), 2u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : entries[0].members()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"at", "code", "data", "level", "message", "seq"}));
  EXPECT_EQ(base::to_json(*entries[0].find("data")), R"({"completed_files":1,"size":10})");
  EXPECT_EQ(entries[0].find("message")->text(), "a \"b\"");
  EXPECT_TRUE(entries[1].find("data")->is_null());
  EXPECT_EQ(entries[1].find("at")->as_i64(), 7);
}

TEST_F(JournalSendingTest, AFolderNameThatIsNotUtf8DoesNotBlockTheJournal) {
  // A folder named in another encoding: its name reaches the messages.
  const fs::path folder = dir / "caf\xE9";
  auto opened = open_journal(dir / "other.sqlite", folder);
  ASSERT_TRUE(opened) << opened.error().full_text();
  opened->record(JournalLevel::error, "transfer.error", "Cannot read " + folder.string() + "/x");
  opened->record(JournalLevel::info, "later", "");
  ASSERT_TRUE(opened->attach_sender(service->receiver_url(),
                                    "/v1/deliveries/" + delivery.delivery_id + "/journal",
                                    delivery.upload_token, true));
  opened->send_pending();
  const auto rows = service->journal_rows(delivery.delivery_id);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].message, "Cannot read <caf\xEF\xBF\xBD>/x");
}

TEST_F(JournalSendingTest, RefusedBatchesStayUnsentAndGoAgain) {
  store(25);
  attach();
  service->add_fault(Endpoint::upload_journal, Fault::answer(500));
  journal->send_pending();
  EXPECT_EQ(unsent(), 25);
  EXPECT_TRUE(service->journal_rows(delivery.delivery_id).empty());

  journal->send_pending();
  // The refused first batch went again with the same rows.
  const auto sent = service->requests_to(Endpoint::upload_journal);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].status, 500);
  EXPECT_EQ(batch_sizes(), (std::vector<std::size_t>{0, 20, 5}));
  auto again = base::parse_json(sent[1].body).value();
  EXPECT_EQ(again.find("entries")->items().size(), 20u);
  EXPECT_EQ(again.find("entries")->items()[0].find("code")->text(), "row.0");
  EXPECT_EQ(unsent(), 0);
  EXPECT_EQ(service->journal_rows(delivery.delivery_id).size(), 25u);
}

TEST_F(JournalSendingTest, AReceiverThatIsDownLosesNothing) {
  attach();
  service->refuse_connections(Role::receiver);
  store(30);
  journal->send_pending();
  journal->record_error(http_status_error(503, ""));
  EXPECT_EQ(unsent(), 31);

  ASSERT_TRUE(service->accept_connections(Role::receiver));
  journal->send_pending();
  EXPECT_EQ(unsent(), 0);
  const auto rows = service->journal_rows(delivery.delivery_id);
  ASSERT_EQ(rows.size(), 31u);
  EXPECT_EQ(rows.back().code, "transfer.error");
  EXPECT_EQ(rows.back().data_json, R"({"http_status":null,"network_issue":"unreachable"})");
}

TEST_F(JournalSendingTest, AnAnswerThatBreaksOffLeavesRowsForLater) {
  store(3);
  attach();
  service->add_fault(Endpoint::upload_journal, Fault::hang_up());
  journal->send_pending();
  EXPECT_EQ(unsent(), 3);
  journal->send_pending();
  EXPECT_EQ(unsent(), 0);
}

TEST_F(JournalSendingTest, AWrongTokenIsRefusedAndRowsStay) {
  store(2);
  attach("not-the-token");
  journal->send_pending();
  EXPECT_EQ(unsent(), 2);
  // A new sender replaces the old one.
  attach();
  journal->send_pending();
  EXPECT_EQ(unsent(), 0);
}

TEST_F(JournalSendingTest, EventsSendExceptNetworkWaits) {
  attach();
  const TransferCallback callback = [](TransferEvent) {};
  const EventSink sink{*journal, callback};
  forward_event(sink, {TransferEvent::NetworkWaiting{5, 3, NetworkIssue::Offline}});
  forward_event(sink, {TransferEvent::NetworkWaiting{10, 8, NetworkIssue::Blocked}});
  EXPECT_TRUE(service->requests_to(Endpoint::upload_journal).empty());
  EXPECT_EQ(unsent(), 2);
  forward_event(sink, {TransferEvent::NetworkRestored{18}});
  EXPECT_EQ(batch_sizes(), (std::vector<std::size_t>{3}));
  EXPECT_EQ(unsent(), 0);
}

}  // namespace
}  // namespace orvanta::engine
