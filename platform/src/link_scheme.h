// Making the program the person's handler of "orvanta://" links.
//
// On Linux: a desktop entry "<application id>.desktop" under
// $XDG_DATA_HOME/applications (else ~/.local/share/applications) whose Exec
// line starts the program with the link, and that entry as the default
// handler of x-scheme-handler/orvanta in $XDG_CONFIG_HOME/mimeapps.list
// (else ~/.config/mimeapps.list), the other lines of that file kept. Both
// files are written whole and atomically.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/src/failure.h"
#include "platform/src/environment.h"

namespace orvanta::platform {

// One argument of an Exec line, quoted as the Desktop Entry format asks:
// plain when it holds no reserved character, else in double quotes with
// '"', '`', '$' and '\' escaped by a backslash; then every backslash
// doubled as the format's string values require and every '%' doubled.
// None when the argument cannot be written on one line (a line break or
// another control character).
std::optional<std::string> desktop_exec_argument(std::string_view argument);

// `mimeapps` (the file's text, empty when it does not exist) with
// `mime_type=desktop_id` as the default application, in the section
// "[Default Applications]": an existing line for that type is replaced,
// else one is added at the end of the section, which is created when
// missing. Every other line is kept as it was.
std::string with_default_application(std::string_view mimeapps, std::string_view mime_type,
                                     std::string_view desktop_id);

// Registers `executable` as the handler of links of `scheme` under the
// desktop entry id `application_id`, the folders read through `lookup`.
// Fails when no home is known, the executable's path cannot be written on
// an Exec line, or a file cannot be written; nothing is half-written.
base::Result<void> register_link_scheme(std::string_view application_id,
                                        std::string_view product_name, std::string_view scheme,
                                        const std::filesystem::path& executable,
                                        const EnvironmentLookup& lookup = environment_variable);

// The path of this running program.
base::Result<std::filesystem::path> current_executable();

}  // namespace orvanta::platform
