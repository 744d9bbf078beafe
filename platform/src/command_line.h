// The program's own command line, taken out of sight of other accounts.
#pragma once

#include <string>
#include <vector>

namespace orvanta::platform {

// Copies the arguments after the program's name (argv[1] .. argv[argc-1])
// and then overwrites each of them in place with NUL bytes. A sign-in link
// on the command line carries a code: Linux shows the argument strings to
// every local account in /proc/<pid>/cmdline for as long as the process
// runs, and what is read there is this memory. argv[0] is kept; argc and
// the argv array are not changed (the wiped arguments read as "").
std::vector<std::string> take_arguments(int argc, char** argv);

}  // namespace orvanta::platform
