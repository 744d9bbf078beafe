// Starting a second process for a test: a program of the system, or this
// test executable again with a filter that selects the child's side.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvanta::testing {

// Starts `program` with `arguments` (after the program's own name) and this
// process's environment plus `variables` ("NAME=value", taking precedence).
// With `own_group` the child leads a process group of its own, so that
// `kill(-pid, ...)` reaches what it starts too. Returns the pid, or -1 when
// it cannot be started.
pid_t start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& variables = {}, bool own_group = false);

// This test executable again, running only the tests of `filter`, whatever
// shard of its tests this process runs.
pid_t start_test_child(const std::string& filter, const std::vector<std::string>& variables);

}  // namespace orvanta::testing
