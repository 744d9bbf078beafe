// The derived lists of the workspace (upload rows and their cards, the
// organisation filter, the receptions, the archives, the artwork keys) and
// the view built from them, over uploads restored from a data folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "base/src/siphash.h"
#include "desktop/core/src/session/upload_session.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/view/build_view.h"
#include "desktop/core/src/workspace/list_rows.h"
#include "desktop/core/tests/workspace/saved_uploads.h"
#include "desktop/core/tests/workspace/workspace_harness.h"

namespace orvanta::workspace {
namespace {

using state::UploadStatus;
using view::BadgeTone;

constexpr const char* kA = "aaaaaaaa-0000-4000-8000-000000000001";
constexpr const char* kB = "bbbbbbbb-0000-4000-8000-000000000002";
constexpr const char* kC = "cccccccc-0000-4000-8000-000000000003";
constexpr const char* kD = "dddddddd-0000-4000-8000-000000000004";
constexpr const char* kAuth = "eeeeeeee-0000-4000-8000-000000000005";
constexpr std::uint64_t kListKey = 1055783249059888;
// A 1 x 1 PNG.
constexpr const char* kPng =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
    "M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

std::string en(std::string_view key, std::initializer_list<text::TextArg> args = {}) {
  return text::translate(text::Language::en, key, args);
}

service::Delivery delivery(std::string id, std::string state, std::string organization = "org-1",
                           service::Direction direction = service::Direction::upload) {
  service::Delivery d;
  d.id = std::move(id);
  d.state = std::move(state);
  d.direction = direction;
  d.partner.name = "Partner";
  d.organization = {organization, "Org " + organization};
  return d;
}

state::SavedStatus status_record(UploadStatus status, std::uint64_t done = 0,
                                 std::uint64_t total = 0, std::string facts_title = "") {
  state::SavedStatus s;
  s.recipient = "From the file";
  s.status = status;
  s.completed_bytes = done;
  s.total_bytes = total;
  s.facts.title = std::move(facts_title);
  s.updated_at = 100;
  return s;
}

void without_film(engine::SavedSession& session) { session.context.film.reset(); }

// A workspace that starts signed in over the uploads saved before `start`;
// its first refresh fails, so the lists stay as the test sets them and the
// restored uploads count as known.
class ListRows : public ::testing::Test {
 protected:
  ~ListRows() override { *hold_images = false; }

  // The sessions' image fetches answer the PNG, once `hold` is false (the
  // test lets them go at its end, whatever it found).
  static HarnessOptions options(std::shared_ptr<std::atomic<bool>> hold = {}) {
    HarnessOptions o;
    o.system_language = text::Language::en;
    o.session_environment.fetch_artwork = [hold](std::string_view,
                                                 bool) -> std::optional<std::string> {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (hold && *hold && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return kPng;
    };
    return o;
  }

  void save(const SavedUpload& upload, const SavedUploadDetails& details = {}) {
    save_upload(h.data.path(), upload, details);
  }
  void start() {
    ASSERT_TRUE(h.secrets->set("refresh_token", "t"));
    h.start();
    h.settle();
  }
  WorkspaceTestAccess s() { return h.state(); }

  std::vector<view::TransferCardInput> cards() {
    return h.act([](Workspace& w) { return w.transfer_cards(); });
  }
  std::vector<std::string> card_ids() {
    std::vector<std::string> ids;
    for (const auto& c : cards()) ids.push_back(c.card.id);
    return ids;
  }
  view::UploadCard card_of(std::string_view id) {
    for (auto& c : cards()) {
      if (c.card.id == id) return c.card;
    }
    ADD_FAILURE() << "no card " << id;
    return {};
  }
  view::View build() {
    return h.act([](Workspace& w) { return w.build_view(); });
  }
  // Applies the messages of the restored sessions' image jobs.
  void wait_for_poster(std::string_view id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const bool has = h.act([&](Workspace& w) {
        auto* entry = w.upload_by_id(id);
        entry->session->drain_messages();
        return entry->session->poster_source(id).has_value();
      });
      if (has) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FAIL() << "the poster of " << id << " never arrived";
  }

  std::shared_ptr<std::atomic<bool>> hold_images = std::make_shared<std::atomic<bool>>(false);
  WorkspaceHarness h{options(hold_images)};
};

// ---- order

TEST(ListRowOrder, ActiveRowsFirstInTheirOrderThenTheNewestStatus) {
  using S = UploadStatus;
  struct Row {
    std::optional<S> status;
    std::uint64_t time;
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;
    std::string order;  // the rows' positions
  } cases[] = {
      {"running rows keep their order before a newer paused row",
       {{S::running, 1}, {S::paused, 9}, {S::waiting_network, 2}},
       "021"},
      {"equal times keep their order",
       {{S::paused, 5}, {S::interrupted, 5}, {S::received, 7}},
       "201"},
      {"a closed row sorts by its time",
       {{std::nullopt, 3}, {S::verifying, 1}, {S::paused, 4}},
       "120"},
      {"times compare unsigned", {{S::paused, 1}, {S::refused, ~std::uint64_t{0}}}, "10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UploadEntry> entries(c.rows.size());
    std::vector<ListRow> rows;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      entries[i].delivery_id = std::to_string(i);
      entries[i].saved_status.updated_at = c.rows[i].time;
      ListRow row;
      row.snapshot.emplace();
      row.upload = &entries[i];
      row.status = c.rows[i].status;
      rows.push_back(row);
    }
    sort_list_rows(rows);
    std::string order;
    for (const auto& row : rows) order += row.upload->delivery_id;
    EXPECT_EQ(order, c.order);
  }
}

// ---- rows and cards

TEST_F(ListRows, RestoredUploadsBecomeCards) {
  struct Case {
    const char* name;
    state::SavedStatus record;
    bool started;
    bool film;
    std::string title, recipient, label;
    BadgeTone tone;
    std::optional<std::uint8_t> percent;
    float fraction;
    bool needs_confirm;
  } cases[] = {
      {"paused with its film", status_record(UploadStatus::paused, 25, 100), true, true, "Film a",
       "Cinema Nord", "Paused", BadgeTone::neutral, 25, 0.25f, true},
      {"received, titled by its DCP", status_record(UploadStatus::received, 7, 7, "  My DCP  "),
       false, false, "My DCP", "Cinema Nord", "Received", BadgeTone::success, std::nullopt, 0.f,
       false},
      {"no title: the recipient", status_record(UploadStatus::interrupted, 0, 0, " "), true, false,
       "Cinema Nord", "", "Interrupted", BadgeTone::warning, std::nullopt, 0.f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkspaceHarness harness{options()};
    save_upload(harness.data.path(), {kA, {}, "", c.started, 0, {}},
                {c.record, c.film ? nullptr : without_film});
    ASSERT_TRUE(harness.secrets->set("refresh_token", "t"));
    harness.start();
    harness.settle();
    const auto cards = harness.act([](Workspace& w) { return w.transfer_cards(); });
    ASSERT_EQ(cards.size(), 1u);
    const view::UploadCard& card = cards[0].card;
    EXPECT_EQ(cards[0].authorization_id, std::nullopt);
    EXPECT_EQ(card.id, kA);
    EXPECT_EQ(card.title, c.title);
    EXPECT_EQ(card.recipient, c.recipient);
    EXPECT_EQ(card.status_label, c.label);
    EXPECT_EQ(card.tone, c.tone);
    EXPECT_EQ(card.percent, c.percent);
    EXPECT_FLOAT_EQ(card.fraction, c.fraction);
    EXPECT_FALSE(card.moving);
    EXPECT_TRUE(card.can_remove);
    EXPECT_EQ(card.remove_needs_confirm, c.needs_confirm);
    EXPECT_EQ(card.abandon, std::nullopt);
    EXPECT_EQ(card.organization, std::nullopt);
    EXPECT_FALSE(card.can_archive);  // no listed delivery to archive
  }
}

TEST_F(ListRows, DeliveryRowsTakeTheirStatusFromTheServiceState) {
  start();
  struct Case {
    std::string state;
    std::string label;
    BadgeTone tone;
  } cases[] = {
      {"pending", "To start", BadgeTone::neutral},
      {"received", "Received", BadgeTone::success},
      {"failed", "Refused", BadgeTone::error},
      {"abandoning", "Abandoning…", BadgeTone::warning},
      {"abandoned", "Abandoned", BadgeTone::neutral},
      {"Received", "Expired", BadgeTone::neutral},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    auto d = delivery(kB, c.state);
    d.film = "The Film";
    s().upload_deliveries() = {d};
    const auto card = card_of(kB);
    EXPECT_EQ(card.status_label, c.label);
    EXPECT_EQ(card.tone, c.tone);
    EXPECT_EQ(card.title, "The Film");
    EXPECT_EQ(card.recipient, "Partner");
    EXPECT_EQ(card.organization, std::optional<std::string>("Org org-1"));
    EXPECT_EQ(card.percent, std::nullopt);
    EXPECT_TRUE(card.tags.empty());
    EXPECT_FALSE(card.can_remove || card.remove_needs_confirm || card.moving);
  }
  auto blank_film = delivery(kB, "received");
  blank_film.film = " \t";
  s().upload_deliveries() = {blank_film};
  EXPECT_EQ(card_of(kB).title, "Partner");
  EXPECT_EQ(card_of(kB).recipient, "");
}

TEST_F(ListRows, AnUploadWhoseDeliveryIsAbandoningIsClosedAndOffersTheAbandonAgain) {
  save({kA, {}, "", true, 0, {}}, {status_record(UploadStatus::paused, 10, 100), nullptr});
  start();
  auto d = delivery(kA, "abandoning");
  d.authorization_id = kAuth;
  d.title = "Given title";
  s().upload_deliveries() = {d, delivery(kD, "received")};
  const auto all = cards();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].authorization_id, std::optional<std::string>(kAuth));
  const view::UploadCard& card = all[0].card;
  EXPECT_EQ(card.id, kA);
  EXPECT_EQ(card.status_label, "Abandoning…");
  EXPECT_EQ(card.tone, BadgeTone::warning);
  EXPECT_EQ(card.percent, std::nullopt);
  EXPECT_EQ(card.fraction, 0.f);
  EXPECT_EQ(card.abandon, std::optional<std::string>(en("authorization.retry_abandon")));
  EXPECT_EQ(card.title, "Given title");
  EXPECT_EQ(card.recipient, "Partner");
  EXPECT_FALSE(card.can_archive);
  EXPECT_EQ(all[1].card.id, kD);  // the service's rows come last

  const auto rows = h.act([](Workspace& w) { return w.delivery_rows(false); });
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].status, std::nullopt);
  EXPECT_EQ(rows[1].status, std::optional(UploadStatus::received));
}

TEST_F(ListRows, AnArchivedUploadLeavesTheListWithoutBecomingADeliveryRow) {
  save({kA, {}, "", true, 0, {}}, {status_record(UploadStatus::received, 1, 1), nullptr});
  save({kB, UploadStatus::paused, "", true, 50, {}});
  start();
  auto archived = delivery(kA, "received");
  archived.archived = true;
  s().upload_deliveries() = {archived, delivery(kB, "pending"), delivery(kC, "received")};
  s().upload_deliveries()[2].archived = true;
  EXPECT_EQ(card_ids(), (std::vector<std::string>{kB}));
  s().pending_archive()[kA] = false;
  const auto rows = h.act([](Workspace& w) { return w.archive_rows(); });
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, kA);
  EXPECT_EQ(rows[0].direction, view::Tab::uploads);
  EXPECT_EQ(rows[0].title, "Film a");
  EXPECT_EQ(rows[0].detail, "Cinema Nord");
  EXPECT_EQ(rows[0].status_label, "Received");
  EXPECT_EQ(rows[0].organization_id, std::nullopt);  // the entry learns it from a list
  EXPECT_TRUE(rows[0].busy);
  EXPECT_EQ(rows[1].id, kC);
  EXPECT_EQ(rows[1].organization_id, std::optional<std::string>("org-1"));
  EXPECT_FALSE(rows[1].busy);
}

TEST_F(ListRows, ArchivedReceptionsNameTheirSenderOrElseThePartner) {
  start();
  auto with_sender = delivery(kA, "completed", "org-2", service::Direction::download);
  with_sender.sender = service::Wire{"Lab", true};
  with_sender.archived = true;
  auto without = delivery(kB, "completed", "org-2", service::Direction::download);
  without.archived = true;
  without.dcp_title = "Kept title";
  s().incoming_deliveries() = {
      with_sender, delivery(kC, "ready", "org-2", service::Direction::download), without};
  const auto rows = h.act([](Workspace& w) { return w.archive_rows(); });
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].detail, en("ui.reception.from", {{"sender", "Lab"}}));
  EXPECT_EQ(rows[1].detail, en("ui.reception.from", {{"sender", "Partner"}}));
  EXPECT_EQ(rows[1].title, "Kept title");
  EXPECT_EQ(rows[1].direction, view::Tab::downloads);
  EXPECT_EQ(rows[1].organization, std::optional<std::string>("Org org-2"));

  h.act([](Workspace& w) { w.sign_out(); });
  h.settle();
  EXPECT_TRUE(h.act([](Workspace& w) { return w.archive_rows(); }).empty());
}

TEST_F(ListRows, WhatMayBeArchived) {
  save({kA, UploadStatus::paused, "", true, 5, {}});
  start();
  auto pending_auth = delivery(kB, "pending");
  pending_auth.authorization_id = kAuth;
  auto archived_in = delivery(kD, "completed", "org-1", service::Direction::download);
  archived_in.archived = true;
  s().upload_deliveries() = {delivery(kA, "received"), pending_auth};
  s().incoming_deliveries() = {delivery(kC, "completed", "org-1", service::Direction::download),
                               archived_in};
  struct Case {
    std::string id;
    bool pending;
    bool allowed;
  } cases[] = {
      {kA, false, true}, {kA, true, false},  {kB, false, false},
      {kC, false, true}, {kD, false, false}, {"ffffffff-0000-4000-8000-000000000006", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + (c.pending ? " pending" : ""));
    s().pending_archive().clear();
    if (c.pending) s().pending_archive()[c.id] = true;
    EXPECT_EQ(h.act([&](Workspace& w) { return w.can_archive(c.id); }), c.allowed);
  }
}

// ---- filter and receptions

TEST_F(ListRows, TheOrganisationFilterComparesIdsByteForByte) {
  const std::string composed = "org-\xc3\xa9";  // é
  const std::string download = "ffffffff-0000-4000-8000-000000000006";
  orvanta::testing::write_file(h.data / (download + ".download.json"), "{}");
  start();
  s().upload_deliveries() = {delivery(kA, "received", composed), delivery(kB, "received", "org-2")};
  s().incoming_deliveries() = {delivery(kC, "ready", composed, service::Direction::download)};
  service::StoredDcp dcp;
  dcp.dcp_id = "dcp-1";
  dcp.organization = {composed, "Org"};
  s().stored_dcps() = {dcp};
  struct Case {
    const char* name;
    std::optional<std::string> filter;
    std::vector<std::string> transfers, receptions;
    std::size_t dcps;
  } cases[] = {
      {"no filter", std::nullopt, {kA, kB}, {kC, download}, 1},
      {"the same bytes", composed, {kA}, {kC}, 1},
      {"upper case", "ORG-\xc3\x89", {}, {}, 0},
      {"decomposed accent", "org-e\xcc\x81", {}, {}, 0},
      {"another organisation", "org-2", {kB}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s().organization_filter() = c.filter;
    const view::View v = build();
    std::vector<std::string> transfers, receptions;
    for (const auto& card : v.transfers) transfers.push_back(card.id);
    for (const auto& card : v.receptions) receptions.push_back(card.id);
    EXPECT_EQ(transfers, c.transfers);
    EXPECT_EQ(receptions, c.receptions);
    EXPECT_EQ(v.dcps.size(), c.dcps);
    // The tabs count every row and every reception, whatever the filter.
    ASSERT_EQ(v.tabs.size(), 3u);
    EXPECT_EQ(v.tabs[0].count, 2u);
    EXPECT_EQ(v.tabs[1].count, 2u);
  }
}

// Restored uploads and downloads that no list names yet are shown only
// until the first list of a run that began signed in.
TEST_F(ListRows, LocalTransfersStandOnTheirOwnOnlyBeforeTheFirstList) {
  const std::string download = "ffffffff-0000-4000-8000-000000000006";
  orvanta::testing::write_file(h.data / (download + ".download.json"), "{}");
  save({kC, UploadStatus::paused, "", true, 5, {}});
  start();
  auto archived = delivery(kB, "completed", "org-1", service::Direction::download);
  archived.archived = true;
  s().incoming_deliveries() = {delivery(kA, "ready", "org-1", service::Direction::download),
                               archived};
  const auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& source : h.act([](Workspace& w) { return w.transfer_summary(); })) {
      out.push_back(source.id + (source.delivery ? "+d" : "") + (source.download ? "+l" : ""));
    }
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::string>{std::string(kA) + "+d", download + "+l"}));
  EXPECT_EQ(card_ids(), (std::vector<std::string>{kC}));
  s().deliveries_loaded() = true;
  EXPECT_EQ(ids(), (std::vector<std::string>{std::string(kA) + "+d"}));
  EXPECT_TRUE(card_ids().empty());
  s().deliveries_loaded() = false;
  s().signed_in_this_run() = true;
  EXPECT_EQ(ids(), (std::vector<std::string>{std::string(kA) + "+d"}));
  EXPECT_TRUE(card_ids().empty());
}

// ---- artwork

TEST_F(ListRows, TheShownUploadKeysItsImagesByItsIdAndItsOpening) {
  save({kA, UploadStatus::paused, "", true, 5, {}},
       {std::nullopt, [](engine::SavedSession& session) {
          session.context.poster_url = "https://img.example/poster.png";
        }});
  *hold_images = true;
  start();
  const auto no_poster = h.act([](Workspace& w) { return w.published_artwork(); });
  EXPECT_EQ(card_of(kA).poster_key, std::nullopt);
  *hold_images = false;
  wait_for_poster(kA);
  const std::string key = std::string(kA) + "/0";
  EXPECT_EQ(card_of(kA).poster_key, std::optional(key));
  const auto on_list = h.act([](Workspace& w) { return w.artwork(); });
  EXPECT_EQ(on_list.generation, kListKey);
  ASSERT_EQ(on_list.thumbnails.size(), 1u);
  EXPECT_EQ(on_list.thumbnails[0].key, key);
  EXPECT_EQ(on_list.poster, std::nullopt);
  const auto with_poster = h.act([](Workspace& w) { return w.published_artwork(); });
  EXPECT_NE(with_poster, no_poster);

  s().screen() = ScreenState::with_id(ScreenState::Kind::Delivery, kA);
  base::SipHash13 expected;
  expected.add(kA);
  expected.add_byte(0xFF);
  expected.add_u64(0);
  const std::uint64_t delivery_key = expected.finish() & ((std::uint64_t{1} << 53) - 1);
  const auto shown = h.act([](Workspace& w) { return w.artwork(); });
  EXPECT_EQ(shown.generation, delivery_key);
  EXPECT_NE(delivery_key, kListKey);
  EXPECT_EQ(shown.poster, std::optional<std::string>(kPng));
  EXPECT_EQ(shown.logo, std::nullopt);
  EXPECT_EQ(build().artwork_generation, delivery_key);
  EXPECT_NE(h.act([](Workspace& w) { return w.published_artwork(); }), with_poster);
}

// ---- the view

TEST_F(ListRows, TheViewCarriesTheListsAndTwoBuildsAreEqual) {
  save({kA, UploadStatus::paused, "", true, 5, {}},
       {status_record(UploadStatus::paused, 5, 10), nullptr});
  save({kB, UploadStatus::received, "", true, 9, {}});
  start();
  auto with_auth = delivery(kA, "pending");
  with_auth.authorization_id = kAuth;
  auto archived = delivery(kB, "received");
  archived.archived = true;
  service::Authorization authorization;
  authorization.id = kAuth;
  authorization.state = "active";
  authorization.organization = {"org-1", "Org"};
  s().upload_deliveries() = {with_auth, archived, delivery(kC, "failed")};
  s().authorizations() = {authorization};
  auto incoming = delivery(kD, "ready", "org-1", service::Direction::download);
  incoming.poster_url = "https://img.example/r.png";
  s().incoming_deliveries() = {incoming};
  s().artwork_cache()[*incoming.poster_url] = "data:image/jpeg;base64,AA==";

  const view::View v = build();
  EXPECT_EQ(v, build());
  ASSERT_EQ(v.authorizations.size(), 1u);
  ASSERT_EQ(v.authorizations[0].uploads.size(), 1u);
  EXPECT_EQ(v.authorizations[0].uploads[0].id, kA);
  EXPECT_EQ(v.authorizations[0].uploads[0].abandon,
            std::optional<std::string>(en("authorization.abandon")));
  ASSERT_EQ(v.transfers.size(), 1u);
  EXPECT_EQ(v.transfers[0].id, kC);
  ASSERT_EQ(v.archives.size(), 1u);
  EXPECT_EQ(v.archives[0].id, kB);
  ASSERT_EQ(v.receptions.size(), 1u);
  EXPECT_EQ(v.receptions[0].poster_key, std::optional<std::string>(std::string("reception/") + kD));
  EXPECT_TRUE(v.receptions[0].can_archive);
  ASSERT_EQ(v.tabs.size(), 2u);
  EXPECT_EQ(v.tabs[0].count, 2u);
  EXPECT_FALSE(v.summary.empty());
  ASSERT_TRUE(v.authorizations[0].summary);
}

TEST_F(ListRows, TheDeliveryScreenOffersTheDcpTitleOfTheUploadsStatusFirst) {
  save({kA, {}, "", false, 0, {}},
       {status_record(UploadStatus::not_started, 0, 0, "Cosmos"), nullptr});
  start();
  auto with_auth = delivery(kA, "pending");
  with_auth.authorization_id = kAuth;
  with_auth.dcp_title = "Other";
  s().upload_deliveries() = {with_auth};
  s().screen() = ScreenState::with_id(ScreenState::Kind::Delivery, kA);
  const view::View v = build();
  const auto* folder = std::get_if<view::FolderCard>(&v.card);
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(folder->title);
  EXPECT_EQ(folder->title->placeholder, "Cosmos");
}

TEST_F(ListRows, TheRowAndTheDeliveryScreenReadTheDcpTitleOfTheUploadsStatusAsItStandsNow) {
  save({kA, {}, "", false, 0, {}},
       {status_record(UploadStatus::not_started, 0, 0, "Cosmos"), nullptr});
  start();
  // The copy taken when the entry was made knew no title yet.
  s().uploads().at(0).saved_status.facts.title.clear();
  auto with_auth = delivery(kA, "pending");
  with_auth.authorization_id = kAuth;
  s().upload_deliveries() = {with_auth};
  EXPECT_EQ(card_of(kA).title, "Cosmos");
  s().screen() = ScreenState::with_id(ScreenState::Kind::Delivery, kA);
  const view::View v = build();
  ASSERT_TRUE(v.film);
  EXPECT_EQ(v.film->title, std::optional<std::string>("Cosmos"));
}

}  // namespace
}  // namespace orvanta::workspace
