#include "testing/src/child_process.h"

#include <spawn.h>

extern char** environ;

namespace orvanta::testing {

pid_t start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& variables, bool own_group) {
  std::vector<std::string> args = {program.string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_texts = variables;
  for (char** e = environ; *e != nullptr; ++e) env_texts.emplace_back(*e);
  std::vector<char*> env;
  for (auto& v : env_texts) env.push_back(v.data());
  env.push_back(nullptr);

  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  if (own_group) {
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
  }
  pid_t pid = -1;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), env.data());
  ::posix_spawnattr_destroy(&attributes);
  return spawned == 0 ? pid : -1;
}

pid_t start_test_child(const std::string& filter, const std::vector<std::string>& variables) {
  // A parent run as one shard of its executable passes the shard on in its
  // environment; the child is one shard of one, or its test might not run.
  std::vector<std::string> child_variables = {"GTEST_TOTAL_SHARDS=1", "GTEST_SHARD_INDEX=0"};
  child_variables.insert(child_variables.end(), variables.begin(), variables.end());
  return start_process(std::filesystem::read_symlink("/proc/self/exe"),
                       {"--gtest_filter=" + filter}, child_variables);
}

}  // namespace orvanta::testing
