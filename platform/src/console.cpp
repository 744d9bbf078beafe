#include "platform/src/console.h"

#include <csignal>
#include <cstdio>

namespace orvanta::platform {

namespace {

void write_best_effort(std::FILE* stream, std::string_view text) {
  if (!text.empty()) (void)std::fwrite(text.data(), 1, text.size(), stream);
  (void)std::fflush(stream);
  std::clearerr(stream);
}

}  // namespace

void write_standard_output(std::string_view text) { write_best_effort(stdout, text); }

void write_standard_error(std::string_view text) { write_best_effort(stderr, text); }

void ignore_broken_pipe() { (void)std::signal(SIGPIPE, SIG_IGN); }

}  // namespace orvanta::platform
