// Reading a small file whole: the one way every local file is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/src/failure.h"

namespace orvanta::platform {

// Enough for every JSON record and companion file the program keeps.
inline constexpr std::uint64_t kLocalFileLimit = 1024 * 1024;

// Why a local file gave no content; the caller's policy follows the kind.
enum class FileTrouble : std::uint8_t {
  // Neither the file nor a folder on its path exists: the caller may start
  // afresh and write it.
  missing,
  // The file is there but the system refuses or fails the read (access
  // denied, device error): it must not be written over until a read
  // succeeds.
  unreadable,
  // The file is there but cannot be what it should be (not a regular file,
  // larger than the limit, or content that does not parse): it is set aside
  // with `set_aside_damaged_file`, never deleted.
  damaged,
};

// The typed kind a read failure carries (Failure::of), with the errno of an
// OS failure kept beside it.
struct FileReadError {
  FileTrouble trouble = FileTrouble::unreadable;
  std::string text() const;
};

// The whole content of the regular file `path`, at most `limit` bytes. The
// open never blocks (a FIFO or device named like the file is refused as
// damaged, not waited on), and a symbolic link in the file's place is not
// followed: it is unreadable (ELOOP), so that nothing outside the folder is
// taken for the file. Every failure carries a FileReadError; the text never
// names the path.
base::Result<std::string> read_whole_file(const std::filesystem::path& path,
                                          std::uint64_t limit = kLocalFileLimit);

// Checks what stands at `path` the way read_whole_file would, without
// reading it whole: succeeds for a regular file whose first byte can be read
// (or an empty one); fails with the same FileReadError otherwise (missing;
// unreadable for a link, a refused open or a failed read; damaged for
// anything but a regular file). For files that another library opens
// itself, such as the state databases.
base::Result<void> check_local_file(const std::filesystem::path& path);

// The kind of a failure of read_whole_file (unreadable for any other failure).
FileTrouble file_trouble(const base::Failure& failure);

// Whether `failure` is a local file's that is there but cannot be read (and
// so must never be written over), as opposed to any other failure.
bool is_unreadable_file(const base::Failure& failure);

// A failure of kind damaged for content that does not parse, keeping
// `cause`'s texts below it.
base::Failure damaged_file(const base::Failure& cause);

// True when `failure` says that the file, or a folder on its path, does not
// exist.
bool is_missing_file(const base::Failure& failure);

// Renames the damaged `path` to a free name beside it ("<name>.damaged",
// then "<name>.damaged-2", ...), so that a fresh file can take its place
// and the old bytes stay for whoever wants them. Nothing is deleted or
// replaced; gives the new name. Where the file system cannot rename without
// replacing (EINVAL), the file gets the new name as a hard link and loses
// the old one; what cannot be linked (a folder) is renamed to a name seen
// free just before, which holds as long as the caller owns the transfer's
// lock.
base::Result<std::filesystem::path> set_aside_damaged_file(const std::filesystem::path& path);

}  // namespace orvanta::platform
