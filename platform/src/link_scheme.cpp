#include "platform/src/link_scheme.h"

#include <vector>

#include "platform/src/atomic_file.h"
#include "platform/src/data_folder.h"
#include "platform/src/read_file.h"

namespace orvanta::platform {

namespace {

// The file's text, empty when it does not exist.
base::Result<std::string> read_if_present(const std::filesystem::path& path) {
  auto text = read_whole_file(path);
  if (!text && is_missing_file(text.error())) return std::string();
  return text;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

}  // namespace

std::optional<std::string> desktop_exec_argument(std::string_view argument) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  bool needs_quotes =
      argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  std::string quoted;
  if (needs_quotes) quoted += '"';
  for (char c : argument) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    quoted += c;
  }
  if (needs_quotes) quoted += '"';
  // The Exec value is a string value: its backslashes are escaped once more.
  std::string written;
  for (char c : quoted) {
    if (c == '\\') written += '\\';
    if (c == '%') written += '%';
    written += c;
  }
  return written;
}

std::string with_default_application(std::string_view mimeapps, std::string_view mime_type,
                                     std::string_view desktop_id) {
  const std::string entry = std::string(mime_type) + "=" + std::string(desktop_id);
  const std::string key = std::string(mime_type) + "=";
  std::vector<std::string_view> lines = split_lines(mimeapps);
  std::string out;
  bool in_section = false;
  bool written = false;
  auto add_line = [&out](std::string_view line) {
    out += line;
    out += '\n';
  };
  for (std::string_view line : lines) {
    bool header = line.starts_with('[');
    if (header && in_section && !written) {
      add_line(entry);
      written = true;
    }
    if (header) in_section = line == "[Default Applications]";
    if (in_section && !written && line.starts_with(key)) {
      add_line(entry);
      written = true;
      continue;
    }
    if (in_section && written && line.starts_with(key)) continue;
    add_line(line);
  }
  if (!written) {
    if (!in_section) {
      if (!out.empty() && !out.ends_with("\n\n")) out += '\n';
      add_line("[Default Applications]");
    }
    add_line(entry);
  }
  return out;
}

base::Result<void> register_link_scheme(std::string_view application_id,
                                        std::string_view product_name, std::string_view scheme,
                                        const std::filesystem::path& executable,
                                        const EnvironmentLookup& lookup) {
  auto data = xdg_user_folder(lookup, "XDG_DATA_HOME", std::filesystem::path(".local") / "share");
  auto config = xdg_user_folder(lookup, "XDG_CONFIG_HOME", ".config");
  if (!data || !config) return base::fail("No home folder is known");
  auto exec = desktop_exec_argument(executable.string());
  if (!exec) return base::fail("The program's path cannot be written in a desktop entry");

  const std::string desktop_id = std::string(application_id) + ".desktop";
  const std::string mime_type = "x-scheme-handler/" + std::string(scheme);
  const std::filesystem::path applications = *data / "applications";
  std::string entry = "[Desktop Entry]\nType=Application\nName=" + std::string(product_name) +
                      "\nExec=" + *exec +
                      " %u\nTerminal=false\nNoDisplay=true\nMimeType=" + mime_type + ";\n";
  if (auto made = create_private_folder(applications); !made) return made;
  if (auto written =
          write_file_atomically(applications / desktop_id, applications / (desktop_id + ".tmp"),
                                entry, Durability::synced);
      !written) {
    return written;
  }

  const std::filesystem::path mimeapps = *config / "mimeapps.list";
  auto current = read_if_present(mimeapps);
  if (!current) return std::unexpected(current.error());
  if (auto made = create_private_folder(*config); !made) return made;
  return write_file_atomically(mimeapps, *config / "mimeapps.list.tmp",
                               with_default_application(*current, mime_type, desktop_id),
                               Durability::synced);
}

base::Result<std::filesystem::path> current_executable() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return base::fail(base::Failure::os(error.value()).wrap("Cannot find the program"));
  return path;
}

}  // namespace orvanta::platform
