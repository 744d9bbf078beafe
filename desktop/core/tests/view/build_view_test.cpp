#include "desktop/core/src/view/build_view.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/src/json.h"
#include "desktop/core/src/text/translate.h"
#include "desktop/core/src/view/view_json.h"
#include "desktop/core/tests/text/text_test_support.h"
#include "desktop/core/tests/view/owned_view_source.h"
#include "desktop/core/tests/view/view_schema_check.h"

namespace orvanta::view {
namespace {

using text::Language;
using text::testing::ScopedLanguage;

constexpr Language en = Language::en;

service::Delivery upload_delivery(std::string id, std::string org_id, std::string org_name) {
  service::Delivery d;
  d.id = std::move(id);
  d.partner.name = "Cinema Lux";
  d.state = "pending";
  d.organization = {std::move(org_id), std::move(org_name)};
  return d;
}

service::Authorization active_authorization(std::string id) {
  service::Authorization a;
  a.id = std::move(id);
  a.partner.name = "Cinema Lux";
  a.dcp_limit = 3;
  a.remaining = 2;
  a.state = "active";
  a.organization = {"o1", "Org One"};
  return a;
}

ReceptionInput reception(std::string id, const service::Delivery* delivery,
                         const DownloadInput* download = nullptr) {
  ReceptionInput source;
  source.id = std::move(id);
  source.delivery = delivery;
  source.download = download;
  return source;
}

UploadCard upload_card(std::string id) {
  UploadCard card;
  card.id = std::move(id);
  return card;
}

// Everything a view is built from, owned in one place.
struct World : testing::OwnedViewSource {
  World() {
    draft.release.version = "1.1.1";
    source.language = en;
    source.session = service::SignedIn{"me@x.fr"};
    source.client_email = "me@x.fr";
    source.screen = {ScreenKind::list, ""};
  }

  View build() { return build_view(bind()); }

  // An upload of delivery `id` opened and ready.
  void add_upload(const std::string& id) {
    UploadEntryInput entry;
    entry.delivery_id = id;
    entry.session.record = UploadRecord{"Cinema Lux", std::string("Film"), std::nullopt, std::nullopt};
    entry.session.phase = UploadPhase::ready;
    entry.session.folder = std::filesystem::path("/dcp/Film_FTR-1_F_EN-XX_FR_51_2K_ST_20240101_FAC_SMPTE_OV");
    uploads.push_back(std::move(entry));
  }
};

TEST(BuildView, ScreenChoice) {
  ScopedLanguage english(en);
  struct Case {
    const char* name;
    ScreenState screen;
    Screen shown;
    std::size_t card;  // variant index
    bool can_go_back;
  };
  constexpr std::size_t sign_in = 0, empty = 1, folder = 2, account = 4, download = 5;
  const Case cases[] = {
      {"delivery with its upload", {ScreenKind::delivery, "d1"}, Screen::delivery, folder, true},
      {"delivery without upload", {ScreenKind::delivery, "d9"}, Screen::list, empty, false},
      {"sign-in", {ScreenKind::sign_in, ""}, Screen::sign_in, sign_in, false},
      {"list", {ScreenKind::list, ""}, Screen::list, empty, false},
      {"account", {ScreenKind::account, ""}, Screen::account, account, true},
      {"archives", {ScreenKind::archives, ""}, Screen::archives, empty, true},
      {"new upload with its form", {ScreenKind::new_upload, "a1"}, Screen::new_upload, folder, true},
      {"new upload without form", {ScreenKind::new_upload, "a2"}, Screen::list, empty, false},
      {"new upload, unknown", {ScreenKind::new_upload, "a9"}, Screen::list, empty, false},
      {"download", {ScreenKind::download, "r1"}, Screen::download, download, true},
      {"download, unknown", {ScreenKind::download, "r9"}, Screen::list, empty, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.add_upload("d1");
    w.upload_deliveries.push_back(upload_delivery("d1", "o1", "Org One"));
    w.authorizations = {active_authorization("a1"), active_authorization("a2")};
    w.forms["a1"] = UploadDraftInput{};
    w.downloads.push_back({"r1", DownloadInput{}});
    w.source.screen = c.screen;
    const View view = w.build();
    EXPECT_EQ(view.screen, c.shown);
    EXPECT_EQ(view.card.index(), c.card);
    EXPECT_EQ(view.can_go_back, c.can_go_back);
    if (c.shown != Screen::delivery && c.shown != Screen::new_upload) {
      EXPECT_EQ(view.window_title, "Orvanta");
      EXPECT_EQ(view.identity.name, "Orvanta");
      EXPECT_EQ(view.film, std::nullopt);
    }
    const std::size_t steps = c.shown == Screen::download                                  ? 4
                              : c.shown == Screen::delivery || c.shown == Screen::new_upload ? 5
                                                                                             : 0;
    EXPECT_EQ(view.steps.size(), steps);
    // The written document is what the page expects, key for key.
    auto document = base::parse_json(write_view(view));
    ASSERT_TRUE(document.has_value());
    std::set<std::string> seen;
    EXPECT_EQ(testing::ViewSchema::load().check(*document, "View", seen),
              std::vector<std::string>{});
  }
}

TEST(BuildView, DeliveryScreenTakesTheDeliverysTitleNoteAndFields) {
  ScopedLanguage english(en);
  World w;
  w.add_upload("d1");
  w.source.screen = {ScreenKind::delivery, "d1"};
  // Not (yet) among the deliveries: the base view as it is.
  View view = w.build();
  ASSERT_EQ(view.card.index(), 2u);
  EXPECT_EQ(std::get<FolderCard>(view.card).note, std::nullopt);
  EXPECT_EQ(view.window_title, "Cinema Lux powered by Orvanta");
  EXPECT_TRUE(view.summary.empty());

  // Opened from an invitation (no authorisation): still no fields.
  w.upload_deliveries.push_back(upload_delivery("d1", "o1", "Org One"));
  w.upload_deliveries[0].sender_note = "note";
  view = w.build();
  EXPECT_EQ(std::get<FolderCard>(view.card).title, std::nullopt);
  EXPECT_EQ(view.film->title, "Film");
  EXPECT_EQ(view.film->note, std::nullopt);
  w.upload_deliveries.clear();
  w.upload_titles.clear();

  service::Delivery d = upload_delivery("d1", "o1", "Org One");
  d.authorization_id = "a1";
  d.sender_note = "Please hurry";
  d.title = "Chosen";
  w.upload_deliveries.push_back(d);
  w.authorizations.push_back(active_authorization("a1"));
  w.authorizations[0].partner.name = "Partner A";
  view = w.build();
  EXPECT_EQ(view.film->title, "Title d1");
  EXPECT_EQ(view.film->note, "Please hurry");
  const FolderCard& card = std::get<FolderCard>(view.card);
  ASSERT_TRUE(card.title && card.note);
  EXPECT_EQ(card.title->value, "Chosen");
  EXPECT_EQ(card.title->placeholder, "Film");  // from the folder's name
  EXPECT_EQ(card.title->max, 200u);
  EXPECT_EQ(card.note->value, "Please hurry");
  EXPECT_EQ(card.note->label, text::translate(en, "authorization.note_label", {{"partner", "Partner A"}}));
  EXPECT_EQ(card.note->max, 1000u);
  EXPECT_TRUE(card.note->editable);

  // The status snapshot's DCP title comes first.
  w.uploads[0].facts_title = "Other_FTR-1_F_EN-XX_FR_51_2K_ST_20240101_FAC_SMPTE_OV";
  EXPECT_EQ(std::get<FolderCard>(w.build().card).title->placeholder, "Other");

  // Refused at arrival: the workspace's resend rule decides.
  w.uploads[0].session.arrival = StepState::failed;
  w.uploads[0].can_send_again = true;
  EXPECT_TRUE(std::get<RefusedCard>(w.build().card).can_send_again);
}

TEST(BuildView, NewUploadForm) {
  ScopedLanguage english(en);
  World w;
  w.authorizations.push_back(active_authorization("a1"));
  w.source.screen = {ScreenKind::new_upload, "a1"};
  w.forms["a1"] = UploadDraftInput{"note", "", std::filesystem::path("/x/Film_FTR-1_F_EN-XX_FR_51_2K_ST_20240101_FAC_SMPTE_OV"), false};
  View view = w.build();
  EXPECT_EQ(view.window_title, "Cinema Lux powered by Orvanta");
  EXPECT_EQ(view.steps[2].status, StepStatus::skipped_warning);
  FolderCard card = std::get<FolderCard>(view.card);
  EXPECT_EQ(card.start_label, "Send");
  EXPECT_EQ(card.warning, text::translate(en, "folder.source_warning"));
  EXPECT_EQ(card.title->placeholder, "Film");
  EXPECT_EQ(card.note->value, "note");
  EXPECT_TRUE(card.can_start && card.can_choose && card.can_toggle && card.note->editable);
  EXPECT_EQ(view.film->details, "2 DCPs left out of 3");
  EXPECT_TRUE(view.summary.empty());

  // A request in flight (an abandon, or the start's delivery being created)
  // greys the form; its status line is the form's own, busy or not.
  for (const bool started : {false, true}) {
    SCOPED_TRACE(started ? "started" : "abandon");
    w.source.creating_delivery = true;
    w.source.pending_start = started;
    card = std::get<FolderCard>(w.build().card);
    EXPECT_FALSE(card.can_start || card.can_choose || card.can_toggle || card.note->editable ||
                 card.title->editable);
    EXPECT_EQ(card.status, std::nullopt);
    w.authorizations[0].in_progress = 2;
    const std::optional<Notice> refused = std::get<FolderCard>(w.build().card).status;
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->tone, NoticeTone::error);
    w.authorizations[0].in_progress = 0;
  }

  // An authorisation that cannot be used says why and cannot start.
  w.source.creating_delivery = false;
  w.source.pending_start = false;
  w.authorizations[0].in_progress = 2;
  card = std::get<FolderCard>(w.build().card);
  EXPECT_FALSE(card.can_start);
  ASSERT_TRUE(card.status.has_value());
  EXPECT_EQ(card.status->tone, NoticeTone::error);
  w.source.upload_notice = Notice{NoticeTone::info, "kept"};
  EXPECT_EQ(std::get<FolderCard>(w.build().card).status, w.source.upload_notice);
}

TEST(BuildView, TabsByWhatIsListed) {
  ScopedLanguage english(en);
  struct Case {
    const char* name;
    std::size_t receptions, dcps;
    Tab saved;
    std::vector<Tab> tabs;
    Tab shown;
  };
  const Case cases[] = {
      {"nothing received or kept", 0, 0, Tab::dcps, {}, Tab::uploads},
      {"a reception, saved dcps", 1, 0, Tab::dcps, {Tab::uploads, Tab::downloads}, Tab::uploads},
      {"both", 2, 1, Tab::dcps, {Tab::uploads, Tab::downloads, Tab::dcps}, Tab::dcps},
      {"kept only", 0, 1, Tab::downloads, {Tab::uploads, Tab::dcps}, Tab::uploads},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.incoming.resize(c.receptions);
    for (std::size_t i = 0; i < c.receptions; ++i) {
      w.receptions.push_back(reception("r" + std::to_string(i), &w.incoming[i]));
    }
    w.dcps.resize(c.dcps);
    w.rows = {{std::nullopt, state::UploadStatus::paused}, {std::nullopt, std::nullopt}};
    w.source.tab = c.saved;
    const View view = w.build();
    std::vector<Tab> tabs;
    for (const TabEntry& entry : view.tabs) tabs.push_back(entry.id);
    EXPECT_EQ(tabs, c.tabs);
    EXPECT_EQ(view.tab, c.shown);
    if (!view.tabs.empty()) {
      EXPECT_EQ(view.tabs[0].count, 2u);
    }
  }
}

TEST(BuildView, OrganisationChoicesAndFilter) {
  ScopedLanguage english(en);
  World w;
  w.upload_deliveries = {upload_delivery("d1", "o2", "Beta"), upload_delivery("d2", "o1", "alpha")};
  w.authorizations = {active_authorization("a1")};
  w.authorizations[0].organization = {"o3", "Beta"};
  View view = w.build();
  ASSERT_EQ(view.organizations.size(), 3u);
  EXPECT_EQ(view.organizations[0], (OrganizationOption{"o2", "Beta"}));
  EXPECT_EQ(view.organizations[1], (OrganizationOption{"o3", "Beta"}));
  EXPECT_EQ(view.organizations[2].name, "alpha");

  World single;
  single.upload_deliveries = {upload_delivery("d1", "o1", "One")};
  single.authorizations = {active_authorization("a1")};
  EXPECT_TRUE(single.build().organizations.empty());

  // The filter narrows the cards, not the choices.
  w.source.organization_filter = "o2";
  w.cards = {{std::string("a1"), upload_card("d9")}, {std::nullopt, upload_card("d1")}};
  view = w.build();
  EXPECT_EQ(view.organizations.size(), 3u);
  EXPECT_TRUE(view.authorizations.empty());  // its uploads are shown nowhere
  ASSERT_EQ(view.transfers.size(), 1u);
  EXPECT_EQ(view.filter, "o2");
  // A local download without delivery shows no card under a filter.
  DownloadInput local;
  w.receptions = {reception("r1", nullptr, &local)};
  EXPECT_TRUE(w.build().receptions.empty());
  w.source.organization_filter.reset();
  EXPECT_EQ(w.build().receptions.size(), 1u);
}

TEST(BuildView, SummaryLinesOnListScreens) {
  ScopedLanguage english(en);
  World w;
  w.incoming.resize(3);
  w.incoming[0].dcp_state = "ready";
  w.incoming[1].dcp_state = "ready";
  w.incoming[2].state = "revoked";
  for (std::size_t i = 0; i < 3; ++i) w.receptions.push_back(reception("r" + std::to_string(i), &w.incoming[i]));
  EXPECT_EQ(w.build().summary, (std::vector<std::string>{"To receive: 2"}));
  w.rows = {{std::nullopt, state::UploadStatus::running}};
  EXPECT_EQ(w.build().summary.size(), 7u);
}

TEST(BuildView, AccountBlockAndSignIn) {
  ScopedLanguage english(en);
  World w;
  service::Me me;
  me.account = {"id", "me@x.fr", std::string("Marie Curie"), std::nullopt};
  me.organizations = {{"p", "Mine", "personal", "admin"}};
  w.source.account.me = me;
  View view = w.build();
  ASSERT_TRUE(view.account.has_value());
  EXPECT_EQ(view.account->name, "Marie Curie");
  EXPECT_EQ(view.account->initials, "MC");
  EXPECT_EQ(view.account->create_organization, text::translate(en, "account.create_organization"));
  EXPECT_TRUE(view.signed_in);

  // A profile of another address: e-mail and initials only.
  w.source.client_email = "other@x.fr";
  view = w.build();
  EXPECT_EQ(view.account->name, std::nullopt);
  EXPECT_EQ(view.account->initials, "O");
  EXPECT_EQ(view.account->create_organization, std::nullopt);

  // On the sign-in screen while signed in: no account block.
  w.source.screen = {ScreenKind::sign_in, ""};
  EXPECT_EQ(w.build().account, std::nullopt);

  // Signed out on the list: no block, no archives.
  w.source.screen = {ScreenKind::list, ""};
  w.source.session = service::SignedOut{};
  w.archives.push_back(ArchiveRow{});
  view = w.build();
  EXPECT_EQ(view.account, std::nullopt);
  EXPECT_FALSE(view.signed_in);
  EXPECT_TRUE(view.archives.empty());

  // The sign-in card.
  w.source.screen = {ScreenKind::sign_in, ""};
  w.source.link_email = "link@x.fr";
  EXPECT_EQ(std::get<SignInCard>(w.build().card).email, "link@x.fr");
  w.source.session = service::AwaitingCode{"code@x.fr", "attempt"};
  w.source.attempts_left = 2;
  const SignInCard card = std::get<SignInCard>(w.build().card);
  EXPECT_EQ(card.email, "code@x.fr");
  EXPECT_EQ(card.step, SignInStep::code);
  EXPECT_EQ(card.attempts_left, 2u);
}

TEST(BuildView, ArtworkKeyAndTwoBuildsAreEqual) {
  ScopedLanguage english(en);
  World w;
  w.add_upload("d1");
  w.upload_deliveries.push_back(upload_delivery("d1", "o1", "Org"));
  w.source.screen = {ScreenKind::delivery, "d1"};
  w.source.screen_key = 77;
  w.uploads[0].session.artwork_generation = 5;
  const View first = w.build();
  const View second = w.build();
  EXPECT_EQ(first.artwork_generation, 77u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(write_view(first), write_view(second));
  EXPECT_EQ(first.confirm_remove, std::nullopt);
}

}  // namespace
}  // namespace orvanta::view
