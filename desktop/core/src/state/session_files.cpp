#include "desktop/core/src/state/session_files.h"

#include <string>
#include <system_error>

#include "base/src/unicode.h"
#include "desktop/core/src/state/saved_download.h"
#include "desktop/core/src/state/saved_status.h"
#include "platform/src/atomic_file.h"
#include "platform/src/read_file.h"
#include "uploader/src/engine/state_files.h"

namespace orvanta::state {
namespace {

std::filesystem::path last_session_path(const std::filesystem::path& data_folder) {
  return data_folder / "last-session";
}

// The temporary name through which the last-session pointer is written for
// upload `id`.
std::filesystem::path pointer_temp_path(const std::filesystem::path& data_folder,
                                        std::string_view id) {
  return data_folder / (std::string(id) + ".pointer.tmp");
}

// The temporary name through which <id>.folder is written.
std::filesystem::path folder_temp_path(const std::filesystem::path& base_path) {
  return companion_path(base_path, "folder.tmp");
}

}  // namespace

std::filesystem::path companion_path(const std::filesystem::path& base_path,
                                     std::string_view extension) {
  std::filesystem::path file = base_path;
  file.replace_extension(extension);
  return file;
}

std::filesystem::path read_session_folder(const std::filesystem::path& base_path) {
  auto text = platform::read_whole_file(companion_path(base_path, "folder"));
  if (!text || !base::is_valid_utf8(*text)) return {};
  return std::filesystem::path(std::move(*text));
}

base::Result<void> write_session_folder(const std::filesystem::path& base_path,
                                        std::string_view folder) {
  const std::filesystem::path file = companion_path(base_path, "folder");
  auto previous = platform::read_whole_file(file);
  if (!previous) {
    switch (platform::file_trouble(previous.error())) {
      case platform::FileTrouble::missing: break;
      case platform::FileTrouble::unreadable: return base::fail(std::move(previous.error()));
      case platform::FileTrouble::damaged:
        if (auto aside = platform::set_aside_damaged_file(file); !aside) {
          return base::fail(std::move(aside.error()));
        }
        break;
    }
  }
  // Through a temporary file, so that a failed write keeps the previous choice.
  return platform::write_file_atomically(file, folder_temp_path(base_path), folder,
                                         platform::Durability::unsynced);
}

bool session_started(const std::filesystem::path& base_path) {
  std::error_code error;
  return std::filesystem::exists(companion_path(base_path, "started"), error);
}

base::Result<void> write_session_started(const std::filesystem::path& base_path) {
  return platform::create_private_file(companion_path(base_path, "started"));
}

void remove_upload_temp_files(const std::filesystem::path& base_path) {
  const std::filesystem::path prefixes[] = {
      platform::json_temp_sibling(engine::session_file_path(base_path)),
      platform::json_temp_sibling(status_file_path(base_path)),
      folder_temp_path(base_path),
      pointer_temp_path(base_path.parent_path(), base_path.stem().string()),
  };
  platform::remove_left_temp_files(prefixes);
}

void remove_download_temp_files(const std::filesystem::path& database_path) {
  const std::filesystem::path prefixes[] = {
      platform::json_temp_sibling(engine::session_file_path(database_path)),
      platform::json_temp_sibling(download_record_path(database_path)),
  };
  platform::remove_left_temp_files(prefixes);
}

base::Result<void> write_last_session_pointer(const std::filesystem::path& data_folder,
                                              std::string_view id) {
  return platform::write_file_atomically(last_session_path(data_folder),
                                         pointer_temp_path(data_folder, id), id,
                                         platform::Durability::unsynced);
}

void clear_last_session_pointer(const std::filesystem::path& data_folder, std::string_view id) {
  const std::filesystem::path pointer = last_session_path(data_folder);
  auto text = platform::read_whole_file(pointer);
  if (!text || *text != id) return;
  std::error_code ignored;
  std::filesystem::remove(pointer, ignored);
}

}  // namespace orvanta::state
