#include "desktop/app/src/folder_pickers.h"

#include "desktop/core/src/text/translate.h"

namespace orvanta::app {

namespace {

bool has_id(ScreenRef::Kind kind) {
  return kind == ScreenRef::Kind::new_upload || kind == ScreenRef::Kind::delivery ||
         kind == ScreenRef::Kind::download;
}

}  // namespace

std::optional<std::filesystem::path> PickedFolders::start_folder(PickerKind kind) const {
  const auto& last = last_[static_cast<std::size_t>(kind)];
  std::error_code error;
  if (!last || !std::filesystem::is_directory(*last, error)) return std::nullopt;
  return last;
}

void PickedFolders::picked(PickerKind kind, const std::filesystem::path& folder) {
  last_[static_cast<std::size_t>(kind)] = folder;
}

bool same_screen(const ScreenRef& a, const ScreenRef& b) {
  return a.kind == b.kind && (!has_id(a.kind) || a.id == b.id);
}

void apply_source_folder(WorkspacePort& workspace, const ScreenRef& remembered,
                         const std::optional<std::filesystem::path>& folder) {
  if (!same_screen(remembered, workspace.screen())) return;
  if (remembered.kind == ScreenRef::Kind::new_upload) {
    workspace.source_folder_chosen(folder);
  } else {
    workspace.shown_upload_folder_chosen(folder);
  }
}

void apply_download_folder(WorkspacePort& workspace, const ScreenRef& remembered,
                           const std::optional<std::filesystem::path>& folder) {
  if (same_screen(remembered, workspace.screen())) workspace.download_folder_chosen(folder);
}

void open_folder_picker(Host& host, ShellPort& shell, PickerKind kind) {
  if (host.dialog_open().exchange(true)) return;
  ScreenRef remembered = host.with_workspace([](WorkspacePort& w) { return w.screen(); });
  const char* title_key =
      kind == PickerKind::source_folder ? "app.choose_folder" : "app.choose_download_folder";
  shell.pick_folder(text::current_text(title_key), host.picked_folders().start_folder(kind),
                    [&host, kind, remembered](std::optional<std::filesystem::path> folder) {
                      // Cleared before the lock, so that a close check running
                      // meanwhile already sees the picker as closed.
                      host.dialog_open().store(false);
                      if (folder) host.picked_folders().picked(kind, *folder);
                      host.with_workspace([&](WorkspacePort& w) {
                        if (kind == PickerKind::source_folder) {
                          apply_source_folder(w, remembered, folder);
                        } else {
                          apply_download_folder(w, remembered, folder);
                        }
                      });
                      host.wake();
                    });
}

}  // namespace orvanta::app
