#include "private_database.h"

#include "platform/src/atomic_file.h"

namespace orvanta::platform {

base::Result<base::Database> open_private_database(const std::filesystem::path& path,
                                                   base::DatabaseOptions options) {
  if (auto created = create_private_file(path); !created) {
    return base::fail(std::move(created.error()));
  }
  return base::Database::open(path, options);
}

}  // namespace orvanta::platform
