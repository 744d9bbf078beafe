#include "testing/src/process_counts.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace orvanta::testing {

ProcessCounts::ProcessCounts()
    : fds_(::opendir("/proc/self/fd")), stat_(::open("/proc/self/stat", O_RDONLY | O_CLOEXEC)) {}

ProcessCounts::~ProcessCounts() {
  if (fds_ != nullptr) ::closedir(fds_);
  if (stat_ >= 0) ::close(stat_);
}

int ProcessCounts::descriptors() {
  if (fds_ == nullptr || stat_ < 0) return -1;
  ::rewinddir(fds_);
  int count = 0;
  while (const dirent* entry = ::readdir(fds_)) {
    if (entry->d_name[0] != '.') ++count;
  }
  return count - 2;
}

// The 20th field of /proc/self/stat; the 2nd, the command's name in
// brackets, may hold spaces and ends at the last ')'.
int ProcessCounts::threads() {
  if (stat_ < 0) return -1;
  char text[1024];
  const ssize_t size = ::pread(stat_, text, sizeof text - 1, 0);
  if (size <= 0) return -1;
  text[size] = '\0';
  const char* at = std::strrchr(text, ')');
  for (int field = 2; at != nullptr && field < 20; ++field) at = std::strchr(at + 1, ' ');
  return at != nullptr ? std::atoi(at + 1) : -1;
}

CountPeaks::CountPeaks()
    : descriptors_at_start_(counts_.descriptors()),
      threads_at_start_(counts_.threads()),
      peak_descriptors_(descriptors_at_start_),
      peak_threads_(threads_at_start_) {
  sampler_ = std::thread([this] {
    while (!stopped_) {
      peak_descriptors_ = std::max(peak_descriptors_.load(), counts_.descriptors());
      peak_threads_ = std::max(peak_threads_.load(), counts_.threads());
      const int file = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (file >= 0) {
        ::close(file);
      } else {
        ++failed_opens_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
}

CountPeaks::~CountPeaks() { stop(); }

void CountPeaks::stop() {
  stopped_ = true;
  if (sampler_.joinable()) sampler_.join();
}

}  // namespace orvanta::testing
