// The short rows that several screens list: the files of a download, a
// composition of the film panel and the steps of a progress rail. Pure
// functions; texts are in the language given, sizes and durations in
// CURRENT_LANGUAGE (the text formatters read it).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/core/src/values/language.h"
#include "desktop/core/src/values/transfer.h"
#include "desktop/core/src/view/view.h"
#include "desktop/core/src/view/view_inputs.h"
#include "uploader/src/dcp/facts.h"

namespace orvanta::view {

// A download's file: done when finished, downloading with bytes on disk,
// waiting when the service listed it as ready, else pending. The fraction is
// done / size, at most 1; a finished file of 0 bytes shows 1.
FileRow file_row(const DownloadFile& file);

// One composition of the film panel, counted from 0: "dcp.cpl" {number},
// then its languages and its duration when known, joined with " · ".
std::string cpl_text(text::Language language, const dcp::CplFacts& cpl, std::size_t position);

// done before the current index, current at it, upcoming after it.
StepStatus positional_status(std::size_t index, std::size_t current);

// A step of the rail at `index` (counted from 0) labelled with `key`.
Step make_step(text::Language language, std::size_t index, std::string_view key,
               StepStatus status);

// The keys of the five upload steps, in order.
inline constexpr std::string_view kUploadStepKeys[5] = {
    "step.invitation", "step.dcp", "step.source_check", "step.transfer", "step.arrival_check"};

// The rail of the new-upload form: invitation done, DCP current, the source
// check upcoming (skippedWarning when switched off), transfer and arrival
// check upcoming.
std::vector<Step> new_upload_steps(text::Language language, bool source_check);

// The four steps of the download screen for `phase` (the phase shown).
std::vector<Step> download_steps(text::Language language, DownloadState phase,
                                 bool has_destination);

// The names (after the last "/") of the first `limit` paths.
std::vector<std::string> listed_file_names(std::span<const std::string> paths,
                                           std::size_t limit);

}  // namespace orvanta::view
