// The actions of the lists, the kept DCPs, the archives and the artwork, and
// the rules that apply their results, over a signed-in workspace whose
// service cannot be reached (its refresh jobs fail and are drained first).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/src/siphash.h"
#include "desktop/core/src/text/service_error_text.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/tests/service/held_image_host.h"
#include "desktop/core/tests/workspace/signed_in_fixture.h"

namespace orvanta::workspace {
namespace {

using service::ServiceError;
using Kind = ServiceError::Kind;

constexpr const char* kA = "aaaaaaaa-0000-4000-8000-000000000001";
constexpr const char* kB = "bbbbbbbb-0000-4000-8000-000000000002";

template <class T>
CallResult<T> failed(ServiceError e) {
  return std::unexpected(std::move(e));
}
std::string en(std::string_view key) { return text::translate(text::Language::en, key); }

service::Delivery delivery(std::string id, service::Direction direction = service::Direction::upload,
                           std::string organization = "org-1") {
  service::Delivery d;
  d.id = std::move(id);
  d.direction = direction;
  d.state = "received";
  d.organization = {std::move(organization), "Org"};
  return d;
}

service::Share share(std::string id) {
  service::Share s;
  s.id = std::move(id);
  return s;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class ListActions : public SignedInWorkspace {};

TEST_F(ListActions, ADeliveriesListIsSplitLowerCasedAndKeepsUnconfirmedArchiveFlags) {
  auto mixed = delivery("AAAAAAAA-0000-4000-8000-000000000001");
  auto incoming = delivery(kB, service::Direction::download, "org-2");
  s.pending_archive()[kA] = true;
  s.organization_filter() = "org-2";  // only an incoming delivery carries it
  apply(DeliveriesLoaded{std::vector{mixed, incoming}});
  ASSERT_EQ(s.upload_deliveries().size(), 1u);
  EXPECT_EQ(s.upload_deliveries()[0].id, kA);
  EXPECT_TRUE(s.upload_deliveries()[0].archived);
  ASSERT_EQ(s.incoming_deliveries().size(), 1u);
  EXPECT_EQ(s.incoming_deliveries()[0].id, kB);
  EXPECT_TRUE(s.deliveries_loaded());
  EXPECT_FALSE(s.organization_filter());
}

TEST_F(ListActions, AFailedListChangesNothingButTheKeptDcpsAreEmptied) {
  s.upload_deliveries() = {delivery(kA)};
  s.stored_dcps().emplace_back().dcp_id = "d1";
  apply(DeliveriesLoaded{failed<std::vector<service::Delivery>>(ServiceError::of(Kind::Unauthorized))});
  apply(DcpsLoaded{failed<std::vector<service::StoredDcp>>(ServiceError::of(Kind::Unauthorized))});
  EXPECT_EQ(s.upload_deliveries().size(), 1u);
  EXPECT_TRUE(s.stored_dcps().empty());
}

TEST_F(ListActions, OpeningADelivery) {
  struct Case {
    const char* name;
    std::string id;
    std::string listed_state;  // empty: not listed
    bool opening_already;
    std::size_t jobs;
    std::optional<std::string> notice;
  } cases[] = {
      {"upper case and spaces", std::string("  ") + "AAAAAAAA-0000-4000-8000-000000000001 ", "",
       false, 1, "list.opening"},
      {"expired", kA, "expired", false, 0, "delivery.expired"},
      {"another opening runs", kA, "", true, 0, "list.opening"},
      {"not an id", "aaaa", "", false, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.upload_deliveries().clear();
    if (!c.listed_state.empty()) {
      s.upload_deliveries() = {delivery(kA)};
      s.upload_deliveries()[0].state = c.listed_state;
    }
    s.opening_delivery() = c.opening_already ? std::optional<std::string>(kB) : std::nullopt;
    EXPECT_EQ(jobs_started_by([&](Workspace& w) { w.open_delivery(c.id); }), c.jobs);
    EXPECT_EQ(s.list_notice() ? std::optional(s.list_notice()->text) : std::nullopt,
              c.notice ? std::optional(en(*c.notice)) : std::nullopt);
    if (c.jobs) {
      EXPECT_EQ(s.opening_delivery(), std::optional<std::string>(kA));
    }
    h.jobs->join();
  }
}

TEST_F(ListActions, AnOpeningResultForAnotherDeliveryIsDropped) {
  s.opening_delivery() = kA;
  apply(DeliveryOpened{kB, failed<engine::Grant>(ServiceError::of(Kind::DeliveryUnavailable))});
  EXPECT_EQ(s.opening_delivery(), std::optional<std::string>(kA));
  EXPECT_FALSE(s.list_notice());
}

TEST_F(ListActions, AnUnavailableDeliveryOfAnAuthorisationSaysTheUploadIsUnavailable) {
  for (const bool of_authorization : {true, false}) {
    SCOPED_TRACE(of_authorization);
    s.upload_deliveries() = {delivery(kA)};
    if (of_authorization) s.upload_deliveries()[0].authorization_id = kB;
    s.opening_delivery() = kA;
    const auto error = ServiceError::of(Kind::DeliveryUnavailable);
    apply(DeliveryOpened{kA, failed<engine::Grant>(error)});
    EXPECT_FALSE(s.opening_delivery());
    EXPECT_EQ(s.list_notice(),
              (Notice{NoticeTone::error, of_authorization ? en("error.upload_unavailable")
                                                          : text::service_error_text(error)}));
  }
}

TEST_F(ListActions, NotesAndTitlesSavedReplaceOrClearTheField) {
  s.upload_deliveries() = {delivery(kA)};
  s.upload_deliveries()[0].sender_note = "old";
  apply(NoteSaved{kA, "abc", {}});
  EXPECT_EQ(s.upload_deliveries()[0].sender_note, std::optional<std::string>("abc"));
  apply(NoteSaved{kA, "", {}});
  EXPECT_FALSE(s.upload_deliveries()[0].sender_note);
  apply(TitleSaved{kA, "T", {}});
  EXPECT_EQ(s.upload_deliveries()[0].title, std::optional<std::string>("T"));
  apply(TitleSaved{kA, "X", failed<void>(ServiceError::of(Kind::Unauthorized))});
  EXPECT_FALSE(s.list_notice());
  apply(TitleSaved{kA, "X", failed<void>(ServiceError::http("x", 500))});
  EXPECT_EQ(s.list_notice(),
            (Notice{NoticeTone::error, text::service_error_text(ServiceError::http("x", 500))}));
  EXPECT_EQ(s.upload_deliveries()[0].title, std::optional<std::string>("T"));
}

TEST_F(ListActions, AbandonFailures) {
  struct Case {
    ServiceError error;
    std::string shown;
    std::string state_after;
  } cases[] = {
      {ServiceError::http("x", 409), en("error.already_received"), "pending"},
      {ServiceError::http("x", 410), text::service_error_text(ServiceError::http("x", 410)),
       "pending"},
      {ServiceError::of(Kind::NodeUnavailable),
       text::service_error_text(ServiceError::of(Kind::NodeUnavailable)), "abandoning"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.status);
    s.upload_deliveries() = {delivery(kA)};
    s.upload_deliveries()[0].state = "pending";
    s.creating_delivery() = true;
    apply(Abandoned{kA, failed<void>(c.error)});
    EXPECT_FALSE(s.creating_delivery());
    EXPECT_EQ(s.list_notice(), (Notice{NoticeTone::error, c.shown}));
    EXPECT_EQ(s.upload_deliveries()[0].state, c.state_after);
    h.jobs->join();
  }
}

TEST_F(ListActions, AbandoningAsksFirstUnlessTheAbandonIsAlreadyUnderWay) {
  s.upload_deliveries() = {delivery(kA)};
  s.upload_deliveries()[0].authorization_id = kB;
  s.upload_deliveries()[0].state = "pending";
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.abandon_upload(kA, false); }), 0u);
  EXPECT_EQ(s.confirm_abandon(), std::optional<std::string>(kA));
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.abandon_upload(kA, true); }), 1u);
  EXPECT_FALSE(s.confirm_abandon());
  EXPECT_TRUE(s.creating_delivery());
  h.settle();  // the abandon fails: the service is away

  s.upload_deliveries()[0].state = "abandoning";
  s.creating_delivery() = false;
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.abandon_upload(kA, false); }), 1u);
}

// ---- kept DCPs and shares

class Shares : public ListActions {
 protected:
  void SetUp() override {
    ListActions::SetUp();
    service::StoredDcp dcp;
    dcp.dcp_id = "dcp-1";
    dcp.title = "Film";
    dcp.downloads = {share("share-1")};
    s.stored_dcps() = {dcp};
  }
};

std::string addresses(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "p" + std::to_string(i) + "@example.org ";
  return text;
}

TEST_F(Shares, TheAddressTextDecidesWhetherTheShareIsSent) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> error;
    std::vector<std::string> valid;
    std::vector<std::string> invalid;
  } cases[] = {
      {"empty", "", en("share.error_none"), {}, {}},
      {"only separators", " ,, \t,", en("share.error_none"), {}, {}},
      {"one word", "a@b.org, word c@d.org", en("share.error_invalid"), {"a@b.org", "c@d.org"},
       {"word"}},
      {"one address twice", "A@B.org a@b.org", std::nullopt, {"a@b.org"}, {}},
      {"line breaks, tabs and no-break spaces", "a@b.org\nc@d.org\te@f.org\u00a0g@h.org",
       std::nullopt, {"a@b.org", "c@d.org", "e@f.org", "g@h.org"}, {}},
      {"twenty", addresses(20), std::nullopt, {}, {}},
      {"twenty-one", addresses(21),
       text::translate(text::Language::en, "share.error_too_many", {{"max", "20"}}), {}, {}},
      {"twenty-one and a word", addresses(21) + "word", en("share.error_invalid"), {}, {"word"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.act([](Workspace& w) { w.open_share("dcp-1"); });
    const auto jobs = jobs_started_by([&](Workspace& w) { w.share_dcp(c.text, std::nullopt, ""); });
    ASSERT_TRUE(s.share_form());
    EXPECT_EQ(s.share_form()->error, c.error);
    EXPECT_EQ(s.share_form()->busy, !c.error);
    EXPECT_EQ(jobs, c.error ? 0u : 1u);
    if (!c.valid.empty()) {
      EXPECT_EQ(s.share_form()->valid, c.valid);
    }
    EXPECT_EQ(s.share_form()->invalid, c.invalid);
    h.jobs->join();
  }
}

TEST_F(Shares, ABusyFormIgnoresEditsAndItsAnswerFillsTheResult) {
  h.act([](Workspace& w) { w.open_share("dcp-1"); });
  EXPECT_EQ(s.share_form()->title, "Film");
  h.act([](Workspace& w) { w.share_dcp("a@b.org c@d.org", 1700000000, "x"); });
  h.act([](Workspace& w) { w.edit_share_addresses("word"); });
  EXPECT_EQ(s.share_form()->invalid, std::vector<std::string>{});
  h.jobs->join();
  h.act([](Workspace& w) { w.close_share(); });
  EXPECT_TRUE(s.share_form());  // still busy
  // The unreachable service's answer is replaced by a made-up one, applied first.
  service::Shared answer;
  answer.downloads = {share("s1")};
  answer.failed = {"c@d.org"};
  apply(DcpShared{"dcp-1", answer});
  EXPECT_FALSE(s.share_form()->busy);
  EXPECT_EQ(s.share_form()->accepted, std::optional<std::uint32_t>(1));
  EXPECT_EQ(s.share_form()->failed, std::vector<std::string>{"c@d.org"});
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.share_dcp("e@f.org", std::nullopt, ""); }), 0u);
}

TEST_F(Shares, PendingRevocationsAreKeptSortedInTheirFile) {
  const auto file = h.data.path() / "pending_revocations.json";
  const auto node = ServiceError::of(Kind::NodeUnavailable);
  apply(ShareRevoked{"b", failed<void>(node)});
  EXPECT_EQ(s.list_notice(), (Notice{NoticeTone::error, en("share.revoke_retry")}));
  apply(ShareRevoked{"a", failed<void>(node)});
  EXPECT_EQ(read_text(file), R"(["a","b"])");
  apply(ShareRevoked{"a", {}});
  EXPECT_EQ(read_text(file), R"(["b"])");
  apply(ShareRevoked{"b", failed<void>(ServiceError::of(Kind::NoAccess))});
  EXPECT_EQ(read_text(file), "[]");
  EXPECT_EQ(s.list_notice(),
            (Notice{NoticeTone::error, text::service_error_text(ServiceError::of(Kind::NoAccess))}));
}

TEST_F(Shares, OneRevocationOrDeletionAtATime) {
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.revoke_share("share-unknown"); }), 0u);
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.revoke_share("share-1"); }), 1u);
  EXPECT_EQ(s.dcp_requests(), 1u);
  s.confirm_delete_dcp() = "dcp-1";
  EXPECT_EQ(jobs_started_by([](Workspace& w) { w.delete_dcp("dcp-1", false); }), 0u);
  EXPECT_FALSE(s.confirm_delete_dcp());  // cleared, not asked
  apply(ShareRevoked{"share-1", {}});
  EXPECT_EQ(s.dcp_requests(), 0u);
  h.act([](Workspace& w) { w.delete_dcp("dcp-1", false); });
  EXPECT_EQ(s.confirm_delete_dcp(), std::optional<std::string>("dcp-1"));
}

// ---- archives

TEST_F(ListActions, ArchiveIdsMustBeLowercaseUuids) {
  struct Case {
    std::string id;
    std::size_t jobs;
  } cases[] = {
      {"AAAAAAAA-0000-4000-8000-000000000001", 0},
      {"aaaaaaaa0-000-4000-8000-000000000001", 0},
      {std::string(" ") + kA + " ", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    s.upload_deliveries() = {delivery(kA)};
    s.pending_archive().clear();
    EXPECT_EQ(jobs_started_by([&](Workspace& w) { w.archive(c.id, true); }), c.jobs);
    EXPECT_EQ(s.upload_deliveries()[0].archived, c.jobs == 1);
    h.jobs->join();
  }
}

TEST_F(ListActions, ArchivingTwiceStartsOneJobAndChangesTheUploadListFirst) {
  s.upload_deliveries() = {delivery(kA)};
  s.incoming_deliveries() = {delivery(kA, service::Direction::download)};
  EXPECT_EQ(jobs_started_by([](Workspace& w) {
              w.archive(kA, true);
              w.archive(kA, true);
            }),
            1u);
  EXPECT_TRUE(s.upload_deliveries()[0].archived);
  EXPECT_FALSE(s.incoming_deliveries()[0].archived);
}

TEST_F(ListActions, AFailedArchiveIsUndone) {
  struct Case {
    ServiceError error;
    bool undone;
    std::optional<std::string> shown;
  } cases[] = {
      {ServiceError::http("x", 405), true, en("archive.unavailable")},
      {ServiceError::http("x", 404), true, en("archive.unavailable")},
      {ServiceError::http("x", 500), true, text::service_error_text(ServiceError::http("x", 500))},
      {ServiceError::of(Kind::Unauthorized), false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.status);
    s.upload_deliveries() = {delivery(kA)};
    s.upload_deliveries()[0].archived = true;
    s.pending_archive()[kA] = true;
    s.list_notice().reset();
    apply(ArchiveSet{kA, failed<void>(c.error), true});
    EXPECT_TRUE(s.pending_archive().empty());
    EXPECT_EQ(s.upload_deliveries()[0].archived, !c.undone);
    EXPECT_EQ(s.list_notice() ? std::optional(s.list_notice()->text) : std::nullopt, c.shown);
  }
}

// ---- artwork

TEST_F(ListActions, TheListScreensShareOneKey) {
  const auto key = h.act([](Workspace& w) { return w.screen_key(); });
  EXPECT_EQ(key, 1055783249059888u);
  s.screen() = ScreenState::of(ScreenState::Kind::Account);
  EXPECT_EQ(h.act([](Workspace& w) { return w.artwork(); }).generation, key);
}

TEST_F(ListActions, PostersAreFetchedOncePerRunAndChangeTheFingerprintWhenTheyArrive) {
  service::test::HeldImageHost host("", service::test::HeldImageHost::Hold::answer);
  auto with_poster = delivery(kA, service::Direction::download);
  with_poster.poster_url = host.missing(0);  // the fetch fails
  auto without = delivery(kB, service::Direction::download);
  const auto before = h.act([](Workspace& w) { return w.published_artwork(); });
  s.incoming_deliveries() = {with_poster, without};
  // The fetches asked for by each call, once they have all ended.
  const auto asked_by_fetch = [&] {
    const std::size_t asked = host.asked();
    h.act([](Workspace& w) { w.fetch_artwork(); });
    EXPECT_TRUE(service::test::eventually(
        [&] { return s.artwork_queue()->waiting() == 0 && s.artwork_queue()->workers() == 0; }));
    return host.asked() - asked;
  };
  EXPECT_EQ(asked_by_fetch(), 1u);
  EXPECT_EQ(asked_by_fetch(), 0u);
  h.settle();
  EXPECT_EQ(s.artwork_cache().at(*with_poster.poster_url), std::nullopt);
  EXPECT_FALSE(h.act([](Workspace& w) { return w.reception_poster(kA); }));
  EXPECT_EQ(asked_by_fetch(), 0u);

  const auto without_image = h.act([](Workspace& w) { return w.published_artwork(); });
  EXPECT_NE(without_image, before);
  apply(ArtworkFetched{*with_poster.poster_url, "data:image/jpeg;base64,AA=="});
  const auto artwork = h.act([](Workspace& w) { return w.artwork(); });
  ASSERT_EQ(artwork.thumbnails.size(), 1u);
  EXPECT_EQ(artwork.thumbnails[0].key, std::string("reception/") + kA);
  const auto with_image = h.act([](Workspace& w) { return w.published_artwork(); });
  EXPECT_NE(with_image, without_image);
  apply(ArtworkFetched{*with_poster.poster_url, "data:image/jpeg;base64,BB=="});
  EXPECT_EQ(h.act([](Workspace& w) { return w.published_artwork(); }), with_image);
}

// ---- orders

TEST(ListOrders, PersonalSpacesFirstThenNamesByBytes) {
  std::vector<service::Organization> organizations = {
      {"1", "b", "shared", "admin"}, {"2", "Zed", "personal", "admin"},
      {"3", "ab", "shared", "member"}, {"4", "a", "shared", "member"},
      {"5", "\xc3\xa9", "shared", "member"}, {"6", "b", "shared", "member"},
  };
  Workspace::sort_organizations(organizations);
  std::string ids;
  for (const auto& o : organizations) ids += o.id;
  EXPECT_EQ(ids, "243165");
}

TEST(ListOrders, ReceptionsAreGatheredByBatchWhereTheBatchFirstAppears) {
  const auto card = [](std::string id, std::optional<std::string> batch) {
    view::ReceptionCard c;
    c.id = std::move(id);
    c.batch_id = std::move(batch);
    return c;
  };
  const auto grouped = Workspace::group_receptions(
      {card("B1", "B"), card("none", std::nullopt), card("C1", "C"), card("B2", "B")});
  std::vector<std::string> ids;
  for (const auto& c : grouped) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"B1", "B2", "none", "C1"}));
}

}  // namespace
}  // namespace orvanta::workspace
