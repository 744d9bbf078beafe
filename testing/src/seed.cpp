#include "testing/src/seed.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

#include "testing/src/dcp_fixture.h"

namespace orvanta::testing {

namespace {

using nlohmann::json;

// Reads the members of one entry of the document; the first problem found
// is kept and named by its place ("shares[0].dcp.title").
class Entry {
 public:
  Entry(const json& value, std::string where, std::string& problem)
      : value_(value), where_(std::move(where)), problem_(problem) {
    if (!value_.is_object()) note(where_ + " is not an object");
  }

  std::string text(const char* key) {
    auto found = optional_text(key);
    if (!found && problem_.empty()) note(where_ + "." + key + " is missing");
    return found.value_or("");
  }

  std::optional<std::string> optional_text(const char* key) {
    return optional<std::string>(key, &json::is_string, "a text");
  }

  std::optional<std::uint64_t> optional_count(const char* key) {
    return optional<std::uint64_t>(key, &json::is_number_unsigned, "a whole number");
  }

  // The entries of the array `key` (none when it is absent).
  std::vector<Entry> list(const char* key) {
    std::vector<Entry> out;
    const json* member = find(key);
    if (member == nullptr) return out;
    if (!member->is_array()) {
      note(where_ + "." + key + " is not an array");
      return out;
    }
    for (std::size_t i = 0; i < member->size(); ++i) {
      out.emplace_back((*member)[i], where_ + "." + key + "[" + std::to_string(i) + "]", problem_);
    }
    return out;
  }

  Entry object(const char* key) {
    const json* member = find(key);
    if (member == nullptr) {
      note(where_ + "." + key + " is missing");
      return Entry(kNull, where_ + "." + key, problem_);
    }
    return Entry(*member, where_ + "." + key, problem_);
  }

  const std::string& where() const { return where_; }

 private:
  static inline const json kNull = json::object();

  // The member `key` as a T when `is` holds for it; nothing when it is
  // absent, or after noting that it is not `kind`.
  template <class T>
  std::optional<T> optional(const char* key, bool (json::*is)() const noexcept, const char* kind) {
    const json* member = find(key);
    if (member == nullptr) return std::nullopt;
    if (!(member->*is)()) {
      note(where_ + "." + key + " is not " + kind);
      return std::nullopt;
    }
    return member->get<T>();
  }

  const json* find(const char* key) const {
    if (!value_.is_object()) return nullptr;
    auto found = value_.find(key);
    return found == value_.end() ? nullptr : &*found;
  }
  void note(std::string text) {
    if (problem_.empty()) problem_ = std::move(text);
  }

  const json& value_;
  std::string where_;
  std::string& problem_;
};

struct Seeding {
  ReferenceService& service;
  std::filesystem::path files_folder;
  std::map<std::string, std::string> organizations;  // key -> id
  std::string problem;
  SeedReport report;

  // The organisation id of a key, or nothing after noting the problem.
  std::optional<std::string> organization(Entry& entry) {
    const std::string key = entry.text("organization");
    if (!problem.empty()) return std::nullopt;
    if (key.starts_with("personal:")) {
      return service.personal_organization(key.substr(std::string_view("personal:").size()));
    }
    auto found = organizations.find(key);
    if (found == organizations.end()) {
      problem = entry.where() + ".organization names no organisation: " + key;
      return std::nullopt;
    }
    return found->second;
  }

  void accounts(Entry& root) {
    for (Entry& entry : root.list("accounts")) {
      AccountSetup account;
      account.email = entry.text("email");
      account.name = entry.optional_text("name");
      account.locale = entry.optional_text("locale");
      if (!problem.empty()) return;
      service.add_account(std::move(account));
    }
  }

  void shared_organizations(Entry& root) {
    for (Entry& entry : root.list("organizations")) {
      const std::string key = entry.text("key");
      const std::string name = entry.text("name");
      const std::string admin = entry.text("admin");
      if (!problem.empty()) return;
      const std::string id = service.add_organization(name, admin);
      organizations[key] = id;
      for (Entry& member : entry.list("members")) {
        const std::string email = member.text("email");
        const std::string role = member.text("role");
        if (!problem.empty()) return;
        service.add_member(id, email, role);
      }
    }
  }

  void member_invitations(Entry& root) {
    for (Entry& entry : root.list("member_invitations")) {
      auto organization_id = organization(entry);
      const std::string email = entry.text("email");
      const std::string role = entry.text("role");
      const std::string invited_by = entry.text("invited_by");
      if (!problem.empty()) return;
      report.member_invitations.push_back(
          service.invite_member(*organization_id, email, role, invited_by));
    }
  }

  // The delivery of `entry` as the central service lists it: its id (the
  // member `id_key`), organisation, partner and film.
  CentralDeliverySetup listed_delivery(Entry& entry, const char* id_key, std::string direction) {
    CentralDeliverySetup listed;
    listed.id = entry.text(id_key);
    listed.organization_id = organization(entry).value_or("");
    listed.partner_name = entry.text("partner");
    listed.film = entry.optional_text("film");
    listed.direction = std::move(direction);
    return listed;
  }

  void deliveries(Entry& root) {
    for (Entry& entry : root.list("deliveries")) {
      CentralDeliverySetup listed = listed_delivery(entry, "id", "upload");
      auto part_size = entry.optional_count("part_size");
      if (!problem.empty()) return;

      DeliverySetup receiver;
      receiver.invitation_id = listed.id;
      receiver.company.name = listed.partner_name;
      receiver.film = listed.film;
      receiver.context.film = listed.film;
      receiver.context.recipient_name = listed.partner_name;
      if (part_size) receiver.part_size = *part_size;
      auto handle = service.create_delivery(std::move(receiver));
      if (!handle) {
        problem = entry.where() + ": " + handle.error().full_text();
        return;
      }
      service.add_central_delivery(std::move(listed));
      report.deliveries.push_back(*handle);
    }
  }

  void shares(Entry& root) {
    for (Entry& entry : root.list("shares")) {
      CentralDeliverySetup listed = listed_delivery(entry, "id", "download");
      auto title = entry.optional_text("title");
      Entry dcp = entry.object("dcp");
      const std::string dcp_title = dcp.text("title");
      const std::uint64_t picture_bytes = dcp.optional_count("picture_bytes").value_or(64 * 1024);
      const std::string dcp_state = entry.optional_text("dcp_state").value_or("ready");
      const std::string folder_name = listed.film.value_or(dcp_title);
      if (problem.empty() && (folder_name.empty() || folder_name == "." || folder_name == ".." ||
                              folder_name.find('/') != std::string::npos)) {
        problem = entry.where() + " names no folder: " + folder_name;
      }
      if (!problem.empty()) return;
      listed.sender = listed.partner_name;

      const std::string share_id = listed.id;
      const std::filesystem::path folder = files_folder / share_id / folder_name;
      write_demo_dcp(folder, dcp_title, picture_bytes);
      ShareSetup share;
      share.download_id = listed.id;
      share.dcp_folder = folder;
      share.title = title;
      share.company.name = listed.partner_name;
      share.context.film = listed.film;
      share.context.distributor = listed.partner_name;
      auto files = service.create_share(std::move(share));
      if (!files) {
        problem = entry.where() + ": " + files.error().full_text();
        return;
      }
      if (dcp_state != "ready") {
        service.set_share_state(share_id, dcp_state);
        for (const ShareFileInfo& file : *files) {
          service.set_share_file_ready(share_id, file.path, false);
        }
      }
      service.add_central_delivery(std::move(listed));
      report.shares.push_back({share_id, folder});
    }
  }

  void kept_dcps(Entry& root) {
    for (Entry& entry : root.list("kept_dcps")) {
      CentralDeliverySetup delivery = listed_delivery(entry, "delivery_id", "upload");
      const std::string title = entry.text("title");
      auto total_bytes = entry.optional_count("total_bytes");
      if (problem.empty() && !total_bytes) problem = entry.where() + ".total_bytes is missing";
      if (!problem.empty()) return;
      delivery.state = "received";
      delivery.film = title;
      service.add_central_delivery(delivery);

      KeptDcpSetup kept;
      kept.organization_id = delivery.organization_id;
      kept.delivery_id = delivery.id;
      kept.title = title;
      kept.total_bytes = *total_bytes;
      report.kept_dcps.push_back(service.add_kept_dcp(std::move(kept)));
    }
  }
};

}  // namespace

base::Result<SeedReport> apply_seed(ReferenceService& service, std::string_view text,
                                    const std::filesystem::path& files_folder) {
  const json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return base::fail("The seed is not JSON");
  Seeding seeding{service, files_folder, {}, {}, {}};
  Entry root(document, "seed", seeding.problem);
  // In this order: each step names what the ones before it made.
  seeding.accounts(root);
  if (seeding.problem.empty()) seeding.shared_organizations(root);
  if (seeding.problem.empty()) seeding.member_invitations(root);
  if (seeding.problem.empty()) seeding.deliveries(root);
  if (seeding.problem.empty()) seeding.shares(root);
  if (seeding.problem.empty()) seeding.kept_dcps(root);
  if (!seeding.problem.empty()) return base::fail("Seed: " + seeding.problem);
  return std::move(seeding.report);
}

void write_demo_dcp(const std::filesystem::path& folder, const std::string& title,
                    std::uint64_t picture_bytes) {
  DcpPackage dcp = sample_dcp(DcpStandard::smpte, title);
  // The picture is the first asset; a size makes it that many bytes.
  dcp.assets.front().size = picture_bytes;
  dcp.assets.front().fill = 'p';
  dcp.write(folder);
}

}  // namespace orvanta::testing
