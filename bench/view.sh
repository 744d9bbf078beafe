#!/usr/bin/env bash
# The view of a workspace with 1,000 uploads, 1,000 receptions and 200 kept
# DCPs, built with build_view and written by the view writer, against the
# same build made into an nlohmann::json tree and dumped, in the same process.
# Prints the best time of each, the document's size and, last,
# view_vs_nlohmann_ratio=<tree time / writer time>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/common.sh"
bench=$(build_bench orvanta_bench_view)
"$bench"
