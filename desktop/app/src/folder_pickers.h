// The two folder pickers: opening one from its command, and applying the
// picked folder only while the screen that opened it is still shown.
#pragma once

#include <filesystem>
#include <optional>

#include "desktop/app/src/host.h"
#include "desktop/app/src/shell_port.h"
#include "desktop/app/src/workspace_port.h"

namespace orvanta::app {

// Whether `a` and `b` are the same screen: the same kind and, for the kinds
// that show one thing (new upload, delivery, download), the same id.
bool same_screen(const ScreenRef& a, const ScreenRef& b);

// Under the lock. The source folder goes to the new-upload form only when
// that form, for the same authorisation, is still shown; on any other screen
// it goes to the upload shown, when the same screen is still shown. Otherwise
// it is dropped.
void apply_source_folder(WorkspacePort& workspace, const ScreenRef& remembered,
                         const std::optional<std::filesystem::path>& folder);
// Under the lock. The download folder is applied only on the same screen.
void apply_download_folder(WorkspacePort& workspace, const ScreenRef& remembered,
                           const std::optional<std::filesystem::path>& folder);

// The body of `choose_folder` and `choose_download_folder`, on the main
// thread. Opens nothing while a picker of either kind is open. Otherwise
// remembers the screen and shows the picker titled in the current interface
// language, opened on the folder last picked with it; its completion clears
// the dialog flag before it takes the lock, applies the folder and wakes the
// publisher (also after a cancel). Never wakes by itself.
void open_folder_picker(Host& host, ShellPort& shell, PickerKind kind);

}  // namespace orvanta::app
