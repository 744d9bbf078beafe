#include "private_database.h"

#include <system_error>

#include "platform/src/atomic_file.h"
#include "platform/src/read_file.h"

namespace orvanta::platform {

base::Result<base::Database> open_private_database(const std::filesystem::path& path,
                                                   base::DatabaseOptions options) {
  if (auto checked = check_local_file(path); !checked) {
    if (!is_missing_file(checked.error())) return base::fail(std::move(checked.error()));
    if (auto created = create_private_file(path); !created) {
      return base::fail(std::move(created.error()));
    }
  }
  // SQLite's no-follow rule refuses a link anywhere on the path: the folders
  // are resolved first, so that only a link in the database's own place
  // (put there after the check) is refused.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(
      path.has_parent_path() ? path.parent_path() : std::filesystem::path("."), error);
  if (error) return base::fail(base::Failure::os(error.value()));
  options.no_follow = true;
  return base::Database::open(folder / path.filename(), options);
}

}  // namespace orvanta::platform
