#include "desktop/core/src/session/session_support.h"

#include "desktop/core/src/text/translate.h"
#include "platform/src/session_lock.h"
#include "uploader/src/engine/upload/state_db.h"

namespace orvanta::session {

bool is_lowercase_uuid(std::string_view id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

std::string lock_failure_text(const base::Failure& failure, std::string_view held_key,
                              const std::filesystem::path& data_dir) {
  if (failure.is<platform::LockHeldElsewhere>()) return text::current_text(held_key);
  return data_folder_unwritable_text(data_dir);
}

std::string data_folder_unwritable_text(const std::filesystem::path& data_dir) {
  return text::current_text("session.data_folder_unwritable", {{"folder", data_dir.string()}});
}

bool names_bound_folder(const std::filesystem::path& folder, std::string_view bound) {
  std::filesystem::path place = folder.lexically_normal();
  if (!place.has_filename()) place = place.parent_path();
  std::error_code error;
  const std::filesystem::path parent =
      std::filesystem::weakly_canonical(place.parent_path(), error);
  return !error && engine::folder_binding(parent / place.filename()) == bound;
}

std::uint64_t unix_seconds_or_zero(base::TimePoint t) {
  const std::int64_t seconds = base::unix_seconds(t);
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

__extension__ typedef unsigned __int128 Wide;

bool below_one_percent(std::uint64_t grown, std::uint64_t total) {
  // 128 bits hold any 64-bit count times 100.
  return static_cast<Wide>(grown) * 100u < total;
}

}  // namespace orvanta::session
