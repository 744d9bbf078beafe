#include "desktop/core/src/view/rows.h"

#include <algorithm>

#include "desktop/core/src/text/dcp_text.h"
#include "desktop/core/src/text/format.h"
#include "desktop/core/src/text/translate.h"

namespace orvanta::view {

FileRow file_row(const DownloadFile& file) {
  FileRow row;
  row.path = file.path;
  row.size = file.size;
  row.size_label = text::format_size(file.size);
  if (file.finished && file.size == 0) {
    // Nothing to receive and done: a full bar, not an empty one beside "done".
    row.fraction = 1.0f;
  } else {
    const double size = static_cast<double>(std::max<std::uint64_t>(file.size, 1));
    row.fraction = static_cast<float>(std::min(1.0, static_cast<double>(file.done) / size));
  }
  if (file.finished) {
    row.state = FileState::done;
  } else if (file.done > 0) {
    row.state = FileState::downloading;
  } else if (file.ready) {
    row.state = FileState::waiting;
  } else {
    row.state = FileState::pending;
  }
  return row;
}

std::string cpl_text(text::Language language, const dcp::CplFacts& cpl, std::size_t position) {
  std::string out = text::translate(language, "dcp.cpl", {{"number", position + 1}});
  const auto first = [](const std::vector<std::string>& list) -> std::optional<std::string_view> {
    if (list.empty()) return std::nullopt;
    return list.front();
  };
  if (auto languages =
          text::dcp_languages_text(cpl.title, first(cpl.audio_languages), first(cpl.subtitle_languages))) {
    out += " · ";
    out += *languages;
  }
  if (cpl.duration) {
    out += " · ";
    out += text::format_duration(*cpl.duration);
  }
  return out;
}

StepStatus positional_status(std::size_t index, std::size_t current) {
  if (index < current) return StepStatus::done;
  if (index == current) return StepStatus::current;
  return StepStatus::upcoming;
}

Step make_step(text::Language language, std::size_t index, std::string_view key,
               StepStatus status) {
  return Step{static_cast<std::uint8_t>(index + 1), text::translate(language, key), status};
}

std::vector<Step> new_upload_steps(text::Language language, bool source_check) {
  const StepStatus statuses[5] = {
      StepStatus::done, StepStatus::current,
      source_check ? StepStatus::upcoming : StepStatus::skipped_warning, StepStatus::upcoming,
      StepStatus::upcoming};
  std::vector<Step> steps;
  for (std::size_t i = 0; i < 5; ++i) steps.push_back(make_step(language, i, kUploadStepKeys[i], statuses[i]));
  return steps;
}

std::vector<Step> download_steps(text::Language language, DownloadState phase,
                                 bool has_destination) {
  static constexpr std::string_view kKeys[4] = {"step.destination", "step.download",
                                                "step.verification", "step.done"};
  std::size_t current = 0;
  bool failed = false;
  switch (phase) {
    case DownloadState::ready: current = has_destination ? 1 : 0; break;
    case DownloadState::choosing_destination: current = 0; break;
    case DownloadState::downloading:
    case DownloadState::waiting:
    case DownloadState::paused:
    case DownloadState::interrupted: current = 1; break;
    case DownloadState::verifying: current = 2; break;
    case DownloadState::completed: current = 4; break;
    case DownloadState::revoked:
    case DownloadState::expired:
    case DownloadState::import_failed:
      current = has_destination ? 1 : 0;
      failed = true;
      break;
  }
  std::vector<Step> steps;
  for (std::size_t i = 0; i < 4; ++i) {
    StepStatus status = positional_status(i, current);
    if (status == StepStatus::current && failed) status = StepStatus::failed;
    steps.push_back(make_step(language, i, kKeys[i], status));
  }
  return steps;
}

std::vector<std::string> listed_file_names(std::span<const std::string> paths,
                                           std::size_t limit) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < paths.size() && i < limit; ++i) {
    const std::string_view path = paths[i];
    const std::size_t slash = path.rfind('/');
    names.emplace_back(slash == std::string_view::npos ? path : path.substr(slash + 1));
  }
  return names;
}

}  // namespace orvanta::view
