#!/usr/bin/env bash
# View document writing against an nlohmann::json tree of the same document,
# in the same process: a list screen with 1,000 uploads, 1,000 receptions and
# 200 kept DCPs. Prints the best time of each, the document's size and, last,
# view_vs_nlohmann_ratio=<tree time / writer time>.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/common.sh"
bench=$(build_bench orvanta_bench_view)
"$bench"
