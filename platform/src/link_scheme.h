// Making the program the person's handler of "orvanta://" links, the way the
// desktop's own library does it.
//
// On Linux: a desktop entry "<application id>.desktop" under the user's data
// folder ($XDG_DATA_HOME/applications, else ~/.local/share/applications),
// written with GLib's key-file writer, whose Exec line starts the program
// with the link; then, only when GIO does not already answer that entry as
// the default handler of "x-scheme-handler/<scheme>", GIO sets it as the
// default in the user's mimeapps.list ($XDG_CONFIG_HOME, else ~/.config).
// Every other line of mimeapps.list is GIO's to keep; this code never writes
// that file itself. A mimeapps.list that is a symbolic link or that the
// person cannot write is left alone (GIO would replace it by a new file).
#pragma once

#include <filesystem>
#include <string_view>

#include "base/src/failure.h"

namespace orvanta::platform {

// Registers `executable` as the handler of links of `scheme` under the
// desktop entry id `application_id` + ".desktop", named `product_name` and
// showing the icon `icon_name` of the icon theme. The entry is written only
// when its content changes; an entry that is a symbolic link (a person's
// own file) is compared through the link and stays a link while it holds
// that content. Failure texts (for the start-up log; they hold
// no path):
//   "The program's path holds '%' or is not UTF-8: the desktop cannot start it"
//   "The desktop entry cannot be written" (with the system's reason)
//   "The desktop does not find the program's desktop entry"
//   "mimeapps.list is a symbolic link or cannot be written: the program is not made the default
//   handler of its links" "The desktop refused the program as the default handler of its links"
//   (with GIO's reason)
base::Result<void> register_link_scheme(std::string_view application_id,
                                        std::string_view product_name, std::string_view icon_name,
                                        std::string_view scheme,
                                        const std::filesystem::path& executable);

// The prefix of the temporary files through which the desktop entry of
// `application_id` is written (the atomic writer adds "-" and six
// characters): what a cut write of it leaves is named so.
std::filesystem::path desktop_entry_temp_prefix(std::string_view application_id);

// The path of this running program.
base::Result<std::filesystem::path> current_executable();

}  // namespace orvanta::platform
