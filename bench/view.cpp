// Writing the view document, for bench/view.sh: a list screen with 1,000
// uploads, 1,000 receptions and 200 kept DCPs, written by our one-pass
// writer and, as the reference, built as an nlohmann::ordered_json tree and
// dumped. Both must give the same bytes. Each is run several times in turn;
// the best time of each is printed, then the document's size and, last,
// view_vs_nlohmann_ratio=<tree time / our time>.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "desktop/core/src/view/view_fields.h"
#include "desktop/core/src/view/view_json.h"

namespace {

using namespace orvanta::view;
using Tree = nlohmann::ordered_json;

constexpr int kRuns = 15;

std::string id(std::uint32_t prefix, std::uint32_t n) {
  char text[40];
  std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", prefix, n);
  return text;
}

UploadCard upload(std::uint32_t n) {
  UploadCard card;
  card.id = id(0xb0000000, n);
  card.title = "Le Grand Voyage " + std::to_string(n);
  card.recipient = "Cinéma Le Méliès";
  card.organization = "Lumière Distribution";
  card.poster_key = "poster-" + std::to_string(n % 50);
  card.tags = {{"Feature", TagTone::kind}, {"FR · EN subtitles", TagTone::detail},
               {"1 h 52", TagTone::detail}, {"184.3 GB", TagTone::detail}};
  card.status_label = "In progress · 42%";
  card.tone = BadgeTone::active;
  card.percent = static_cast<std::uint8_t>(n % 101);
  card.fraction = static_cast<float>(n % 1000) / 999.0F;
  card.moving = n % 3 == 0;
  card.abandon = "Abandon";
  card.can_archive = n % 4 == 0;
  return card;
}

ReceptionCard reception(std::uint32_t n) {
  ReceptionCard card;
  card.id = id(0xc0000000, n);
  card.title = "L’Été à Noël " + std::to_string(n);
  card.sender = "Société Générale des Films";
  card.via_orvanta = true;
  card.total_bytes = 184'300'000'000ULL + n;
  card.size_label = "184.30 GB";
  card.expires_at = "Available until November 30, 2026";
  card.instructions = "Screening from Wednesday, please check the \"VF\" version.";
  card.badge = n % 2 == 0 ? ReceptionBadge{reception::Downloading{static_cast<std::uint8_t>(n % 100)}}
                          : ReceptionBadge{reception::Downloaded{"November 2, 2026"}};
  card.status_label = "Downloading · 58%";
  card.tone = BadgeTone::active;
  card.percent = static_cast<std::uint8_t>(n % 100);
  card.batch_id = id(0xe0000000, n / 10);
  card.film = "L’Été à Noël";
  card.distributor = "Société Générale des Films";
  card.cpls = {{"LEteANoel_FTR_F_FR-XX_51_2K_20261102_VF", "1 h 52"},
               {"LEteANoel_TLR_F_FR-XX_51_2K_20261102_VF", std::nullopt}};
  return card;
}

DcpRow dcp(std::uint32_t n) {
  DcpRow row;
  row.dcp_id = id(0xd0000000, n);
  row.title = "Summer Roads " + std::to_string(n);
  row.total_bytes = 96'512'000'000ULL;
  row.size_label = "96.51 GB";
  row.received_at = "October 28, 2026";
  row.organization = "Lumière Distribution";
  for (std::uint32_t s = 0; s < 3; ++s) {
    ShareRow share;
    share.id = id(0xf0000000, n * 3 + s);
    share.recipient_email = "booking" + std::to_string(s) + "@rex-cinemas.example";
    share.state = "pending";
    share.status_label = "Waiting";
    share.expires_at = "November 30, 2026";
    share.can_revoke = true;
    row.shares.push_back(std::move(share));
  }
  return row;
}

View big_list() {
  View view;
  view.screen = Screen::list;
  view.window_title = "Orvanta";
  view.identity.name = "Orvanta";
  view.footer.version = "Version 1.1.1";
  view.footer.update_status = "Update check not configured";
  view.artwork_generation = 12638153115695167455ULL;
  view.signed_in = true;
  view.texts.title = "Transfers";
  view.texts.empty = "No uploads yet.";
  // 900 uploads under 90 authorisations, 100 on their own.
  for (std::uint32_t a = 0; a < 90; ++a) {
    AuthorizationCard authorization;
    authorization.id = id(0xa0000000, a);
    authorization.title = "Releases " + std::to_string(a);
    authorization.partner = "Rex Cinémas";
    authorization.quota = "3 DCPs left out of 10";
    authorization.expires = "Valid until December 31, 2026";
    authorization.organization = "Lumière Distribution";
    authorization.can_new_upload = true;
    for (std::uint32_t u = 0; u < 10; ++u) authorization.uploads.push_back(upload(a * 10 + u));
    authorization.summary = "10 uploads";
    view.authorizations.push_back(std::move(authorization));
  }
  for (std::uint32_t u = 900; u < 1000; ++u) view.transfers.push_back(upload(u));
  for (std::uint32_t r = 0; r < 1000; ++r) view.receptions.push_back(reception(r));
  for (std::uint32_t d = 0; d < 200; ++d) view.dcps.push_back(dcp(d));
  view.tabs = {{Tab::uploads, "Uploads", 1000},
               {Tab::downloads, "Downloads", 1000},
               {Tab::dcps, "DCPs", 200}};
  view.summary = {"In progress: 1000", "To receive: 1000"};
  return view;
}

// The same document as a tree, member by member in the same key order.
struct TreeBuilder {
  Tree value(const std::string& s) { return s; }
  Tree value(bool b) { return b; }
  Tree value(std::uint8_t n) { return n; }
  Tree value(std::uint32_t n) { return n; }
  Tree value(std::uint64_t n) { return n; }
  Tree value(float f) { return number(std::isfinite(f) ? f : 0.0F); }
  Tree value(const std::optional<float>& f) {
    return f && std::isfinite(*f) ? number(*f) : Tree(nullptr);
  }
  template <typename T>
  Tree value(const std::optional<T>& v) {
    return v ? value(*v) : Tree(nullptr);
  }
  template <typename T>
  Tree value(const std::vector<T>& items) {
    Tree array = Tree::array();
    for (const T& item : items) array.push_back(value(item));
    return array;
  }
  template <typename Enum>
  requires std::is_enum_v<Enum>
  Tree value(const Enum& e) { return std::string(json_name(e)); }
  Tree value(const Card& card) { return tagged(card); }
  Tree value(const ReceptionBadge& badge) { return tagged(badge); }
  template <typename Record>
  Tree value(const Record& record) {
    Tree object = Tree::object();
    add_fields(object, record);
    return object;
  }

  template <typename Record>
  void add_fields(Tree& object, const Record& record) {
    for_each_field(record, [&](std::string_view key, const auto& member) {
      object.emplace(std::string(key), value(member));
    });
  }

  template <typename Union>
  Tree tagged(const Union& u) {
    Tree object = Tree::object();
    object.emplace("kind", std::string(kind_name(u)));
    std::visit([&](const auto& alternative) { add_fields(object, alternative); }, u);
    return object;
  }

  // The tree holds doubles: the float's shortest decimal form read as a
  // double dumps as the same text; whole numbers go in as integers, which
  // the tree would otherwise write with ".0".
  static Tree number(float f) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, f).ptr;
    double d = 0;
    std::from_chars(text, end, d);
    if (std::string_view(text, end).find_first_of(".e") == std::string_view::npos) {
      return static_cast<std::int64_t>(d);
    }
    return d;
  }
};

template <typename Work>
double best_seconds(Work work, std::size_t& size) {
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const std::string document = work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
    size = document.size();
  }
  return best;
}

}  // namespace

int main() {
  const View view = big_list();
  const std::string ours = write_view(view);
  const std::string theirs = TreeBuilder().value(view).dump();
  if (ours != theirs) {
    std::fprintf(stderr, "the two documents differ\n");
    return 1;
  }
  std::size_t size = 0;
  const double writer = best_seconds([&] { return write_view(view); }, size);
  const double tree = best_seconds([&] { return TreeBuilder().value(view).dump(); }, size);
  std::printf("view_writer_ms=%.3f\n", writer * 1000);
  std::printf("nlohmann_tree_ms=%.3f\n", tree * 1000);
  std::printf("document_bytes=%zu\n", size);
  std::printf("view_vs_nlohmann_ratio=%.2f\n", tree / writer);
  return 0;
}
