// The receiver's upload side: the delivery, its manifest, part signing, file
// and delivery completion, and the arrival check's progress.
#include <charconv>
#include <fstream>

#include "base/src/base64.h"
#include "testing/src/reference/arrival_check.h"
#include "testing/src/reference/exchange.h"
#include "testing/src/reference/signing.h"

namespace orvanta::testing {

namespace reference {

namespace {

std::uint64_t part_count(const UploadFile& file, std::uint64_t part_size) {
  return file.size == 0 ? 0 : (file.size + part_size - 1) / part_size;
}

std::uint64_t part_length(const UploadFile& file, std::uint64_t part_size, std::uint64_t n) {
  return std::min(part_size, file.size - (n - 1) * part_size);
}

nlohmann::json file_json(const UploadFile& file, std::uint64_t part_size) {
  return {{"id", file.id},
          {"path", file.path},
          {"size", file.size},
          {"part_size", part_size},
          {"state", file.state}};
}

nlohmann::json optional_text(const std::optional<std::string>& text) {
  if (text) return *text;
  return nullptr;
}

// The delivery as the receiver describes it now. A read (`counts_as_read`)
// moves a pending arrival check on: it shows "verifying" for the scripted
// number of reads, then its outcome.
nlohmann::json delivery_json(Delivery& delivery, bool counts_as_read) {
  if (counts_as_read && delivery.outcome_state) {
    if (delivery.verifying_reads_left > 0) {
      --delivery.verifying_reads_left;
      ++delivery.verifying_reads_done;
    } else {
      delivery.state = *delivery.outcome_state;
      delivery.error = delivery.outcome_error;
      delivery.outcome_state.reset();
      delivery.verification_reported = true;
      if (delivery.state == "received") {
        for (UploadFile& file : delivery.files) file.state = "verified";
      }
    }
  }
  nlohmann::json files = nlohmann::json::array();
  for (const UploadFile& file : delivery.files) {
    files.push_back(file_json(file, delivery.setup.part_size));
  }
  nlohmann::json out = {{"distributor", delivery.setup.distributor},
                        {"film", optional_text(delivery.setup.film)},
                        {"state", delivery.state},
                        {"error", optional_text(delivery.error)},
                        {"files", files},
                        {"verification", nullptr}};
  if (delivery.verification_reported) {
    out["verification"] = {{"level", delivery.setup.verification_level},
                           {"status", delivery.state == "received" ? "passed" : "failed"}};
  }
  if (delivery.state == "verifying") {
    const std::uint64_t steps = delivery.setup.verifying_reads + 1;
    out["verified_bytes"] = delivery.verify_total / steps * delivery.verifying_reads_done;
    out["verify_total_bytes"] = delivery.verify_total;
  }
  return out;
}

// The delivery of the request's path, with its token checked; answers 404 or
// 401 and gives nullptr otherwise. The caller holds the state's mutex.
Delivery* find_delivery(Exchange& exchange) {
  auto found = exchange.state.deliveries.find(exchange.captures[0]);
  if (found == exchange.state.deliveries.end()) {
    exchange.answer_error(404, "delivery_not_found");
    return nullptr;
  }
  if (!exchange.authorized(found->second.handle.upload_token)) return nullptr;
  return &found->second;
}

UploadFile* find_file(Exchange& exchange, Delivery& delivery) {
  for (UploadFile& file : delivery.files) {
    if (file.id == exchange.captures[1]) return &file;
  }
  exchange.answer_error(404, "file_not_found");
  return nullptr;
}

// A relative path that stays inside the folder it is joined to.
bool safe_relative_path(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

struct ManifestFile {
  std::string path;
  std::uint64_t size = 0;
};

std::optional<std::vector<ManifestFile>> read_manifest_files(const nlohmann::json& body) {
  if (!body.is_object() || !body.contains("files") || !body["files"].is_array()) {
    return std::nullopt;
  }
  std::vector<ManifestFile> files;
  std::set<std::string> seen;
  for (const auto& entry : body["files"]) {
    if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string() ||
        !entry.contains("size") || !entry["size"].is_number_unsigned()) {
      return std::nullopt;
    }
    ManifestFile file{entry["path"].get<std::string>(), entry["size"].get<std::uint64_t>()};
    if (!safe_relative_path(file.path) || !seen.insert(file.path).second) return std::nullopt;
    files.push_back(std::move(file));
  }
  return files;
}

bool same_manifest(const Delivery& delivery, const std::vector<ManifestFile>& files) {
  if (delivery.files.size() != files.size()) return false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (delivery.files[i].path != files[i].path || delivery.files[i].size != files[i].size) {
      return false;
    }
  }
  return true;
}

std::optional<std::uint64_t> parse_part_number(const std::string& text) {
  std::uint64_t n = 0;
  auto parsed = std::from_chars(text.data(), text.data() + text.size(), n);
  if (parsed.ec != std::errc{} || parsed.ptr != text.data() + text.size()) return std::nullopt;
  return n;
}

// Concatenates the parts into `target`, through a temporary sibling.
base::Result<void> assemble(const std::vector<std::filesystem::path>& parts,
                            const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return base::fail(base::Failure::os(error.value()));
  const std::filesystem::path temporary = target.string() + ".assembling";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(kMiB);
    for (const auto& part : parts) {
      std::ifstream in(part, std::ios::binary);
      while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        out.write(buffer.data(), in.gcount());
      }
      if (!in.eof()) return base::fail("Cannot read a stored part");
    }
    if (!out.good()) return base::fail("Cannot write an assembled file");
  }
  std::filesystem::rename(temporary, target, error);
  if (error) return base::fail(base::Failure::os(error.value()));
  return {};
}

}  // namespace

void handle_open_upload(Exchange& exchange) {
  auto authorization = exchange.read_authorization();
  if (!authorization) return;
  std::lock_guard lock(exchange.state.mutex);
  for (const auto& [id, delivery] : exchange.state.deliveries) {
    if (delivery.handle.authorization != *authorization) continue;
    exchange.answer_json(200, {{"delivery_id", id},
                               {"upload_token", delivery.handle.upload_token},
                               {"context", context_json(delivery.setup.context)}});
    return;
  }
  exchange.answer_error(401, "invalid_authorization");
}

void handle_delivery(Exchange& exchange) {
  std::lock_guard lock(exchange.state.mutex);
  Delivery* delivery = find_delivery(exchange);
  if (delivery == nullptr) return;
  exchange.answer_json(200, delivery_json(*delivery, true));
}

void handle_manifest(Exchange& exchange) {
  auto body = exchange.read_json();
  if (!body) return;
  std::lock_guard lock(exchange.state.mutex);
  Delivery* delivery = find_delivery(exchange);
  if (delivery == nullptr) return;
  auto files = read_manifest_files(*body);
  if (!files) {
    exchange.answer_error(400, "invalid_manifest");
    return;
  }
  if (delivery->state != "created" && delivery->state != "uploading") {
    exchange.answer_error(409, "delivery_not_open");
    return;
  }
  if (delivery->has_manifest) {
    if (!same_manifest(*delivery, *files)) {
      exchange.answer_error(409, "manifest_mismatch");
      return;
    }
    exchange.answer_json(200, delivery_json(*delivery, false));
    return;
  }
  std::uint64_t total = 0;
  for (const auto& file : *files) total += file.size;
  if (delivery->setup.max_dcp_bytes && total > *delivery->setup.max_dcp_bytes) {
    exchange.answer_error(422, "dcp_too_large_for_kind");
    return;
  }
  for (auto& file : *files) {
    UploadFile remote;
    remote.id = "file-" + std::to_string(delivery->files.size() + 1);
    remote.path = std::move(file.path);
    remote.size = file.size;
    delivery->files.push_back(std::move(remote));
  }
  delivery->has_manifest = true;
  delivery->state = "uploading";
  exchange.answer_json(200, delivery_json(*delivery, false));
}

void handle_list_parts(Exchange& exchange) {
  std::lock_guard lock(exchange.state.mutex);
  Delivery* delivery = find_delivery(exchange);
  if (delivery == nullptr) return;
  UploadFile* file = find_file(exchange, *delivery);
  if (file == nullptr) return;
  nlohmann::json parts = nlohmann::json::array();
  for (const auto& [number, part] : file->parts) {
    parts.push_back({{"number", number}, {"size", part.size}, {"etag", part.etag}});
  }
  exchange.answer_json(200,
                       {{"file", file_json(*file, delivery->setup.part_size)}, {"parts", parts}});
}

void handle_sign_part(Exchange& exchange) {
  auto body = exchange.read_json();
  if (!body) return;
  std::lock_guard lock(exchange.state.mutex);
  Delivery* delivery = find_delivery(exchange);
  if (delivery == nullptr) return;
  UploadFile* file = find_file(exchange, *delivery);
  if (file == nullptr) return;
  auto n = parse_part_number(exchange.captures[2]);
  if (!n || *n == 0 || *n > part_count(*file, delivery->setup.part_size)) {
    exchange.answer_error(404, "part_not_found");
    return;
  }
  if (delivery->state != "uploading" || file->state != "pending") {
    exchange.answer_error(409, "file_not_open");
    return;
  }
  std::string md5;
  if (body->is_object() && body->contains("content_md5") && (*body)["content_md5"].is_string()) {
    md5 = (*body)["content_md5"].get<std::string>();
  }
  auto digest = base::base64_decode(md5);
  if (!digest || digest->size() != 16) {
    exchange.answer_error(400, "invalid_content_md5");
    return;
  }
  const std::string path =
      "/parts/" + delivery->handle.delivery_id + "/" + file->id + "/" + std::to_string(*n);
  const SignedRequest request{"PUT", path, exchange.state.now() + exchange.state.url_lifetime, md5};
  const std::string query = signed_query(exchange.state.hmac_key, request);
  exchange.answer_json(200, {{"url", exchange.state.url(Role::storage) + path + "?" + query},
                             {"headers", {{"Content-MD5", md5}}}});
}

// A file is assembled by one request at a time: a second completion (a client
// killed while completing tries again) waits for the first and then answers
// like any completion of a file that is no longer pending.
void handle_complete_file(Exchange& exchange) {
  std::vector<std::filesystem::path> parts;
  std::filesystem::path target;
  {
    std::unique_lock lock(exchange.state.mutex);
    Delivery* delivery = find_delivery(exchange);
    if (delivery == nullptr) return;
    UploadFile* file = find_file(exchange, *delivery);
    if (file == nullptr) return;
    const std::size_t index = static_cast<std::size_t>(file - delivery->files.data());
    exchange.state.wake.wait(lock, [&] { return !delivery->files[index].assembling; });
    file = &delivery->files[index];
    if (file->state != "pending") {
      exchange.answer_json(200, file_json(*file, delivery->setup.part_size));
      return;
    }
    const std::uint64_t count = part_count(*file, delivery->setup.part_size);
    for (std::uint64_t n = 1; n <= count; ++n) {
      auto part = file->parts.find(n);
      if (part == file->parts.end() ||
          part->second.size != part_length(*file, delivery->setup.part_size, n)) {
        exchange.answer_error(409, "parts_missing");
        return;
      }
      parts.push_back(part->second.location);
    }
    target = delivery->folder / "files" / file->path;
    file->assembling = true;
  }
  // Assembling a large file takes a while; the state stays open meanwhile.
  auto assembled = assemble(parts, target);
  std::lock_guard lock(exchange.state.mutex);
  Delivery& delivery = exchange.state.deliveries.at(exchange.captures[0]);
  UploadFile* file = find_file(exchange, delivery);
  if (file == nullptr) return;
  file->assembling = false;
  exchange.state.wake.notify_all();
  if (!assembled) {
    exchange.answer_error(500, "assembly_failed");
    return;
  }
  file->state = "uploaded";
  file->assembled = target;
  exchange.answer_json(200, file_json(*file, delivery.setup.part_size));
}

void handle_complete_delivery(Exchange& exchange) {
  std::vector<ArrivedFile> arrived;
  {
    std::lock_guard lock(exchange.state.mutex);
    Delivery* delivery = find_delivery(exchange);
    if (delivery == nullptr) return;
    if (delivery->state != "uploading") {
      if (delivery->state == "created") {
        exchange.answer_error(409, "manifest_missing");
      } else {
        exchange.answer_json(200, delivery_json(*delivery, false));
      }
      return;
    }
    for (const UploadFile& file : delivery->files) {
      if (!file.assembled) {
        exchange.answer_error(409, "files_incomplete");
        return;
      }
      arrived.push_back({file.path, file.size, *file.assembled});
    }
    delivery->state = "verifying";
    delivery->verify_total = 0;
    for (const auto& file : arrived) delivery->verify_total += file.size;
  }
  // The check reads every byte; it runs outside the lock.
  ArrivalOutcome outcome = check_arrival(arrived);
  std::lock_guard lock(exchange.state.mutex);
  Delivery& delivery = exchange.state.deliveries.at(exchange.captures[0]);
  delivery.outcome_state = outcome.passed ? "received" : "failed";
  if (!outcome.passed) delivery.outcome_error = outcome.error;
  delivery.verifying_reads_left = delivery.setup.verifying_reads;
  delivery.verifying_reads_done = 0;
  exchange.answer_json(200, delivery_json(delivery, false));
}

base::Result<DeliveryHandle> register_delivery(State& state, DeliverySetup setup) {
  if (setup.part_size == 0) return base::fail("The part size must not be zero");
  if (!nlohmann::json::accept(setup.company.branding_json)) {
    return base::fail("The company's branding is not JSON");
  }
  if (state.invitations.contains(setup.invitation_id)) {
    return base::fail("The invitation id is taken: " + setup.invitation_id);
  }
  Delivery delivery;
  delivery.handle.invitation_id = setup.invitation_id;
  delivery.handle.delivery_id = "delivery-" + std::to_string(state.next_id++);
  delivery.handle.upload_token = State::random_token();
  delivery.handle.authorization = State::random_token();
  delivery.folder = state.work / "receiver" / delivery.handle.delivery_id;

  Invitation invitation;
  invitation.access_token = setup.access_token;
  invitation.authorization = delivery.handle.authorization;
  invitation.company = setup.company;
  invitation.receiver_url = setup.receiver_url_in_grant;
  invitation.expires_at = setup.grant_expires_at;
  invitation.delivery_id = delivery.handle.delivery_id;
  state.invitations[setup.invitation_id] = std::move(invitation);

  delivery.setup = std::move(setup);
  DeliveryHandle handle = delivery.handle;
  state.deliveries[handle.delivery_id] = std::move(delivery);
  return handle;
}

}  // namespace reference

base::Result<DeliveryHandle> ReferenceService::create_delivery(DeliverySetup setup) {
  std::lock_guard lock(state_->mutex);
  return reference::register_delivery(*state_, std::move(setup));
}

void ReferenceService::set_delivery_state(const std::string& delivery_id, std::string state,
                                          std::optional<std::string> error) {
  std::lock_guard lock(state_->mutex);
  auto found = state_->deliveries.find(delivery_id);
  if (found == state_->deliveries.end()) return;
  reference::Delivery& delivery = found->second;
  delivery.outcome_state.reset();
  delivery.verification_reported = state == "received" || state == "failed";
  delivery.state = std::move(state);
  delivery.error = std::move(error);
}

std::string ReferenceService::delivery_state(const std::string& delivery_id) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->deliveries.find(delivery_id);
  return found == state_->deliveries.end() ? std::string() : found->second.state;
}

std::optional<std::string> ReferenceService::delivery_error(const std::string& delivery_id) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->deliveries.find(delivery_id);
  if (found == state_->deliveries.end()) return std::nullopt;
  return found->second.error;
}

std::vector<std::uint64_t> ReferenceService::stored_parts(const std::string& delivery_id,
                                                          const std::string& path) const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::uint64_t> out;
  auto found = state_->deliveries.find(delivery_id);
  if (found == state_->deliveries.end()) return out;
  for (const auto& file : found->second.files) {
    if (file.path != path) continue;
    for (const auto& [number, part] : file.parts) out.push_back(number);
  }
  return out;
}

std::optional<std::filesystem::path> ReferenceService::assembled_file(
    const std::string& delivery_id, const std::string& path) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->deliveries.find(delivery_id);
  if (found == state_->deliveries.end()) return std::nullopt;
  for (const auto& file : found->second.files) {
    if (file.path == path) return file.assembled;
  }
  return std::nullopt;
}

}  // namespace orvanta::testing
