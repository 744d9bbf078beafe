// Where a download writes its DCP: the name check, the free space, the
// folder, and the choice when a folder of that name already exists.
#include <limits>
#include <system_error>
#include <utility>

#include "base/src/unicode.h"
#include "desktop/core/src/session/download_session.h"
#include "platform/src/free_space.h"
#include "uploader/src/engine/download/state_db.h"

namespace orvanta::session {

namespace fs = std::filesystem;

namespace {

// The highest numbered folder tried beside an existing one.
constexpr unsigned kLastBesideNumber = 10000;
constexpr std::size_t kMaxNameBytes = 200;

bool path_exists(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  return !ec && fs::exists(status);
}

// The path as the engine records it: canonical, or as given when it cannot
// be made so.
fs::path canonical_or_given(const fs::path& path) {
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  return ec ? path : canonical;
}

bool is_reserved_stem(std::string_view name) {
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::uint64_t space_needed(std::uint64_t total) {
  const std::uint64_t extra = total / 100;
  return total > std::numeric_limits<std::uint64_t>::max() - extra
             ? std::numeric_limits<std::uint64_t>::max()
             : total + extra;
}

bool is_usable_folder_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  if (name == "." || name == "..") return false;
  if (name.back() == ' ' || name.back() == '.') return false;
  const std::optional<std::u32string> chars = base::decode_utf8(name);
  if (!chars) return false;
  for (char32_t c : *chars) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (std::u32string_view(U"/\\:*?\"<>|").find(c) != std::u32string_view::npos) return false;
  }
  return !is_reserved_stem(name);
}

base::Result<std::uint64_t> free_space_query(const fs::path& path) {
  fs::path existing = path;
  while (!existing.empty() && !path_exists(existing)) {
    fs::path parent = existing.parent_path();
    if (parent == existing) break;
    existing = std::move(parent);
  }
  if (existing.empty() || !path_exists(existing)) existing = ".";
  return platform::free_space(existing);
}

std::variant<PrepareRequest, DownloadError> DownloadSession::prepare_request(
    const fs::path& folder) const {
  if (busy_) return DownloadError::of(DownloadError::Kind::busy);
  if (!valid_id_) return DownloadError::of(DownloadError::Kind::no_choice);
  return PrepareRequest{id_, database_path_, folder, client_};
}

std::optional<DownloadError> DownloadSession::check_free_space(const fs::path& folder,
                                                               std::uint64_t needed) const {
  if (!free_space_) return std::nullopt;
  const base::Result<std::uint64_t> free = free_space_(folder);
  // A volume that cannot tell its free space does not stop the download.
  if (!free || *free >= needed) return std::nullopt;
  return DownloadError::not_enough_space(needed - *free);
}

void DownloadSession::apply_prepared(const engine::DownloadDetails& opened) {
  if (opened.title) title_ = opened.title;
  total_bytes_ = opened.total_bytes;
  file_count_ = opened.files.size();
  files_ = download_file_records(opened.files);
}

void DownloadSession::commit_destination(fs::path target) {
  destination_ = std::move(target);
  choice_.reset();
  if (state_ == DownloadState::choosing_destination) state_ = DownloadState::ready;
}

std::variant<DestinationOutcome, DownloadError> DownloadSession::prepare_download_folder(
    const fs::path& folder, const engine::DownloadDetails& opened) {
  using Kind = DownloadError::Kind;
  if (busy_) return DownloadError::of(Kind::busy);
  if (opened.files.empty()) return DownloadError::of(Kind::preparing);
  if (!is_usable_folder_name(opened.storage_name)) return DownloadError::of(Kind::invalid_name);
  // The download record keeps the destination as UTF-8 text: a path that is
  // not could never be saved, and the download would vanish on a restart.
  if (!base::is_valid_utf8(folder.string())) return DownloadError::of(Kind::path_unusable);
  fs::path target = folder / opened.storage_name;
  const bool own = is_own_destination(target);

  if (path_exists(target)) {
    apply_prepared(opened);
    const DownloadState previous = choice_ ? choice_->previous_state : state_;
    choice_ = DestinationChoice{folder, opened.storage_name, opened.total_bytes, previous};
    state_ = DownloadState::choosing_destination;
    return DestinationOutcome(DestinationExists{std::move(target), own});
  }
  if (auto refused = check_free_space(folder, space_needed(opened.total_bytes))) return *refused;
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return DownloadError::of(Kind::folder_unwritable);
  apply_prepared(opened);
  commit_destination(target);
  return DestinationOutcome(DestinationCreated{std::move(target)});
}

std::optional<std::pair<fs::path, bool>> DownloadSession::existing_target() const {
  if (!choice_) return std::nullopt;
  fs::path target = choice_->folder / choice_->name;
  const bool own = is_own_destination(target);
  return std::pair{std::move(target), own};
}

bool DownloadSession::is_own_destination(const fs::path& path) const {
  if (last_saved_ && path == last_saved_->destination) return true;
  if (destination_ && path == *destination_) return true;
  if (last_saved_ || !valid_id_ || !path_exists(database_path_)) return false;
  const auto recorded = engine::read_download_destination(database_path_);
  return recorded && *recorded && **recorded == canonical_or_given(path);
}

std::variant<fs::path, DownloadError> DownloadSession::resume_existing() {
  if (!choice_) return DownloadError::of(DownloadError::Kind::no_choice);
  fs::path target = choice_->folder / choice_->name;
  if (!is_own_destination(target)) return DownloadError::of(DownloadError::Kind::not_own_destination);
  const std::uint64_t already =
      last_saved_ && last_saved_->destination == target ? last_saved_->bytes : 0;
  const std::uint64_t total_needed = space_needed(choice_->total_bytes);
  const std::uint64_t needed = total_needed > already ? total_needed - already : 0;
  if (auto refused = check_free_space(choice_->folder, needed)) return *refused;
  commit_destination(target);
  return target;
}

std::variant<fs::path, DownloadError> DownloadSession::write_beside() {
  using Kind = DownloadError::Kind;
  if (!choice_) return DownloadError::of(Kind::no_choice);
  if (auto refused = check_free_space(choice_->folder, space_needed(choice_->total_bytes))) {
    return *refused;
  }
  for (unsigned n = 2; n <= kLastBesideNumber; ++n) {
    fs::path candidate = choice_->folder / (choice_->name + " (" + std::to_string(n) + ")");
    std::error_code ec;
    const bool made = fs::create_directory(candidate, ec);
    if (ec == std::errc::file_exists || (!ec && !made)) continue;
    if (ec) return DownloadError::of(Kind::folder_unwritable);
    commit_destination(candidate);
    return candidate;
  }
  return DownloadError::of(Kind::folder_unwritable);
}

void DownloadSession::cancel_choice() {
  if (!choice_) return;
  state_ = choice_->previous_state;
  choice_.reset();
}

}  // namespace orvanta::session
