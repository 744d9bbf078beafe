// A shell that records what the logic asked of the window, for the tests
// without a display. Pickers are held until the test completes them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/app/src/shell_port.h"

namespace orvanta::app::testing {

class RecordingShell : public ShellPort {
 public:
  struct Picker {
    std::string title;
    std::optional<std::filesystem::path> start_folder;
    FolderPicked done;
  };

  void pick_folder(const std::string& title,
                   const std::optional<std::filesystem::path>& start_folder,
                   FolderPicked done) override {
    pickers.push_back({title, start_folder, std::move(done)});
  }
  void run_detached(CommandLine command) override { started.push_back(std::move(command)); }
  void set_title(std::string title, std::function<void()> on_success) override {
    operations.push_back("title " + title);
    if (title_works) on_success();
  }
  void emit(std::string event, std::string payload_json) override {
    operations.push_back(event + " " + payload_json);
  }
  void close_main() override { operations.push_back("close"); }
  void bring_main_to_front() override { operations.push_back("front"); }

  // Whether setting the title succeeds (false: as with no window).
  bool title_works = true;
  std::vector<Picker> pickers;
  std::vector<CommandLine> started;
  std::vector<std::string> operations;
};

}  // namespace orvanta::app::testing
