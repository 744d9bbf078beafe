// The first phase of the upload routine: the walk of the source folder, the
// choice of the files that make up the delivery, their checks against the
// first scan, the DCP facts, the ignored files, the size limit and the
// source check, all inside one transaction of the state database.
#include <algorithm>
#include <numeric>
#include <system_error>

#include "base/src/unicode.h"
#include "uploader/src/dcp/facts.h"
#include "uploader/src/dcp/hash_verify.h"
#include "uploader/src/dcp/inventory.h"
#include "uploader/src/dcp/package_check.h"
#include "uploader/src/dcp/path_rule.h"
#include "uploader/src/engine/errors.h"
#include "uploader/src/engine/upload/source_walk.h"
#include "uploader/src/engine/upload/upload_routine.h"

namespace orvanta::engine {
namespace fs = std::filesystem;
using base::fail;
using base::Failure;
using base::Result;

namespace {

constexpr std::size_t kReportedPaths = 20;

std::uint64_t total_size(const std::vector<ManifestEntry>& list) {
  return std::accumulate(list.begin(), list.end(), std::uint64_t{0},
                         [](std::uint64_t sum, const ManifestEntry& e) { return sum + e.size; });
}

dcp::InventorySizes sizes_of(const std::vector<ManifestEntry>& list) {
  dcp::InventorySizes sizes;
  for (const auto& entry : list) sizes.emplace(entry.path, entry.size);
  return sizes;
}

// Refuses the upload before anything is sent: ValidationFailed, then the
// failure itself.
Failure refuse(const UploadRoutine& run, Failure failure) {
  run.emit(TransferEvent::ValidationFailed{.detail = failure.text(), .at_arrival = false});
  return failure;
}

// The candidates of a first run: the files that the ASSETMAPs list.
Result<std::vector<std::string>> listed_files(const UploadRoutine& run, const ScanMap& entries) {
  dcp::InventoryLocations files;
  for (const auto& [key, entry] : entries) {
    if (entry.is_file && !entry.collision) files.emplace(key, entry.path);
  }
  auto listed = dcp::list_asset_map_files(files);
  if (!listed) return fail(refuse(run, std::move(listed.error())));
  std::vector<std::string> candidates(listed->begin(), listed->end());
  for (const auto& path : candidates) {
    if (!entries.contains(path)) {
      return fail(refuse(run, dcp::missing_file(path)));
    }
  }
  return candidates;
}

// The candidates of a later run: the first scan's files, all still there.
Result<std::vector<std::string>> first_scan_files(std::vector<std::string> stored,
                                                  const ScanMap& entries) {
  for (const auto& path : stored) {
    if (!entries.contains(path)) return fail("A file from the original source folder is missing");
  }
  return stored;
}

// Checks one candidate and records it in the first scan (or against it).
Result<void> take_candidate(const UploadRoutine& run, const std::string& key, ScanMap& entries,
                            SourceSelection& selection) {
  if (auto paused = run.pause_check(); !paused) return paused;
  auto node = entries.extract(key);
  if (node.empty()) return fail("Missing source file");
  const ScanEntry& entry = node.mapped();
  std::error_code error;
  const fs::file_status status = fs::symlink_status(entry.path, error);
  if (error) return fail(Failure::os(error.value()).wrap("Cannot read " + key));
  if (fs::is_symlink(status)) {
    return fail("Symbolic links are not supported: " + entry.path.string());
  }
  if (!entry.is_file || !fs::is_regular_file(status)) {
    return fail("Only regular files are supported");
  }
  if (entry.collision) return fail("File names collide after Unicode normalization");
  if (auto safe = dcp::check_dcp_path(key); !safe) return fail(std::move(safe.error()));
  selection.locations.emplace(key, entry.path);

  auto stamp = file_stamp(entry.path, key);
  if (!stamp) return fail(std::move(stamp.error()));
  auto stored = run.state->stored_stamp(key);
  if (!stored) return fail(std::move(stored.error()));
  if (*stored) {
    if (**stored != *stamp) return fail("Source changed since the first scan: " + key);
  } else if (auto inserted = run.state->insert_file(key, *stamp); !inserted) {
    return inserted;
  }
  run.emit(TransferEvent::ScanProgress{
      .path = key, .done_bytes = stamp->size, .total_bytes = stamp->size});
  selection.upload_list.push_back(ManifestEntry{.path = key, .size = stamp->size});
  return {};
}

void report_ignored(const UploadRoutine& run, std::vector<std::string> ignored) {
  if (ignored.empty()) return;
  std::sort(ignored.begin(), ignored.end());
  std::string line =
      "Ignored, not listed in the ASSETMAP (" + std::to_string(ignored.size()) + "): ";
  for (std::size_t i = 0; i < ignored.size(); ++i) line += (i ? ", " : "") + ignored[i];
  run.print(line + "\n");
  const std::uint64_t count = ignored.size();
  if (ignored.size() > kReportedPaths) ignored.resize(kReportedPaths);
  run.emit(TransferEvent::InventoryIgnored{.paths = std::move(ignored), .count = count});
}

void report_facts(const UploadRoutine& run, const SourceSelection& selection) {
  const std::string name = run.folder.filename().native();
  std::vector<std::string> files;
  for (const auto& entry : selection.upload_list) files.push_back(entry.path);
  dcp::DcpFacts facts = dcp::read_dcp_facts(files, selection.locations,
                                            base::is_valid_utf8(name) ? name : std::string());
  facts.dcp_bytes = total_size(selection.upload_list);
  run.emit(TransferEvent::FactsReady{std::move(facts)});
}

// A failure of the checker refuses the upload; a pause only ends it.
Failure checker_failure(const UploadRoutine& run, Failure failure) {
  if (failure.is<PauseRequested>()) return failure;
  return refuse(run, std::move(failure));
}

Result<void> check_source(const UploadRoutine& run, const SourceSelection& selection) {
  if (!run.options->local_validation) {
    run.emit(TransferEvent::SourceCheckSkipped{});
    return {};
  }
  const dcp::InventorySizes sizes = sizes_of(selection.upload_list);
  auto pause = [&run] { return run.pause_check(); };
  auto hashes = dcp::check_dcp_package(sizes, selection.locations, pause);
  if (!hashes) return fail(checker_failure(run, std::move(hashes.error())));

  std::vector<std::pair<std::string, std::uint64_t>> inventory;
  for (const auto& entry : selection.upload_list) inventory.emplace_back(entry.path, entry.size);
  auto fingerprint = run.state->inventory_fingerprint(inventory);
  if (!fingerprint) return fail(std::move(fingerprint.error()));
  auto stored = run.state->stored_fingerprint();
  if (!stored) return fail(std::move(stored.error()));
  if (*stored != *fingerprint) {
    auto progress = [&run](std::string_view path, std::uint64_t done, std::uint64_t total) {
      run.emit(TransferEvent::SourceHashProgress{
          .path = std::string(path), .done_bytes = done, .total_bytes = total});
    };
    auto verified = dcp::verify_dcp_hashes(*hashes, sizes, selection.locations, pause, progress);
    if (!verified) return fail(checker_failure(run, std::move(verified.error())));
    if (auto kept = run.state->store_fingerprint(*fingerprint); !kept) return kept;
  }
  run.emit(TransferEvent::SourceCheckPassed{});
  return {};
}

Result<void> ensure_all_unchanged(const UploadRoutine& run, const SourceSelection& selection) {
  for (const auto& entry : selection.upload_list) {
    auto modified = run.state->stored_modified(entry.path);
    if (!modified) return fail(std::move(modified.error()));
    if (auto same = ensure_unchanged(selection.locations.at(entry.path), entry.path,
                                     {entry.size, *modified});
        !same) {
      return same;
    }
  }
  return {};
}

}  // namespace

Result<SourceSelection> scan_source(const UploadRoutine& run) {
  if (run.options->local_validation) run.emit(TransferEvent::SourceCheckStarted{});
  auto transaction = run.state->begin();
  if (!transaction) return fail(std::move(transaction.error()));

  auto scan = walk_source_folder(run.folder, [&run] { return run.pause_check(); });
  if (!scan) return fail(std::move(scan.error()));
  auto stored = run.state->stored_paths();
  if (!stored) return fail(std::move(stored.error()));
  auto candidates = stored->empty() ? listed_files(run, scan->entries)
                                    : first_scan_files(std::move(*stored), scan->entries);
  if (!candidates) return fail(std::move(candidates.error()));

  SourceSelection selection;
  for (const auto& key : *candidates) {
    if (auto taken = take_candidate(run, key, scan->entries, selection); !taken) {
      return fail(std::move(taken.error()));
    }
  }
  if (selection.upload_list.empty()) return fail("The selected folder contains no files");
  std::sort(selection.upload_list.begin(), selection.upload_list.end(),
            [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
  std::vector<std::string> ignored = std::move(scan->ignored);
  for (const auto& [key, entry] : scan->entries) {
    if (!entry.system) ignored.push_back(key);
  }

  report_facts(run, selection);
  report_ignored(run, std::move(ignored));
  const std::uint64_t total = total_size(selection.upload_list);
  if (run.options->max_dcp_bytes && total > *run.options->max_dcp_bytes) {
    return fail(refuse(run, Failure::message("dcp_too_large_for_kind")));
  }
  if (auto checked = check_source(run, selection); !checked)
    return fail(std::move(checked.error()));
  if (auto recorded = run.state->record_scanned_folder(folder_binding(run.folder)); !recorded) {
    return fail(std::move(recorded.error()));
  }
  if (auto same = ensure_all_unchanged(run, selection); !same) return fail(std::move(same.error()));
  if (auto committed = transaction->commit(); !committed) return fail(std::move(committed.error()));
  return selection;
}

}  // namespace orvanta::engine
