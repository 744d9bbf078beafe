#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvanta::platform {
namespace {

using base::fail;
using base::Failure;
using base::Result;

constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;

// What follows a temporary file's prefix: mkostemp puts six random letters
// or digits in place of the X's.
constexpr std::string_view kTempSuffix = "-XXXXXX";

Failure os_failure(std::string context) { return Failure::os(errno).wrap(std::move(context)); }

// Closes a descriptor once, keeping the errno of the first failure.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_failure("Cannot write the temporary file"));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Creates a temporary file of its own, named `prefix` followed by six
// random characters: two writes of one target never share one.
Result<int> create_temp(const std::filesystem::path& prefix, std::filesystem::path& temp) {
  std::string name = prefix.string() + std::string(kTempSuffix);
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return fail(os_failure("Cannot create the temporary file"));
  temp = name;
  return fd;
}

Result<void> write_temp(int raw_fd, std::string_view bytes, Durability durability) {
  Descriptor fd(raw_fd);
  // mkostemp creates the file 0600 already; the mode is set again so that
  // it does not depend on that.
  if (::fchmod(fd.get(), kPrivateFile) != 0) {
    return fail(os_failure("Cannot protect the temporary file"));
  }
  if (auto written = write_all(fd.get(), bytes); !written) return written;
  if (durability == Durability::synced && ::fsync(fd.get()) != 0) {
    return fail(os_failure("Cannot flush the temporary file"));
  }
  if (!fd.close()) return fail(os_failure("Cannot close the temporary file"));
  return {};
}

// Writes of one target inside this process take turns, so that the one
// called last is the one that stays (stripes keyed by the target's name).
std::mutex& target_turn(const std::filesystem::path& target) {
  static std::array<std::mutex, 16> stripes;
  return stripes[std::hash<std::string>{}(target.string()) % stripes.size()];
}

Result<void> sync_folder(const std::filesystem::path& folder) {
  const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
  Descriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return fail(os_failure("Cannot open the folder"));
  if (::fsync(fd.get()) != 0) return fail(os_failure("Cannot flush the folder"));
  return {};
}

}  // namespace

std::filesystem::path json_temp_sibling(const std::filesystem::path& target) {
  std::filesystem::path temp = target;
  temp.replace_extension("json.tmp");
  return temp;
}

Result<void> write_file_atomically(const std::filesystem::path& target,
                                   const std::filesystem::path& temp_prefix, std::string_view bytes,
                                   Durability durability, std::uint64_t read_limit) {
  // What its reader would refuse as damaged is not written at all.
  if (bytes.size() > read_limit) {
    return fail(Failure::os(EFBIG).wrap("The file would be too large to read back"));
  }
  std::lock_guard turn(target_turn(target));
  std::filesystem::path temp;
  auto fd = create_temp(temp_prefix, temp);
  if (!fd) return fail(std::move(fd.error()));
  if (auto written = write_temp(*fd, bytes, durability); !written) {
    ::unlink(temp.c_str());
    return written;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    Failure failure = os_failure("Cannot replace the file");
    ::unlink(temp.c_str());
    return fail(std::move(failure));
  }
  // A synced file is only durable once the folder entry naming it is.
  if (durability == Durability::synced) return sync_folder(target.parent_path());
  return {};
}

Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   Durability durability, std::uint64_t read_limit) {
  return write_file_atomically(target, json_temp_sibling(target), bytes, durability, read_limit);
}

namespace {

// Whether `name` is `prefix` followed by kTempSuffix as mkostemp filled it in.
bool is_temp_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kTempSuffix.size() || !name.starts_with(prefix)) return false;
  const std::string_view suffix = name.substr(prefix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const char c = suffix[i];
    const bool alphanumeric =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (kTempSuffix[i] == 'X' ? !alphanumeric : c != kTempSuffix[i]) return false;
  }
  return true;
}

}  // namespace

void remove_left_temp_files(std::span<const std::filesystem::path> temp_prefixes) {
  namespace fs = std::filesystem;
  std::vector<fs::path> folders;
  for (const fs::path& prefix : temp_prefixes) {
    if (std::find(folders.begin(), folders.end(), prefix.parent_path()) == folders.end()) {
      folders.push_back(prefix.parent_path());
    }
  }
  for (const fs::path& folder : folders) {
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end;
         !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      const bool left =
          std::any_of(temp_prefixes.begin(), temp_prefixes.end(), [&](const fs::path& prefix) {
            return prefix.parent_path() == folder && is_temp_name(name, prefix.filename().string());
          });
      std::error_code ignored;
      if (left && it->symlink_status(ignored).type() == fs::file_type::regular) {
        fs::remove(it->path(), ignored);
      }
    }
  }
}

Result<void> create_private_folder(const std::filesystem::path& folder) {
  // Collect the missing folders from the deepest up, then create them from
  // the top down, each with its own mode.
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return fail(os_failure("Cannot create the folder"));
      }
      break;
    }
    if (errno != ENOENT) return fail(os_failure("Cannot create the folder"));
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), kPrivateFolder) != 0 && errno != EEXIST) {
      return fail(os_failure("Cannot create the folder"));
    }
    // mkdir's mode passes through the umask; the folder must be 0700 whatever it is.
    if (::chmod(it->c_str(), kPrivateFolder) != 0) {
      return fail(os_failure("Cannot protect the folder"));
    }
  }
  return {};
}

Result<void> create_private_file(const std::filesystem::path& path) {
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFile));
  if (fd.get() < 0) {
    if (errno == EEXIST) return {};
    return fail(os_failure("Cannot create the file"));
  }
  if (::fchmod(fd.get(), kPrivateFile) != 0) return fail(os_failure("Cannot protect the file"));
  return {};
}

}  // namespace orvanta::platform
