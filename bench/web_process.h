// The web engine's process of a benchmark's window, read from /proc.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace orvanta::bench {

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The name and the parent of a process, from its stat line.
inline std::pair<std::string, pid_t> name_and_parent(pid_t pid) {
  const std::string stat = read_text(std::filesystem::path("/proc") / std::to_string(pid) / "stat");
  const auto open = stat.find('(');
  const auto close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return {"", 0};
  std::istringstream rest(stat.substr(close + 2));
  char state = 0;
  pid_t parent = 0;
  rest >> state >> parent;
  return {stat.substr(open + 1, close - open - 1), parent};
}

// The engine's web process: a descendant of this process named after it.
inline pid_t find_web_process() {
  const pid_t self = getpid();
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (!name_and_parent(pid).first.starts_with("WebKitWebProces")) continue;
    for (pid_t up = pid; up > 1; up = name_and_parent(up).second) {
      if (up == self) return pid;
    }
  }
  return 0;
}

// A field of the process's status in kB ("VmHWM", "VmRSS"); 0 when unknown.
inline std::uint64_t status_kb(pid_t pid, const std::string& field) {
  std::istringstream in(read_text(std::filesystem::path("/proc") / std::to_string(pid) / "status"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field + ":")) return std::stoull(line.substr(field.size() + 1));
  }
  return 0;
}

}  // namespace orvanta::bench
