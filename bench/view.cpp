// Building and writing the view document, for bench/view.sh: a workspace
// with 1,000 uploads, 1,000 receptions and 200 kept DCPs, its view built by
// build_view and written by our one-pass writer and, as the reference, the
// same view built and then made into an nlohmann::ordered_json tree and
// dumped. Both must give the same bytes. Each is run several times in turn;
// the best time of each is printed, then the document's size and, last,
// view_vs_nlohmann_ratio=<tree time / our time>.
//
//   orvanta_bench_view FILE   writes that view's document to FILE instead
//                             (for bench/page.sh)
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "desktop/core/src/view/build_view.h"
#include "desktop/core/src/view/view_fields.h"
#include "desktop/core/src/view/view_json.h"
#include "desktop/core/tests/view/owned_view_source.h"

namespace {

using namespace orvanta::view;
namespace service = orvanta::service;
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

// The workspace's side: 1,000 uploads (900 under 90 authorisations, 100 on
// their own), 1,000 incoming deliveries, half of them with a local download,
// and 200 kept DCPs with three shares each.
struct Workspace : orvanta::view::testing::OwnedViewSource {
  std::vector<DownloadInput> local_downloads;

  Workspace() {
    draft.release.version = "1.1.1";
    for (std::uint32_t a = 0; a < 90; ++a) {
      service::Authorization authorization;
      authorization.id = id(0xa0000000, a);
      authorization.partner.name = "Rex Cinémas";
      authorization.label = "Releases " + std::to_string(a);
      authorization.dcp_limit = 10;
      authorization.remaining = 3;
      authorization.state = "active";
      authorization.expires_at = "2026-12-31T00:00:00Z";
      authorization.organization = {id(0x10000000, a % 2), a % 2 ? "Lumière Distribution" : "Rex"};
      authorization.dcp_kind = service::DcpKind::feature;
      authorizations.push_back(std::move(authorization));
    }
    for (std::uint32_t u = 0; u < 1000; ++u) {
      std::optional<std::string> authorization;
      if (u < 900) authorization = id(0xa0000000, u / 10);
      cards.push_back({authorization, upload(u)});
      service::Delivery delivery;
      delivery.id = id(0xb0000000, u);
      delivery.partner.name = "Cinéma Le Méliès";
      delivery.state = "pending";
      delivery.organization = {id(0x10000000, u % 2), u % 2 ? "Lumière Distribution" : "Rex"};
      delivery.authorization_id = authorization;
      upload_deliveries.push_back(std::move(delivery));
      upload_titles.push_back("Le Grand Voyage " + std::to_string(u));
    }
    for (const service::Delivery& delivery : upload_deliveries) {
      rows.push_back({delivery.authorization_id, orvanta::state::UploadStatus::running});
    }
    local_downloads.resize(500);
    for (std::uint32_t r = 0; r < 1000; ++r) {
      service::Delivery delivery;
      delivery.id = id(0xc0000000, r);
      delivery.partner.name = "Société Générale des Films";
      delivery.sender = service::Wire{"Société Générale des Films", true};
      delivery.film = "L’Été à Noël";
      delivery.distributor = "Société Générale des Films";
      delivery.instructions = "Screening from Wednesday, please check the \"VF\" version.";
      delivery.state = r % 2 ? "completed" : "ready";
      delivery.completed_at = "2026-11-02T10:00:00Z";
      delivery.expires_at = "2026-11-30T00:00:00Z";
      delivery.dcp_state = "ready";
      delivery.dcp_title = "L’Été à Noël " + std::to_string(r);
      delivery.total_bytes = 184'300'000'000ULL + r;
      delivery.batch_id = id(0xe0000000, r / 10);
      delivery.organization = {id(0x10000000, r % 2), r % 2 ? "Lumière Distribution" : "Rex"};
      delivery.direction = service::Direction::download;
      delivery.cpls = {{"LEteANoel_FTR_F_FR-XX_51_2K_20261102_VF", 90'000'000'000ULL, 6720},
                       {"LEteANoel_TLR_F_FR-XX_51_2K_20261102_VF", 1'000'000'000ULL, std::nullopt}};
      incoming.push_back(std::move(delivery));
    }
    for (std::uint32_t r = 0; r < 500; ++r) {
      local_downloads[r].local.state = DownloadState::downloading;
      local_downloads[r].local.bytes = 100'000'000'000ULL;
      local_downloads[r].local.total_bytes = 184'300'000'000ULL;
    }
    for (std::uint32_t r = 0; r < 1000; ++r) {
      ReceptionInput source_of;
      source_of.id = incoming[r].id;
      source_of.delivery = &incoming[r];
      if (r % 2 == 0) source_of.download = &local_downloads[r / 2];
      source_of.can_archive = r % 4 == 0;
      receptions.push_back(std::move(source_of));
    }
    for (std::uint32_t d = 0; d < 200; ++d) {
      service::StoredDcp dcp;
      dcp.dcp_id = id(0xd0000000, d);
      dcp.title = "Summer Roads " + std::to_string(d);
      dcp.total_bytes = 96'512'000'000ULL;
      dcp.received_at = "2026-10-28T09:00:00Z";
      dcp.organization = {id(0x10000000, d % 2), d % 2 ? "Lumière Distribution" : "Rex"};
      for (std::uint32_t s = 0; s < 3; ++s) {
        service::Share share;
        share.id = id(0xf0000000, d * 3 + s);
        share.recipient_email = "booking" + std::to_string(s) + "@rex-cinemas.example";
        share.state = "pending";
        share.expires_at = "2026-11-30T00:00:00Z";
        dcp.downloads.push_back(std::move(share));
      }
      dcps.push_back(std::move(dcp));
    }
    source.language = orvanta::text::Language::en;
    source.screen = {ScreenKind::list, ""};
    source.screen_key = 12638153115695167455ULL;
    source.session = service::SignedIn{"booking@lumiere.example"};
    source.client_email = "booking@lumiere.example";
    bind();
  }
};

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

int main(int argc, char** argv) {
  const Workspace workspace;
  const View view = build_view(workspace.source);
  const std::string ours = write_view(view);
  if (argc == 2) {
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << ours;
    return out.good() ? 0 : 1;
  }
  const std::string theirs = TreeBuilder().value(view).dump();
  if (ours != theirs) {
    std::fprintf(stderr, "the two documents differ\n");
    return 1;
  }
  // Both sides build the view from the workspace; they differ in how the
  // document is written.
  std::size_t size = 0;
  const double writer =
      best_seconds([&] { return write_view(build_view(workspace.source)); }, size);
  const double tree =
      best_seconds([&] { return TreeBuilder().value(build_view(workspace.source)).dump(); }, size);
  std::printf("build_view_and_writer_ms=%.3f\n", writer * 1000);
  std::printf("build_view_and_nlohmann_tree_ms=%.3f\n", tree * 1000);
  std::printf("document_bytes=%zu\n", size);
  std::printf("view_vs_nlohmann_ratio=%.2f\n", tree / writer);
  return 0;
}
