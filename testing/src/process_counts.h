// The open descriptors and threads of this process, for the tests and
// benchmarks that bound them: read through descriptors opened beforehand,
// so that they are read also when the process has none left to open.
#pragma once

#include <dirent.h>

#include <atomic>
#include <thread>

namespace orvanta::testing {

class ProcessCounts {
 public:
  ProcessCounts();
  ~ProcessCounts();
  ProcessCounts(const ProcessCounts&) = delete;
  ProcessCounts& operator=(const ProcessCounts&) = delete;

  // The descriptors open now, the two of this reader left out; -1 when
  // they cannot be read.
  int descriptors();
  // The threads of the process now; -1 when they cannot be read.
  int threads();

 private:
  DIR* fds_;
  int stat_;
};

// The highest counts seen from construction until `stop`, sampled every
// 2 ms on a thread of its own, with one try to open a file at each sample.
// A peak between two samples can be missed: the figures never exceed what
// the process used (the sampler's own thread counted).
class CountPeaks {
 public:
  CountPeaks();
  ~CountPeaks();
  CountPeaks(const CountPeaks&) = delete;
  CountPeaks& operator=(const CountPeaks&) = delete;

  // Ends the sampling; the figures stay as they are.
  void stop();

  int descriptors_at_start() const { return descriptors_at_start_; }
  int threads_at_start() const { return threads_at_start_; }
  int peak_descriptors() const { return peak_descriptors_; }
  int peak_threads() const { return peak_threads_; }
  // Samples at which a file could not be opened.
  int failed_opens() const { return failed_opens_; }

 private:
  ProcessCounts counts_;
  const int descriptors_at_start_;
  const int threads_at_start_;
  std::atomic<int> peak_descriptors_;
  std::atomic<int> peak_threads_;
  std::atomic<int> failed_opens_ = 0;
  std::atomic<bool> stopped_ = false;
  std::thread sampler_;
};

}  // namespace orvanta::testing
