#include "platform/src/link_scheme.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/src/atomic_file.h"
#include "platform/src/read_file.h"

namespace orvanta::platform {

namespace {

template <class T>
struct GObjectFree {
  void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectFree<T>>;

struct GFree {
  void operator()(void* p) const { g_free(p); }
};

// The user's folder of desktop entries.
std::filesystem::path applications_folder() {
  return std::filesystem::path(g_get_user_data_dir()) / "applications";
}

// Characters that need no quoting on an Exec line.
bool plain_exec_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("/._-+,").find(c) != std::string_view::npos;
}

// The program's path as the first word of an Exec line: as it is when it
// needs no quoting, else quoted by GLib's own shell quoting, which GLib's
// launcher reads back. A '%' would be read as a field code, and a desktop
// entry holds UTF-8 only: both are refused.
std::optional<std::string> exec_program(const std::string& path) {
  if (path.find('%') != std::string::npos || !g_utf8_validate(path.data(), gssize(path.size()), nullptr)) {
    return std::nullopt;
  }
  bool plain = !path.empty();
  for (char c : path) plain = plain && plain_exec_character(c);
  if (plain) return path;
  std::unique_ptr<char, GFree> quoted(g_shell_quote(path.c_str()));
  return std::string(quoted.get());
}

std::string desktop_entry(std::string_view product_name, std::string_view icon_name,
                          const std::string& exec, const std::string& mime_type) {
  std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> key(g_key_file_new(), &g_key_file_free);
  const char* group = G_KEY_FILE_DESKTOP_GROUP;
  g_key_file_set_string(key.get(), group, G_KEY_FILE_DESKTOP_KEY_TYPE, "Application");
  g_key_file_set_string(key.get(), group, G_KEY_FILE_DESKTOP_KEY_NAME,
                        std::string(product_name).c_str());
  g_key_file_set_string(key.get(), group, G_KEY_FILE_DESKTOP_KEY_EXEC, (exec + " %u").c_str());
  g_key_file_set_string(key.get(), group, G_KEY_FILE_DESKTOP_KEY_ICON,
                        std::string(icon_name).c_str());
  g_key_file_set_boolean(key.get(), group, G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
  g_key_file_set_boolean(key.get(), group, G_KEY_FILE_DESKTOP_KEY_NO_DISPLAY, TRUE);
  g_key_file_set_string(key.get(), group, G_KEY_FILE_DESKTOP_KEY_MIME_TYPE,
                        (mime_type + ";").c_str());
  gsize length = 0;
  std::unique_ptr<char, GFree> data(g_key_file_to_data(key.get(), &length, nullptr));
  return std::string(data.get(), length);
}

// Whether the entry at `path` holds exactly `content`. The entry is the
// desktop's file, not one of the data folder: a person may keep it among
// their own files and link it here, so it is read through a link.
bool holds_entry(const std::filesystem::path& path, const std::string& content) {
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) return false;
  auto current = read_whole_file(target);
  return current && *current == content;
}

// Writes the entry unless it already holds exactly `content` (a link that
// leads to that content stays as it is).
base::Result<void> write_desktop_entry(std::string_view application_id,
                                       const std::string& content) {
  const std::filesystem::path applications = applications_folder();
  const std::filesystem::path path = applications / (std::string(application_id) + ".desktop");
  if (holds_entry(path, content)) return {};
  if (auto made = create_private_folder(applications); !made) {
    return std::unexpected(made.error().wrap("The desktop entry cannot be written"));
  }
  auto written = write_file_atomically(path, desktop_entry_temp_prefix(application_id), content,
                                       Durability::synced);
  if (!written) return std::unexpected(written.error().wrap("The desktop entry cannot be written"));
  return {};
}

bool is_default_handler(const std::string& mime_type, const std::string& desktop_id) {
  GObjectPtr<GAppInfo> current(g_app_info_get_default_for_type(mime_type.c_str(), FALSE));
  return current && desktop_id == g_app_info_get_id(current.get());
}

// GIO writes mimeapps.list anew and renames it into place: a symbolic link
// would become a file of its own and a read-only file would be replaced.
// The mode the file had is returned, to be kept.
base::Result<std::optional<mode_t>> writable_mimeapps(const std::filesystem::path& mimeapps) {
  struct stat st {};
  if (lstat(mimeapps.c_str(), &st) != 0) return std::optional<mode_t>();
  if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
    return base::fail(
        "mimeapps.list is a symbolic link or cannot be written: the program is not made the "
        "default handler of its links");
  }
  return std::optional<mode_t>(st.st_mode & 07777);
}

}  // namespace

base::Result<void> register_link_scheme(std::string_view application_id,
                                        std::string_view product_name, std::string_view icon_name,
                                        std::string_view scheme,
                                        const std::filesystem::path& executable) {
  auto exec = exec_program(executable.string());
  if (!exec) {
    return base::fail("The program's path holds '%' or is not UTF-8: the desktop cannot start it");
  }
  const std::string desktop_id = std::string(application_id) + ".desktop";
  const std::string mime_type = "x-scheme-handler/" + std::string(scheme);
  if (auto written = write_desktop_entry(application_id,
                                         desktop_entry(product_name, icon_name, *exec, mime_type));
      !written) {
    return written;
  }

  // GLib reads the entry back as its launcher will: an entry it cannot use
  // (a program it cannot find) is not found at all.
  GObjectPtr<GDesktopAppInfo> entry(g_desktop_app_info_new(desktop_id.c_str()));
  if (!entry) return base::fail("The desktop does not find the program's desktop entry");
  // Already the default: mimeapps.list is not touched at all.
  if (is_default_handler(mime_type, desktop_id)) return {};

  const std::filesystem::path mimeapps =
      std::filesystem::path(g_get_user_config_dir()) / "mimeapps.list";
  auto mode = writable_mimeapps(mimeapps);
  if (!mode) return std::unexpected(mode.error());
  GError* error = nullptr;
  if (!g_app_info_set_as_default_for_type(G_APP_INFO(entry.get()), mime_type.c_str(), &error)) {
    std::string reason = error ? error->message : "no reason given";
    g_clear_error(&error);
    return base::fail("The desktop refused the program as the default handler of its links: " +
                      reason);
  }
  // GIO writes the file private; the person's own mode stays.
  if (*mode) chmod(mimeapps.c_str(), **mode);
  return {};
}

std::filesystem::path desktop_entry_temp_prefix(std::string_view application_id) {
  return applications_folder() / (std::string(application_id) + ".desktop.tmp");
}

base::Result<std::filesystem::path> current_executable() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return base::fail(base::Failure::os(error.value()).wrap("Cannot find the program"));
  return path;
}

}  // namespace orvanta::platform
