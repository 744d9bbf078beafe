// orvanta-desktop: the program a person starts.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/app/src/core_workspace.h"
#include "desktop/app/src/gtk_app.h"
#include "platform/src/command_line.h"
#include "platform/src/data_folder.h"
#ifdef ORVANTA_TEST_HOOKS
#include "desktop/app/test_build/gtk_test_control.h"
#endif

int main(int argc, char** argv) {
  using namespace orvanta;
  // A sign-in link among the arguments carries a code that every local
  // account could read in /proc/<pid>/cmdline: the arguments are copied
  // and wiped before anything else, and the program runs on the copy.
  std::vector<std::string> arguments = platform::take_arguments(argc, argv);
  std::vector<char*> copy = {argv[0]};
  for (std::string& argument : arguments) copy.push_back(argument.data());
  copy.push_back(nullptr);
  app::AppHooks hooks;
  hooks.open_data_folder = [] { return platform::app_data_dir("Orvanta"); };
  hooks.make_workspace = app::make_core_workspace;
#ifdef ORVANTA_TEST_HOOKS
  app::install_test_control(hooks);
#endif
  const int status = app::run_desktop(argc, copy.data(), std::move(hooks));
  // The publisher and the background jobs run on detached threads until the
  // process ends. Ending it here, without destroying the static objects they
  // use (the clock, the text tables), keeps a last tick or job from reaching
  // a destroyed one.
  std::fflush(nullptr);
  std::_Exit(status);
}
