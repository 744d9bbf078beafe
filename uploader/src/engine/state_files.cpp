#include "uploader/src/engine/state_files.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace orvanta::engine {
namespace fs = std::filesystem;

fs::path session_file_path(const fs::path& state_path) {
  fs::path file = state_path;
  file.replace_extension("session.json");
  return file;
}

base::Result<std::string> read_session_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return base::fail(base::Failure::os(errno != 0 ? errno : EIO));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return base::fail(base::Failure::os(EIO));
  return text;
}

base::Result<fs::path> absolute_path(const fs::path& path) {
  if (path.is_absolute()) return path;
  std::error_code error;
  const fs::path current = fs::current_path(error);
  if (error) return base::fail(base::Failure::os(error.value()));
  return current / path;
}

bool is_within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

}  // namespace orvanta::engine
