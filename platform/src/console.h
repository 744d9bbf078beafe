// Best-effort lines on the process's standard output and standard error, for
// command-line use. A failed write or flush is ignored: the console never
// decides the outcome of the work that prints to it.
#pragma once

#include <string_view>

namespace orvanta::platform {

// Writes `text` and flushes. Never fails.
void write_standard_output(std::string_view text);
void write_standard_error(std::string_view text);

// Makes writes to a closed pipe or socket fail with an error instead of
// ending the process. Process-wide; safe to call more than once.
void ignore_broken_pipe();

}  // namespace orvanta::platform
